#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "core/errors.h"
#include "core/text.h"

namespace ap {

namespace fs = std::filesystem;

fs::path ToFsPath(std::u16string_view text) { return fs::path(ToUtf8(text)); }

std::u16string FromFsPath(const fs::path& path) { return FromUtf8(path.string()); }

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string p(folder);
    if (p.empty() || p.back() != kSeparator) p += kSeparator;
    p += name;
    return p;
}

std::u16string FolderOf(std::u16string_view path) {
    size_t k = path.rfind(kSeparator);
    return k == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, k + 1));
}

std::u16string FileNameOf(std::u16string_view path) {
    size_t k = path.rfind(kSeparator);
    return std::u16string(k == std::u16string_view::npos ? path : path.substr(k + 1));
}

std::string ReadWholeFile(std::u16string_view path) {
    fs::path p = ToFsPath(path);
    std::error_code ec;
    if (path.empty()) throw AppError(kPathFileAccess);
    auto st = fs::status(p, ec);
    if (ec || !fs::exists(st)) {
        fs::path parent = p.parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) throw AppError(kPathNotFound);
        throw AppError(kFileNotFound);
    }
    if (!fs::is_regular_file(st)) throw AppError(kPathFileAccess);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw AppError(kPathFileAccess);
    struct stat sb {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        throw AppError(kPathFileAccess);
    }
    std::string data;
    data.reserve(static_cast<size_t>(sb.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw AppError(kPathFileAccess);
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
    std::vector<std::string_view> lines;
    size_t start = 0, i = 0;
    while (i < bytes.size()) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

void DeleteTempFiles(std::u16string_view folder) {
    std::error_code ec;
    fs::directory_iterator it(ToFsPath(folder), ec), end;
    if (ec) return;
    std::vector<fs::path> doomed;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.size() >= 5 && name.front() == '~' && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
            !it->is_directory(ec))
            doomed.push_back(it->path());
    }
    for (const auto& p : doomed) fs::remove(p, ec);
}

void WriteFileAtomically(std::u16string_view path, std::string_view bytes) {
    fs::path target = ToFsPath(path);
    fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) throw AppError(kPathNotFound);
    std::random_device rd;
    fs::path temp = (folder.empty() ? fs::path(".") : folder) /
                    (".~" + target.filename().string() + "." + std::to_string(rd()) + ".part");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw AppError(kPathFileAccess, SystemErrorDescription(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            fs::remove(temp, ec);
            throw AppError(kPathFileAccess, SystemErrorDescription(e));
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        fs::remove(temp, ec);
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
    // keep the permissions of the file we replace
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int e = errno;
        fs::remove(temp, ec);
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
}

}  // namespace ap
