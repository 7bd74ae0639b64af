#include "core/errors.h"

#include <cerrno>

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
        default: return u"アプリケーション定義またはオブジェクト定義のエラーです。";
    }
}

std::u16string SystemErrorDescription(int e) {
    switch (e) {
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

AppError::AppError(int number, std::u16string description)
    : number_(number), description_(std::move(description)),
      what_("error " + std::to_string(number) + ": " + ToUtf8(description_)) {}

std::u16string FailureMessage(std::u16string_view firstText, std::u16string_view marker, int number,
                              std::u16string_view description) {
    std::u16string m(firstText);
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

}  // namespace ap
