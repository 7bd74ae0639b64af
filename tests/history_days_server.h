// A local server of three race days in a row (the archives of 2023-06-01 to 03 in
// tests/data/history, served as the first three days of month `month` of 2023) under their
// official paths, for the tests of fetching a span of days into the race history. A path marked
// absent answers 404 until it is served again; a path marked slow answers a byte every 20 ms (a
// transfer still going when a cancel comes); one marked interrupting also sends the process
// SIGINT when it is asked for.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

#include "core/text.h"
#include "download/download.h"
#include "download_server.h"
#include "test_support.h"

namespace aptest {

class ThreeHistoryDays {
public:
    explicit ThreeHistoryDays(int month = 6) : month_(month) {
        for (const std::string& path : Paths()) {
            std::string name = path.substr(path.rfind('/') + 1);
            name.replace(3, 2, "06");
            server.server().Get(path, [this, path, bytes = ReadBytes(TestData("history/" + name))](
                                          const httplib::Request&, httplib::Response& res) {
                if (Marked(absent_, path)) {
                    res.status = 404;
                    res.set_content("<html>not found</html>", "text/html");
                    return;
                }
                if (Marked(interrupting_, path) || Marked(slow_, path)) {
                    if (Marked(interrupting_, path)) kill(getpid(), SIGINT);
                    // A byte every 20 ms: the transfer is still going when the interrupt is seen.
                    res.set_chunked_content_provider("application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
                        if (offset >= bytes.size()) {
                            sink.done();
                            return true;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        return sink.write(bytes.data() + offset, 1);
                    });
                    return;
                }
                res.set_content(bytes, "application/octet-stream");
            });
        }
    }
    // "/B/202306/b230601.lzh" ... "/K/202306/k230603.lzh" (of June).
    std::vector<std::string> Paths() const {
        const std::string mm = (month_ < 10 ? "0" : "") + std::to_string(month_);
        std::vector<std::string> paths;
        for (const char* kind : {"B", "K"})
            for (int day = 1; day <= 3; ++day)
                paths.push_back(std::string("/") + kind + "/2023" + mm + "/" + static_cast<char>(kind[0] + ('a' - 'A')) + "23" +
                                mm + "0" + std::to_string(day) + ".lzh");
        return paths;
    }
    void SetAbsent(const std::string& path, bool absent) { Mark(absent_, path, absent); }
    void SetInterrupting(const std::string& path, bool interrupting) { Mark(interrupting_, path, interrupting); }
    void SetSlow(const std::string& path, bool slow) { Mark(slow_, path, slow); }
    ap::DownloadAddresses Addresses() const {
        return {ap::FromUtf8(server.Url("/B/")), ap::FromUtf8(server.Url("/K/")), ap::FromUtf8(server.Url("/F/"))};
    }
    std::vector<std::string> BaseOptions() const {
        return {"--entry-base", server.Url("/B/"), "--results-base", server.Url("/K/"), "--racer-base", server.Url("/F/")};
    }
    int AllRequests() const {
        int n = 0;
        for (const std::string& path : Paths()) n += server.Requests(path);
        return n;
    }

    LocalHttpServer server;

private:
    bool Marked(const std::set<std::string>& set, const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return set.count(path) > 0;
    }
    void Mark(std::set<std::string>& set, const std::string& path, bool on) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (on) set.insert(path);
        else set.erase(path);
    }
    std::mutex mutex_;
    int month_;
    std::set<std::string> absent_, interrupting_, slow_;
};

}  // namespace aptest
