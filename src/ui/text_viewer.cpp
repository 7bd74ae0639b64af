/*
 * Reads a file, decodes each line from code page 932 and shows the joined text in a modal,
 * resizable, read-only dialog with a close button. ShowTextFile does the reading and reports read
 * errors itself, so callers only learn whether the viewer was shown. ReportFont chooses the font
 * the report's columns are measured in.
 */
#include "ui/text_viewer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "ui/twips.h"

namespace ap {

namespace {

// A fixed-pitch Japanese font: a full-width character takes exactly two half-width columns.
QFont ReportFont() {
    QFont font(QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(10);
    // QFontInfo reports the family actually matched. If it does not start with "IPA", the
    // requested font is absent and the system's fixed-pitch font at 10 points is used instead.
    if (!QFontInfo(font).family().startsWith(QStringLiteral("IPA"))) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSize(10);
        return fixed;
    }
    return font;
}

}  // namespace

TextViewer::TextViewer(const QString& title, const std::u16string& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("TextViewer"));
    setWindowTitle(title);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    // Read-only text takes no keys to move in it; with the keyboard's selection it takes them all
    // (Ctrl+Home and Ctrl+End to the report's first and last line, the arrows, Ctrl+C).
    Text1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping, each report line stays on one row so columns stay aligned; long lines
    // scroll sideways instead.
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setFont(ReportFont());
    Text1->setPlainText(QString::fromStdU16String(text));
    layout->addWidget(Text1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumWidth(TwipsToPixels(1200, this));
    buttons->addWidget(Command1);
    layout->addLayout(buttons);
    // The close button accepts the dialog; the window's close button rejects it. Neither changes
    // anything.
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // This is only the starting size: the maximize button and the layout let the user resize the
    // window.
    resize(TwipsSize(12600, 9000, this));
}

bool ShowTextFile(const std::u16string& path, PlatformServices& platform, QWidget* parent) {
    std::u16string text;
    try {
        const std::string bytes = ReadWholeFile(path);
        bool first = true;
        // Each line is decoded on its own and the lines are joined with '\n' between them, with
        // none after the last.
        for (std::string_view line : SplitLines(bytes)) {
            if (!first) text += u'\n';
            text += DecodeCp932(line);
            first = false;
        }
    } catch (const AppError& e) {
        platform.ShowMessage(parent,
                             std::u16string(kTextViewerReadFailed) + u"\r" + path + u"\r" + e.description(),
                             MsgIcon::Error);
        return false;
    }
    // The window title is the file's name alone, without its folder.
    TextViewer viewer(QString::fromStdU16String(FileNameOf(path)), text, parent);
    viewer.exec();
    return true;
}

}  // namespace ap
