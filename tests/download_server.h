// A local HTTP server for the download tests: on 127.0.0.1 with a free port, serving archives and
// the faults a real service shows (a missing file, an HTML page with status 200, a body cut off,
// a redirect), and a listener that never answers. Nothing here reaches another host.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace aptest {

class LocalHttpServer {
public:
    LocalHttpServer() {
        // The server is bound to a free port here, before the listening thread starts, so Url() is
        // valid as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Every request is counted before its route answers.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[req.path];
            userAgents_.push_back(req.get_header_value("User-Agent"));
            // Returning Unhandled lets the request go on to its route, so counting never replaces
            // an answer. Paths without a route are counted too.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalHttpServer() {
        // stop() before the loop runs would be lost.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        server_.stop();
        thread_.join();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Built from the port chosen at bind time.
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    httplib::Server& server() { return server_; }

    // `bytes` at `path` with status 200.
    void Serve(const std::string& path, std::string bytes, const char* type = "application/octet-stream") {
        server_.Get(path, [bytes = std::move(bytes), type](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, type);
        });
    }
    // Answers of `path` in turn, the last one for every later request.
    void ServeInTurn(const std::string& path, std::vector<std::string> answers) {
        // The counter is atomic because the server may run the handler on several threads at once.
        // Three answers serve requests 0, 1 and 2 in turn, and from request 3 on min(3, 2) keeps
        // giving the third.
        auto count = std::make_shared<std::atomic<size_t>>(0);
        server_.Get(path, [answers = std::move(answers), count](const httplib::Request&, httplib::Response& res) {
            const size_t k = std::min((*count)++, answers.size() - 1);
            res.set_content(answers[k], "application/octet-stream");
        });
    }
    void Status(const std::string& path, int status) {
        server_.Get(path, [status](const httplib::Request&, httplib::Response& res) {
            // Any status can be given, including 200, which makes an HTML page look like a
            // successful download.
            res.status = status;
            res.set_content("<html><body>error</body></html>", "text/html");
        });
    }
    void Redirect(const std::string& path, const std::string& location) {
        server_.Get(path, [location](const httplib::Request&, httplib::Response& res) { res.set_redirect(location); });
    }
    // Announces the whole length of `bytes`, sends the first half and closes the connection.
    void CutOff(const std::string& path, std::string bytes) {
        server_.Get(path, [bytes = std::move(bytes)](const httplib::Request&, httplib::Response& res) {
            // The full size is announced, but the provider writes half and returns false, so the
            // client gets a body shorter than its announced length and then a closed connection.
            res.set_content_provider(bytes.size(), "application/octet-stream",
                                     [&bytes](size_t, size_t, httplib::DataSink& sink) {
                                         sink.write(bytes.data(), bytes.size() / 2);
                                         return false;
                                     });
        });
    }

    // `head`, then `zeros` zero bytes, in chunks without any announced length.
    void ServeWithoutLength(const std::string& path, std::string head, long long zeros) {
        server_.Get(path, [head = std::move(head), zeros](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [&head, zeros](size_t offset, httplib::DataSink& sink) {
                                                 // One shared 64 KiB block of zeros serves every
                                                 // chunk.
                                                 static const std::string block(64 * 1024, '\0');
                                                 const long long total = static_cast<long long>(head.size()) + zeros;
                                                 if (static_cast<long long>(offset) >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // The rest of the head is sent first. With a 10-byte
                                                 // head and 100000 zeros, the chunks are 10 bytes,
                                                 // then 65536, then 34464, and done() follows at
                                                 // offset 100010.
                                                 if (offset < head.size())
                                                     return sink.write(head.data() + offset, head.size() - offset);
                                                 const long long left = total - static_cast<long long>(offset);
                                                 return sink.write(block.data(), static_cast<size_t>(std::min<long long>(left, block.size())));
                                             });
        });
    }
    // Announces `length` bytes and sends zeros.
    void ServeAnnounced(const std::string& path, size_t length) {
        server_.Get(path, [length](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(length, "application/octet-stream",
                                     [](size_t, size_t left, httplib::DataSink& sink) {
                                         static const std::string block(64 * 1024, '\0');
                                         // Each call writes at most one block, capped by the bytes
                                         // still owed, until the announced length is reached.
                                         return sink.write(block.data(), std::min(left, block.size()));
                                     });
        });
    }
    // `bytes` one at a time, `gap` apart, without an announced length.
    void Trickle(const std::string& path, std::string bytes, std::chrono::milliseconds gap) {
        server_.Get(path, [bytes = std::move(bytes), gap](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [&bytes, gap](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= bytes.size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // Every byte waits `gap` first, so five bytes at 100
                                                 // ms take about half a second.
                                                 std::this_thread::sleep_for(gap);
                                                 return sink.write(bytes.data() + offset, 1);
                                             });
        });
    }

    int Requests(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = requests_.find(path);
        // A path never requested reads 0.
        return it == requests_.end() ? 0 : it->second;
    }
    std::vector<std::string> UserAgents() const {
        // One entry per request in arrival order, taken under the same lock the handler uses. A
        // request without the header adds an empty string.
        std::lock_guard<std::mutex> lock(mutex_);
        return userAgents_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    // Counts by request path, without the query.
    std::map<std::string, int> requests_;
    std::vector<std::string> userAgents_;
};

// A port on 127.0.0.1 that takes connections (the system queues them) and never answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose, and getsockname reads the chosen port back.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    // Closing the socket drops any connections still queued.
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace aptest
