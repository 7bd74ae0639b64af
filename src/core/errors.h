// The one error type of the system and the composition of every failure message box.
//
// Errors carry a number of the fixed numbering below and a description. Readers raise them; each
// command's handler turns them into one message box with `FailureMessage`.
#pragma once

#include <stdexcept>
#include <string>

namespace ap {

enum ErrorNumber : int {
    kIndexOutOfRange = 9,
    kFileNotFound = 53,
    kReadPastEnd = 62,
    kPathFileAccess = 75,
    kPathNotFound = 76,
    kFormAlreadyShown = 400,
};

// Caption of every message box.
inline constexpr char16_t kProgramTitle[] = u"競艇予想ソフトAquaprognosis";
// First text of the generic failure message.
inline constexpr char16_t kUnexpectedError[] = u"予想外のエラーです。このメッセージの内容を作者にメールしてください。";
// Place markers of the failure messages.
inline constexpr char16_t kMarkerMain[] = u"Mainﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerForm1[] = u"Form1ﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerForm7[] = u"Form7ﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerResultPrint[] = u"Mainﾓｼﾞｭｰﾙ_Result_Print():ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerForm5Command3[] = u"Form5_Command3:ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerForm9Command1[] = u"Form9_Command1:ｴﾗｰ番号 ";
inline constexpr char16_t kMarkerPlain[] = u"ｴﾗｰ番号 ";

// The fixed Japanese description of a number of the numbering; other numbers have none.
std::u16string ErrorDescription(int number);

class AppError : public std::exception {
public:
    // With the number's own description.
    explicit AppError(int number);
    // For failures outside the numbering (a write error, a full disk): a short description of what
    // the system reported. Such errors carry number 75 unless told otherwise.
    AppError(int number, std::u16string description);

    int number() const noexcept { return number_; }
    const std::u16string& description() const noexcept { return description_; }
    // "error N: description", built when first asked for: most errors are caught by number.
    const char* what() const noexcept override;

private:
    int number_;
    std::u16string description_;
    mutable std::string what_;
};

// A short Japanese description of an errno value of the system (a full disk, a denied access ...).
std::u16string SystemErrorDescription(int errnoValue);

// first text, CR, marker + the number with a leading blank, CR, description.
std::u16string FailureMessage(std::u16string_view firstText, std::u16string_view marker, const AppError& error);
std::u16string FailureMessage(std::u16string_view firstText, std::u16string_view marker, int number,
                              std::u16string_view description);
// The failure message for the exception a command ended with: an AppError with its own number and
// description, a lack of memory as error 7, anything else as `other`.
std::u16string FailureMessageOf(std::u16string_view firstText, std::u16string_view marker, const std::exception& error,
                                const AppError& other = AppError(kPathFileAccess));
// What a failure outside the numbering is reported as where it cannot be a file's fault.
AppError InternalError();

// The one last catch of a command and of a window's worker: the words of whatever exception ended
// it. An AppError gives its description, a lack of memory kOutOfMemory, any other exception the
// text it carries (the race history's errors SQLite's words, the model's errors the model
// library's), never a guess at the cause.
inline constexpr char16_t kOutOfMemory[] = u"メモリが不足しています。";
std::u16string ExceptionText(const std::exception& error);
// The failure message of a last catch where nothing better is known: FailureMessageOf with, for an
// exception outside the numbering, number 51 and the exception's own words.
std::u16string LastCatchMessage(std::u16string_view firstText, std::u16string_view marker, const std::exception& error);

// Messages of fetching the day's files from the official service (those of a failed request are
// download/download.h's). `file` is the archive's name ("b240401.lzh"), `date` the race date as
// "2024/04/01", `systemText` what the system reported.
inline constexpr char16_t kFetchCancelled[] = u"ダウンロードを中断しました。";
// The body was not an archive of the kind asked for; `kindName` is "出走表ファイル" and so on.
std::u16string WrongContentMessage(std::u16string_view file, std::u16string_view kindName);
// The body went past the largest archive the program reads.
std::u16string TooLargeMessage(std::u16string_view file);
// The archive names its member with a folder (`storedName`: "../../x.txt", "/tmp/x.txt").
std::u16string MemberPathMessage(std::u16string_view file, std::u16string_view storedName);
// A date outside the days of the official files (`first` and `last` as "2000/01/01").
std::u16string DateOutOfRangeMessage(std::u16string_view date, std::u16string_view first, std::u16string_view last);
std::u16string FolderNotWritableMessage(std::u16string_view folder, std::u16string_view systemText);
// A results archive whose listed venues have not all finished.
std::u16string UnfinishedResultsMessage(std::u16string_view file, std::u16string_view venueNames);

}  // namespace ap
