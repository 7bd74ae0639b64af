/*
 * Converts between UTF-16 path texts and the system's byte paths, reads whole files, splits lines,
 * and replaces files through a temporary file. Path bytes that are not UTF-8 survive the round
 * trip. Every TemporaryFile records its path in a fixed table of slots, which
 * RemoveTemporaryFilesAfterSignal reads in order to unlink unfinished files. AtomicFileWriter
 * creates such a file beside its target and writes into it; Commit then syncs it, checks the rule,
 * copies the old mode and renames it over the target.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/errors.h"
#include "core/output_target.h"
#include "core/text.h"

namespace ap {

namespace fs = std::filesystem;

namespace {

// Only bytes 0x80 to 0xFF are ever escaped, because every byte below 0x80 is a whole UTF-8
// character. The escapes therefore fall in 0xDC80 to 0xDCFF, lone low surrogates that a valid
// decode never produces.
constexpr char16_t kEscapedByte = 0xDC00;  // + the byte, for bytes 0x80-0xFF outside UTF-8

// Length of the well-formed UTF-8 sequence at s[i] (no overlong form, no surrogate, nothing past
// U+10FFFF), 0 when the byte starts none.
size_t Utf8SequenceAt(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto cont = [&](size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    const unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
        cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
        cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
        // Example: E3 81 82 gives U+3042 with length 3, while ED A0 80 decodes to the surrogate
        // U+D800 and returns 0.
        return (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
        return (cp >= 0x10000 && cp <= 0x10FFFF) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::u16string PathText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t n = Utf8SequenceAt(bytes, i, cp);
        // Example: a stray byte 0xFF becomes U+DCFF and only that one byte is consumed, so
        // decoding resumes at the next byte.
        if (n == 0) {
            text.push_back(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        // Example: U+1F600 becomes the pair D83D DE00.
        if (cp >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return text;
}

std::string PathBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF) {
            bytes.push_back(static_cast<char>(c - kEscapedByte));
            continue;
        }
        // Everything else is a character (a surrogate pair takes its second half with it).
        const size_t n = (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ? 2 : 1;
        bytes += ToUtf8(text.substr(i, n));
        i += n - 1;
    }
    return bytes;
}

fs::path ToFsPath(std::u16string_view text) { return fs::path(PathBytes(text)); }

std::u16string FromFsPath(const fs::path& path) { return PathText(path.native()); }

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string p(folder);
    // A separator is added only when the folder does not already end with one, so it is never
    // doubled. An empty folder also gets one.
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

std::u16string NameUpToFirstDot(std::u16string_view name) {
    // Example: "b240401.lzh" gives "b240401.", and "abc" gives "abc." with the dot appended.
    const size_t dot = name.find(u'.');
    if (dot == std::u16string_view::npos) return std::u16string(name) + u".";
    return std::u16string(name.substr(0, dot + 1));
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

std::string ReadWholeFile(std::u16string_view path) {
    fs::path p = ToFsPath(path);
    std::error_code ec;
    if (path.empty()) throw AppError(kPathFileAccess);
    auto st = fs::status(p, ec);
    // A missing file is told apart from a missing folder: 76 when the parent is not a directory,
    // 53 otherwise.
    if (ec || !fs::exists(st)) {
        fs::path parent = p.parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) throw AppError(kPathNotFound);
        throw AppError(kFileNotFound);
    }
    if (!fs::is_regular_file(st)) throw AppError(kPathFileAccess);
    // O_NONBLOCK keeps this open from waiting if the name has become a FIFO since the status
    // check. fstat then checks that the opened descriptor itself is a regular file.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw AppError(kPathFileAccess);
    struct stat sb {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        throw AppError(kPathFileAccess);
    }
    std::string data;
    // The size is only a reservation hint; the loop reads until read returns 0, so the file is
    // read to its actual end.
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
            // CR LF counts as one break, and a lone CR or LF as one each. Example: "a\r\nb\n\nc"
            // gives "a", "b", "", "c".
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A last line without a break is kept, and a trailing break adds no empty line. The views
    // point into bytes, so bytes must outlive them.
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

void DeleteTempFiles(std::u16string_view folder) {
    std::error_code ec;
    fs::directory_iterator it(ToFsPath(folder), ec), end;
    if (ec) return;
    std::vector<fs::path> doomed;
    // Matches are gathered first and removed after the walk, so removals do not disturb the
    // iteration; every error is ignored.
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.size() >= 5 && name.front() == '~' && name.compare(name.size() - 4, 4, ".tmp") == 0 &&
            !it->is_directory(ec))
            doomed.push_back(it->path());
    }
    for (const auto& p : doomed) fs::remove(p, ec);
}

// ---------------------------------------------------------------------------------------------
// Temporary files

namespace {

// The registry of the temporary files: slots of fixed paths, each free (0), being filled (1) or
// holding a file the signal handler removes (2).
constexpr int kTemporaryFileSlots = 64;
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[4096];
};
TemporarySlot gTemporaryFiles[kTemporaryFileSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

int RegisterTemporaryFile(const std::string& path) {
    // A path too long for a slot gives -1, just as a full table does, and the file then stays
    // unregistered.
    if (path.size() >= sizeof gTemporaryFiles[0].path) return -1;
    for (int i = 0; i < kTemporaryFileSlots; ++i) {
        int free = 0;
        // The compare-exchange from 0 to 1 claims the slot for this thread alone. The path is
        // copied before the release store of 2, so a handler that sees 2 also sees the whole path.
        if (!gTemporaryFiles[i].state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(gTemporaryFiles[i].path, path.c_str(), path.size() + 1);
        gTemporaryFiles[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void ForgetTemporaryFile(int slot) {
    if (slot >= 0) gTemporaryFiles[slot].state.store(0, std::memory_order_release);
}

// The test hook of kHoldTemporaryFileVariable: one wait for a signal.
void HoldForTestWhenAsked() {
    if (std::getenv(kHoldTemporaryFileVariable) != nullptr) ::pause();
}

}  // namespace

void RemoveTemporaryFilesAfterSignal() {
    // Uses only atomic loads and unlink, which can be called inside a signal handler; slots still
    // being filled are skipped.
    for (TemporarySlot& slot : gTemporaryFiles)
        if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
}

bool TemporaryFile::Create(const std::string& path) {
    Remove();
    // No signal comes between the file's making and its registration.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    // O_EXCL with O_NOFOLLOW makes the open fail when anything, a symbolic link included, already
    // has this name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    // The open's errno is kept and restored after unmasking, so the caller reads the open's own
    // failure.
    const int openErrno = errno;
    if (fd >= 0) {
        fd_ = fd;
        path_ = path;
        slot_ = RegisterTemporaryFile(path_);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) {
        errno = openErrno;
        return false;
    }
    HoldForTestWhenAsked();
    return true;
}

bool TemporaryFile::Close() {
    // A second call does nothing, because the descriptor is set to -1 even when close fails.
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

bool TemporaryFile::RenameTo(const std::string& target) {
    if (path_.empty()) {
        errno = ENOENT;
        return false;
    }
    // After a failed rename the path and slot stay, so a later Remove still unlinks the temporary
    // file. After a success they are dropped, so Remove cannot unlink the renamed target.
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    ForgetTemporaryFile(slot_);
    slot_ = -1;
    path_.clear();
    return true;
}

void TemporaryFile::Remove() {
    const int saved = errno;
    Close();
    if (!path_.empty()) ::unlink(path_.c_str());
    ForgetTemporaryFile(slot_);
    slot_ = -1;
    path_.clear();
    errno = saved;
}

// ---------------------------------------------------------------------------------------------
// The safe rewrite of a file

void WriteFileAtomically(std::u16string_view path, std::string_view bytes, const OutputRule* rule) {
    AtomicFileWriter writer(path, rule);
    writer.Write(bytes);
    writer.Commit();
}

AtomicFileWriter::AtomicFileWriter(std::u16string_view path, const OutputRule* rule)
    : target_(ToFsPath(path)), rule_(rule) {
    // The target's folder must already exist (76). The temporary file is placed in that same
    // folder, so the final rename does not leave its file system.
    const fs::path folder = target_.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) throw AppError(kPathNotFound);
    // The temporary name keeps within the 255 bytes a name may have, however long the target's.
    constexpr size_t kNameMax = 255;
    std::random_device rd;
    const std::string tail = "." + std::to_string(rd()) + ".part";
    std::string stem = target_.filename().native();
    // Example: a 16-byte tail such as ".4294967295.part" caps the stem at 237 bytes, which leaves
    // room for the ".~" prefix.
    if (stem.size() > kNameMax - 2 - tail.size()) stem.resize(kNameMax - 2 - tail.size());
    const fs::path temp = (folder.empty() ? fs::path(".") : folder) / (".~" + stem + tail);
    if (!temp_.Create(temp.native())) throw AppError(kPathFileAccess, SystemErrorDescription(errno));
}

AtomicFileWriter::~AtomicFileWriter() = default;  // the temporary file goes with temp_

void AtomicFileWriter::Write(std::string_view bytes) {
    // Small pieces are gathered; a large one goes straight to the file, never copied.
    constexpr size_t kChunk = 1 << 16;
    // Example: with 60000 bytes buffered, 10000 more make 70000, which reaches 65536. The 60000
    // are written out first and then the 10000 directly, keeping the order.
    if (buffer_.size() + bytes.size() < kChunk) {
        buffer_.append(bytes);
        return;
    }
    Flush();
    WriteOut(bytes);
}

void AtomicFileWriter::Flush() {
    WriteOut(buffer_);
    buffer_.clear();
}

void AtomicFileWriter::WriteOut(std::string_view bytes) {
    size_t done = 0;
    // Partial writes are continued and EINTR is retried. The first error is kept in error_, later
    // writes then do nothing, and the error surfaces only in Commit.
    while (error_ == 0 && temp_.fd() >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(temp_.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error_ = errno;
        else done += static_cast<size_t>(n);
    }
}

void AtomicFileWriter::Commit() {
    // committed_ is set before any work, so a failed Commit cannot be retried and any second call
    // throws 75.
    if (committed_ || temp_.fd() < 0) throw AppError(kPathFileAccess);  // committed already
    committed_ = true;
    Flush();
    // fsync runs before the rename, so the new contents are on disk before they replace the
    // target. A failed close also counts as a write error.
    if (error_ == 0 && ::fsync(temp_.fd()) != 0) error_ = errno;
    const bool closed = temp_.Close();
    if (error_ == 0 && !closed) error_ = errno;
    if (error_ != 0) {
        temp_.Remove();
        throw AppError(kPathFileAccess, SystemErrorDescription(error_));
    }
    // The target may have become something the rule refuses while the file was written.
    if (rule_ != nullptr) {
        std::u16string refusal = rule_->Refusal();
        if (!refusal.empty()) {
            temp_.Remove();
            throw OutputRefused(std::move(refusal));
        }
    }
    // keep the permissions of the file we replace
    struct stat old {};
    // The existing target's mode is copied onto the temporary file. With no target, the file keeps
    // the 0644 it was created with, less the umask.
    if (::stat(target_.c_str(), &old) == 0) ::chmod(temp_.path().c_str(), old.st_mode & 07777);
    if (!temp_.RenameTo(target_.native())) {
        const int e = errno;
        temp_.Remove();
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
}

}  // namespace ap
