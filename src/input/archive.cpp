#include "input/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"

namespace ap {

namespace {

std::function<bool()>& ProbeOverride() {
    static std::function<bool()> probe;
    return probe;
}

// Owns a file descriptor; closes it on every path.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    bool Close() {
        if (fd_ < 0) return true;
        int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};

// The reading thread's character type set to UTF-8 while an archive is read: libarchive converts
// the member names it reads into the locale's character set, and under the "C" locale a name in
// code page 932 (出走表.TXT) has no form and the archive is refused. The name is never used as a
// path; only the conversion has to succeed. The program's own locale is left as it is.
// The locale object is made once and kept for the program's life: making one loads the locale's
// data again each time, a large part of reading a small archive.
class Utf8NamesLocale {
public:
    Utf8NamesLocale() : utf8_(Utf8Locale()) {
        if (utf8_) previous_ = uselocale(utf8_);
    }
    ~Utf8NamesLocale() {
        if (utf8_) uselocale(previous_);
    }
    Utf8NamesLocale(const Utf8NamesLocale&) = delete;
    Utf8NamesLocale& operator=(const Utf8NamesLocale&) = delete;

private:
    static locale_t Utf8Locale() {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return utf8;
    }

    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

class ArchiveReader {
public:
    ArchiveReader() : a_(archive_read_new()) {}
    ~ArchiveReader() {
        if (a_) archive_read_free(a_);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    struct archive* get() const { return a_; }

private:
    struct archive* a_;
};

// A name that stays inside its folder: no separator, not "." or "..", not empty.
bool IsPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    return name.find(kSeparator) == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Removes whatever file or link stands at `path` (never a folder) and creates an empty file there,
// exclusively and without following a link. -1 when that is not possible.
int CreateFresh(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return -1;
        if (::unlink(path.c_str()) != 0) return -1;
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// Hands the member the reader stands on to `write` block by block (holes as zeros); false on a
// damaged member, one over the cap, or a refused write.
bool CopyMember(struct archive* a, const std::function<bool(const char*, size_t)>& write) {
    long long written = 0;
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return true;
        // A warning here is a checksum mismatch: the data is not what was packed.
        if (r != ARCHIVE_OK) return false;
        if (offset < written) return false;
        static const char zeros[4096] = {};
        while (written < offset) {
            size_t n = static_cast<size_t>(std::min<long long>(offset - written, sizeof zeros));
            if (written + static_cast<long long>(n) > kMaxExtractedBytes || !write(zeros, n)) return false;
            written += static_cast<long long>(n);
        }
        if (written + static_cast<long long>(size) > kMaxExtractedBytes) return false;
        if (!write(static_cast<const char*>(block), size)) return false;
        written += static_cast<long long>(size);
    }
}

// Walks the archive open in `a`, read from a file of `fileSize` bytes: exactly one regular-file
// member (folders are passed over), not larger than the cap, and nothing after the archive's end
// but its end mark. `begin` is called when that member starts (false stops the walk), `write`
// takes its bytes; `storedName`, when given, gets the member's name as stored. True only when the
// whole walk succeeded.
bool ReadSingleMember(struct archive* a, long long fileSize, const std::function<bool()>& begin,
                      const std::function<bool(const char*, size_t)>& write, std::string* storedName = nullptr) {
    int members = 0;
    for (;;) {
        struct archive_entry* entry = nullptr;
        int r = archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        // A warning here only concerns the stored name (its character set), which is never used.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return false;
        mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) continue;
        if (type != AE_IFREG || ++members > 1) return false;
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kMaxExtractedBytes) return false;
        if (storedName) {
            const char* name = archive_entry_pathname(entry);
            *storedName = name ? name : "";
        }
        if (!begin() || !CopyMember(a, write)) return false;
    }
    // The reader stops in front of the end mark (a zero byte); anything after it is no part of
    // the archive (a transfer that went on, a file glued to it).
    const la_int64_t end = archive_filter_bytes(a, 0);
    return members == 1 && end >= 0 && fileSize - end <= 1;
}

// An LZH reader on `fd`, member names read as code page 932 (the official archives are made on
// Windows). False when it cannot be opened.
bool OpenLzh(struct archive* a, int fd) {
    if (!a || archive_read_support_format_lha(a) != ARCHIVE_OK) return false;
    archive_read_set_format_option(a, "lha", "hdrcharset", "CP932");
    return archive_read_open_fd(a, fd, 65536) == ARCHIVE_OK;
}

// Opens the regular file at `path` for reading as an LZH archive; -1 when it is not one to read.
int OpenArchiveFile(std::u16string_view path) {
    const int fd = ::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void WriteCopy(const std::u16string& target, const std::string& bytes) {
    std::string path = ToFsPath(target).string();
    Fd fd(CreateFresh(path));
    if (fd.get() < 0) throw AppError(kPathFileAccess, SystemErrorDescription(errno));
    if (!WriteAll(fd.get(), bytes.data(), bytes.size())) {
        int e = errno;
        fd.Close();
        ::unlink(path.c_str());
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
    if (!fd.Close()) {
        int e = errno;
        ::unlink(path.c_str());
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
}

}  // namespace

std::u16string WithTrailingBackslash(std::u16string_view folder) {
    size_t end = folder.find_last_not_of(u' ');
    std::u16string f(end == std::u16string_view::npos ? std::u16string_view() : folder.substr(0, end + 1));
    if (f.empty() || f.back() != kSeparator) f += kSeparator;
    return f;
}

bool ExtractArchive(void* /*owner*/, std::u16string_view archivePath, std::u16string_view targetFolder,
                    std::u16string_view extractName) {
    if (archivePath.empty() || !IsPlainFileName(extractName)) return false;

    // The archive is opened before the target is cleared, so an archive that is the target itself
    // is still read whole.
    Fd in(::open(ToFsPath(archivePath).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));

    // A file left under the target name by an earlier run must never pass for this extraction.
    const std::string target = ToFsPath(JoinPath(targetFolder, extractName)).string();
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && (S_ISDIR(old.st_mode) || ::unlink(target.c_str()) != 0)) return false;

    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    const Utf8NamesLocale names;
    ArchiveReader reader;
    struct archive* a = reader.get();
    if (!OpenLzh(a, in.get())) return false;

    Fd out;
    bool created = false;
    bool ok = ReadSingleMember(
        a, st.st_size,
        [&] {
            out.Reset(CreateFresh(target));
            created = out.get() >= 0;
            return created;
        },
        [&](const char* data, size_t size) { return WriteAll(out.get(), data, size); });
    if (!out.Close()) ok = false;
    if (!ok && created) ::unlink(target.c_str());
    return ok;
}

std::optional<ArchiveMember> ReadArchiveMemberAndName(std::u16string_view archivePath) {
    if (archivePath.empty()) return std::nullopt;
    Fd in(OpenArchiveFile(archivePath));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) return std::nullopt;
    const Utf8NamesLocale names;
    ArchiveReader reader;
    struct archive* a = reader.get();
    if (!OpenLzh(a, in.get())) return std::nullopt;
    ArchiveMember member;
    const bool ok = ReadSingleMember(
        a, st.st_size, [] { return true; },
        [&](const char* data, size_t size) {
            member.Bytes.append(data, size);
            return true;
        },
        &member.StoredName);
    if (!ok) return std::nullopt;
    return member;
}

std::optional<std::string> ReadArchiveMember(std::u16string_view archivePath) {
    std::optional<ArchiveMember> member = ReadArchiveMemberAndName(archivePath);
    if (!member) return std::nullopt;
    return std::move(member->Bytes);
}

bool IsPlainMemberName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // "/" is also what the reader makes of the separators stored in a header ("\\" and 0xFF).
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool ProbeArchiveSupport() {
    if (ProbeOverride()) return ProbeOverride()();
    ArchiveReader reader;
    return reader.get() && archive_read_support_format_lha(reader.get()) == ARCHIVE_OK;
}

void SetArchiveProbeForTesting(std::function<bool()> probe) { ProbeOverride() = std::move(probe); }

bool HasLzhHeader(std::string_view firstBytes) {
    return firstBytes.size() >= 7 && firstBytes[2] == '-' && firstBytes[3] == 'l' && firstBytes[4] == 'h' &&
           firstBytes[6] == '-';
}

bool IsLzhArchive(std::u16string_view path) {
    std::u16string name = FileNameOf(path);
    if (name.size() >= 3) {
        if (LowerAscii(std::u16string_view(name).substr(name.size() - 3)) == u"lzh") return true;
    }
    return FileHasLzhHeader(path);
}

bool FileHasLzhHeader(std::u16string_view path) {
    if (path.empty()) return false;
    Fd fd(::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char head[8];
    size_t got = 0;
    while (got < sizeof head) {
        ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return HasLzhHeader(std::string_view(head, got));
}

std::u16string ArchiveCopyName(std::u16string_view archiveName) {
    return u"~" + NameUpToFirstDot(archiveName) + u"tmp";
}

ExtractionSession::ExtractionSession(ExtractionFolder& folder, PlatformServices& platform, void* owner)
    : folder_(folder), platform_(platform), owner_(owner) {}

ExtractionSession::~ExtractionSession() {
    if (!started_) return;
    try {
        DeleteTempFiles(folder_.AppFolder);
    } catch (...) {
        // A clean-up that fails leaves the files; the next extracting operation removes them.
    }
    if (folder_.ArchiveSupport == 2) folder_.ArchiveSupport = 1;
}

std::u16string ExtractionSession::Extract(std::u16string_view archivePath, std::u16string_view copyName,
                                          std::u16string_view extractName, std::u16string_view failureMessage) {
    started_ = true;
    if (!IsPlainFileName(copyName) || !IsPlainFileName(extractName)) throw AppError(kPathFileAccess);
    // An archive larger than the largest member it may hold cannot extract; it is not copied
    // (nor held in memory) only to fail.
    std::error_code ec;
    const auto size = std::filesystem::file_size(ToFsPath(archivePath), ec);
    if (!ec && size > static_cast<std::uintmax_t>(kMaxArchiveBytes)) {
        platform_.ShowMessage(owner_, failureMessage, MsgIcon::None);
        folder_.ArchiveSupport = 2;
        return JoinPath(folder_.AppFolder, extractName);
    }
    std::string bytes = ReadWholeFile(archivePath);
    std::u16string copy(copyName);
    if (copy == extractName) copy = extractName == u"~archive.tmp" ? u"~archive2.tmp" : u"~archive.tmp";
    WriteCopy(JoinPath(folder_.AppFolder, copy), bytes);

    if (!ExtractArchive(owner_, JoinPath(folder_.AppFolder, copy), folder_.AppFolder, extractName))
        platform_.ShowMessage(owner_, failureMessage, MsgIcon::None);
    folder_.ArchiveSupport = 2;
    return JoinPath(folder_.AppFolder, extractName);
}

}  // namespace ap
