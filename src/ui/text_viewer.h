// A read-only window of the program that shows a text file written in code page 932 (the check
// report), decoded by the engine's text rules and set in a fixed-pitch font so the report's
// columns line up. No editor or shell is started; nothing is ever written back.
#pragma once

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace ap {

class PlatformServices;

inline constexpr char16_t kTextViewerReadFailed[] = u"ファイルを表示できませんでした。";

class TextViewer : public QDialog {
    Q_OBJECT
public:
    // `text` is shown as it is; `title` names the file.
    TextViewer(const QString& title, const std::u16string& text, QWidget* parent = nullptr);

    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;  // 閉じる
};

// Reads `path` (a regular file), decodes it and shows it modally over `parent`. A file that cannot
// be read gets a message with the error icon instead. True when the window was shown.
bool ShowTextFile(const std::u16string& path, PlatformServices& platform, QWidget* parent);

}  // namespace ap
