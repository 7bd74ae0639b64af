/*
 * Supplies the Japanese descriptions of the fixed error numbers and of errno values, and builds
 * the failure texts from them. AppError stores a number and a description and builds its what()
 * text only when first asked. FailureMessageOf and LastCatchMessage sort a caught exception into
 * an AppError, a lack of memory or anything else. They then pass it to FailureMessage, which joins
 * the parts with carriage returns.
 */
#include "core/errors.h"

#include <cerrno>
#include <new>

#include "core/text.h"

namespace ap {

std::u16string ErrorDescription(int number) {
    switch (number) {
        case kIndexOutOfRange: return u"インデックスが有効範囲にありません。";
        case kFileNotFound: return u"ファイルが見つかりません。";
        case kReadPastEnd: return u"ファイルの最後を越えて読み込もうとしました。";
        case kPathFileAccess: return u"パス名が無効です。";
        case kPathNotFound: return u"パスが見つかりません。";
        case kFormAlreadyShown: return u"フォームは既に表示されています。";
        // Any number outside the numbering, 51 included, gets this generic text unless a
        // description is passed in.
        default: return u"アプリケーション定義またはオブジェクト定義のエラーです。";
    }
}

std::u16string SystemErrorDescription(int e) {
    switch (e) {
        // EACCES and EPERM share one text; any errno not listed gets the generic input/output
        // text.
        case ENOSPC: return u"ディスクの空き容量が不足しています。";
        case EACCES:
        case EPERM: return u"書き込みまたは読み込みの権限がありません。";
        case EROFS: return u"書き込みできない場所です。";
        case ENOENT: return u"ファイルが見つかりません。";
        case EISDIR: return u"フォルダはファイルとして開けません。";
        case EIO: return u"ディスクの入出力エラーです。";
        default: return u"ファイルの入出力に失敗しました。";
    }
}

AppError::AppError(int number) : AppError(number, ErrorDescription(number)) {}

AppError::AppError(int number, std::u16string description) : number_(number), description_(std::move(description)) {}

const char* AppError::what() const noexcept {
    // what() is noexcept, so a failure while building the text returns a fixed literal instead.
    // The built text is kept in the mutable what_ and stays valid as long as the error exists.
    if (what_.empty()) {
        try {
            what_ = "error " + std::to_string(number_) + ": " + ToUtf8(description_);
        } catch (...) {
            return "error";
        }
    }
    return what_.c_str();
}

std::u16string FailureMessage(std::u16string_view firstText, std::u16string_view marker, int number,
                              std::u16string_view description) {
    std::u16string m(firstText);
    // Only CR separates the parts, with no LF: first text, CR, the marker followed by NumberText
    // of the number, CR, the description.
    m += u'\r';
    m += marker;
    m += NumberText(number);
    m += u'\r';
    m += description;
    return m;
}

std::u16string FailureMessage(std::u16string_view firstText, std::u16string_view marker, const AppError& error) {
    return FailureMessage(firstText, marker, error.number(), error.description());
}

std::u16string FailureMessageOf(std::u16string_view firstText, std::u16string_view marker, const std::exception& error,
                                const AppError& other) {
    // The AppError test comes first, so an AppError keeps its own number. Only after that is a
    // bad_alloc turned into number 7.
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return FailureMessage(firstText, marker, *app);
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return FailureMessage(firstText, marker, 7, kOutOfMemory);
    return FailureMessage(firstText, marker, other);
}

AppError InternalError() { return AppError(51, u"内部エラーです。"); }

std::u16string ExceptionText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->description();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return kOutOfMemory;
    return FromUtf8(error.what());
}

std::u16string LastCatchMessage(std::u16string_view firstText, std::u16string_view marker, const std::exception& error) {
    // InternalError supplies only the number 51, and the description is the caught exception's own
    // words. An AppError or a bad_alloc still takes the earlier branches of FailureMessageOf.
    return FailureMessageOf(firstText, marker, error, AppError(InternalError().number(), ExceptionText(error)));
}

std::u16string WrongContentMessage(std::u16string_view file, std::u16string_view kindName) {
    return std::u16string(file) + u" は" + std::u16string(kindName) + u"のlzhファイルではありません。保存しませんでした。";
}

std::u16string TooLargeMessage(std::u16string_view file) {
    return std::u16string(file) + u" は大きすぎます（65 MiB を超えました）。保存しませんでした。";
}

std::u16string MemberPathMessage(std::u16string_view file, std::u16string_view storedName) {
    return std::u16string(file) + u" の中のファイル名「" + std::u16string(storedName) +
           u"」はフォルダを含みます。保存しませんでした。";
}

std::u16string DateOutOfRangeMessage(std::u16string_view date, std::u16string_view first, std::u16string_view last) {
    return std::u16string(date) + u" の公式ファイルは扱えません。" + std::u16string(first) + u" から " +
           std::u16string(last) + u" までの日付を指定してください。";
}

std::u16string FolderNotWritableMessage(std::u16string_view folder, std::u16string_view systemText) {
    return u"フォルダ「" + std::u16string(folder) + u"」に書き込めません。\r" + std::u16string(systemText);
}

std::u16string UnfinishedResultsMessage(std::u16string_view file, std::u16string_view venueNames) {
    return std::u16string(file) + u" には、まだ競走が終わっていない競艇場があります（" + std::u16string(venueNames) +
           u"）。最終レースの後でもう一度ダウンロードしてください。";
}

}  // namespace ap
