// File-system rules shared by every reader and writer: paths from texts, whole-file reads of
// regular files only, line splitting, temporary-file clean-up and the safe rewrite of a file.
//
// Folders are texts that end in the separator once the program has written them; `AppFolder` has
// none, and paths built from it insert one (`JoinPath`).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

inline constexpr char16_t kSeparator = u'/';

// A path's text and its bytes. Linux names are bytes, not always UTF-8: a byte that starts no
// well-formed UTF-8 sequence is held as one code unit U+DC80-U+DCFF and given back as that byte, so
// every name the system gives reaches the system again unchanged (a Shift-JIS or Latin-1 name too).
std::u16string PathText(std::string_view bytes);
std::string PathBytes(std::u16string_view text);
std::filesystem::path ToFsPath(std::u16string_view text);
std::u16string FromFsPath(const std::filesystem::path& path);
// folder + separator + name (the folder written without its trailing separator).
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);
// The folder part of a path up to and including its last separator, and the rest.
std::u16string FolderOf(std::u16string_view path);
std::u16string FileNameOf(std::u16string_view path);
// The part of a name up to and including its first "."; a name without one is taken as if it
// ended in "." (b240401.lzh -> b240401., B240401 -> B240401.).
std::u16string NameUpToFirstDot(std::u16string_view name);
// Two file names equal but for the letter case of A-Z (official archives are named in lower case).
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// Reads a whole file. Raises AppError 76 when its folder does not exist, 53 when the file does not
// exist, 75 when the path is not a regular file (a folder, a pipe, a device) or cannot be read.
std::string ReadWholeFile(std::u16string_view path);

// Splits bytes into lines ending at CR LF, LF or CR. A last line without an end is a line; an
// empty text has no lines. A 0x1A end-of-file byte at the very end is dropped.
std::vector<std::string_view> SplitLines(std::string_view bytes);

// Deletes every file whose name matches "~*.tmp" in `folder` (not below it; links are removed as
// links). Returns nothing; a file that cannot be removed is left.
void DeleteTempFiles(std::u16string_view folder);

// The temporary files of every writer of the program, for the handler of a terminating signal:
// a file enters when it is made and leaves when it takes its name or is removed, so a signal that
// ends the program mid-write leaves none behind. The room is fixed (a signal handler allocates
// nothing); a file made while it is full is written as well, only not removed by a signal.
//
// Removes every registered temporary file, with calls a signal handler may make.
void RemoveTemporaryFilesAfterSignal();

// Names, in a program's environment, a test's request that the program wait for a signal once a
// temporary file is made, so a test can end it mid-write.
inline constexpr char kHoldTemporaryFileVariable[] = "AQUAPROG_TEST_HOLD_TEMPORARY_FILE";

// One temporary file: made new (never through a link), registered for the signal handler, and
// removed with the object unless it took another name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes the file `path` (mode 0644, write only); false with errno set when it cannot.
    bool Create(const std::string& path);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the descriptor (once); false with errno set when closing reported an error.
    bool Close();
    // Gives the closed file the name `target`, replacing what is there; false with errno set.
    bool RenameTo(const std::string& target);
    // Closes and removes the file, if it is still there.
    void Remove();

private:
    int fd_ = -1;
    int slot_ = -1;
    std::string path_;
};

class OutputRule;

// Writes `bytes` to `path` through a temporary file in the same folder that is renamed over the
// target, so the target is either the old file or the whole new one. Raises AppError with a
// description of the system's error on failure (75 unless the folder is missing: 76). Given a
// `rule`, the target is judged by it again just before the rename (OutputRefused).
void WriteFileAtomically(std::u16string_view path, std::string_view bytes, const OutputRule* rule = nullptr);

// The same for a file written piece by piece, so that it need never be held whole: the pieces go
// to the temporary file, created at once (the errors of WriteFileAtomically), and `Commit` puts it
// in the target's place. A write that fails is remembered and raised by `Commit`, so the writer's
// caller sees one error at the end whatever it wrote; a writer destroyed before its commit
// removes its temporary file and leaves the target as it was.
class AtomicFileWriter {
public:
    // `rule`, when given, outlives the writer.
    explicit AtomicFileWriter(std::u16string_view path, const OutputRule* rule = nullptr);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    void Flush();
    void WriteOut(std::string_view bytes);

    std::filesystem::path target_;
    TemporaryFile temp_;
    const OutputRule* rule_ = nullptr;
    bool committed_ = false;
    std::string buffer_;
    int error_ = 0;  // errno of the first failed write
};

}  // namespace ap
