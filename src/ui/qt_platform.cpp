/*
 * Implements the platform services on Qt: message boxes titled with the program title and widened
 * to fit it, Qt's own file and folder choosers, a counted busy pointer, event turns and opening
 * web addresses. The choosers share `lastFolder_`: an initial folder they cannot use falls back to
 * it, and each accepted choice replaces it, so the next chooser opens where the last one ended.
 * The open and save choosers pass paths through the file system's byte encoding on the way in and
 * on the way out.
 */
#include "ui/qt_platform.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QUrl>
#include <algorithm>

#include "core/errors.h"
#include "core/files.h"
#include "core/web_address.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

namespace {

// The switch has no default, so `None` and any value outside the listed cases fall through to
// `NoIcon`.
QMessageBox::Icon QtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Warning: return QMessageBox::Warning;
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Question: return QMessageBox::Question;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}


}  // namespace

QtPlatform::QtPlatform(QString startFolder) : lastFolder_(std::move(startFolder)) {}

// Pairs go first and lone carriage returns second, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
QString QtPlatform::MessageText(std::u16string_view text) {
    QString s = Q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// The font is made bold and a quarter larger, but never below 11 points: 9pt becomes 11.25pt, 8pt
// becomes 10pt and is raised to 11pt. A font sized in pixels reports a point size of -1, so its
// size is left as it is. The room for the icon and the buttons is then added in pixels for the
// window's screen.
int CaptionWidth(const QWidget& window) {
    QFont captionFont = window.font();
    captionFont.setBold(true);
    if (captionFont.pointSizeF() > 0) captionFont.setPointSizeF(std::max(captionFont.pointSizeF() * 1.25, 11.0));
    return QFontMetrics(captionFont).horizontalAdvance(window.windowTitle()) + TwipsToPixels(kCaptionExtraTwips, &window);
}

namespace {

// The caption is drawn in the title bar beside the window's buttons; a box narrower than the
// program's title would cut it short ("競艇予想… gnosis"), so its layout keeps room for the whole.
// The box builds its layout anew whenever its icon or buttons change: this comes last.
void KeepRoomForCaption(QMessageBox& box) {
    const int needed = CaptionWidth(box);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // The spacer goes in a new bottom row that spans every column. Its horizontal policy, Minimum,
    // stops the grid from shrinking below `needed`, and its fixed vertical policy adds no height.
    // A box whose layout is not a grid gets no spacer.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

MsgAnswer QtPlatform::ShowMessage(void* owner, std::u16string_view text, MsgIcon icon, MsgButtons buttons) {
    QMessageBox box(static_cast<QWidget*>(owner));
    box.setWindowTitle(Q(kProgramTitle));
    box.setIcon(QtIcon(icon));
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageText(text));
    // With Yes and No, Enter answers Yes and Escape or the close button answers No.
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    KeepRoomForCaption(box);
    const int answer = box.exec();
    // An Ok box reports Ok however it was closed. In a Yes/No box, any result other than Yes
    // counts as No.
    if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
    return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtPlatform::ShowMessageWithDetails(void* owner, std::u16string_view text, std::u16string_view details,
                                        MsgIcon icon) {
    QMessageBox box(static_cast<QWidget*>(owner));
    box.setWindowTitle(Q(kProgramTitle));
    KeepRoomForCaption(box);
    box.setIcon(QtIcon(icon));
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageText(text));
    box.setDetailedText(MessageText(details));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Each pattern string is split at runs of semicolons or white space, and empty pieces are dropped.
// For example, {"Text", "*.txt; *.TXT"} becomes "Text (*.txt *.TXT)".
QStringList QtPlatform::QtNameFilters(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (QString p : Q(f.pattern).split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts)) {
            // "*.*" names every file; on this platform a name need not hold a dot.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            patterns << p;
        }
        // A filter with no pattern at all matches every file.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << Q(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // An empty filter list still yields one filter, so `front()` in `RunFileDialog` always has an
    // entry to select.
    if (out.isEmpty()) out << QStringLiteral("* (*)");
    return out;
}

std::u16string QtPlatform::RunFileDialog(QWidget* owner, bool save, const std::vector<FileFilter>& filters,
                                         std::u16string_view initialFolder, std::u16string_view proposedName) {
    // Paths cross into the toolkit as the bytes of the file system, as everywhere else.
    QString folder = QFile::decodeName(QByteArray::fromStdString(PathBytes(initialFolder)));
    // An empty folder, ".", or a folder that does not exist opens the chooser in the folder the
    // last chooser ended in.
    if (folder.isEmpty() || folder == QLatin1String(".") || !QFileInfo(folder).isDir()) folder = lastFolder_;

    QFileDialog dialog(owner);
    // Qt's own dialog: its name filters ignore letter case (official files are "B240401.TXT",
    // their archives "b240401.lzh"), and it leaves the current directory alone.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The filter list shows only the descriptions; the patterns stay out of sight.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList nameFilters = QtNameFilters(filters);
    dialog.setNameFilters(nameFilters);
    dialog.selectNameFilter(nameFilters.front());
    dialog.setDirectory(folder);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!proposedName.empty()) dialog.selectFile(Q(proposedName));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A cancelled chooser returns an empty path and leaves `lastFolder_` unchanged.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
    // The path is made absolute and tidied: "/d/./x/../B240401.TXT" becomes "/d/B240401.TXT".
    const QString path = QDir::cleanPath(QFileInfo(chosen.front()).absoluteFilePath());
    // The next chooser opens in the folder that holds the chosen file.
    lastFolder_ = QFileInfo(path).absolutePath();
    return PathText(QFile::encodeName(path).toStdString());
}

std::u16string QtPlatform::ShowOpenFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                              std::u16string_view initialFolder) {
    return RunFileDialog(static_cast<QWidget*>(owner), false, filters, initialFolder, {});
}

std::u16string QtPlatform::ShowSaveFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                              std::u16string_view initialFolder, std::u16string_view proposedName) {
    return RunFileDialog(static_cast<QWidget*>(owner), true, filters, initialFolder, proposedName);
}

std::u16string QtPlatform::ShowFolderDialog(void* owner, std::u16string_view initialFolder) {
    QString folder = Q(initialFolder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = lastFolder_;
    QFileDialog dialog(static_cast<QWidget*>(owner));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
    const QString path = QDir::cleanPath(QFileInfo(chosen.front()).absoluteFilePath());
    // For a folder choice, the folder itself becomes the next starting point.
    lastFolder_ = path;
    return path.toStdU16String();
}

// Qt keeps a stack of override cursors. Each busy call pushes one, and each idle call pops one
// only while this object's own count is above zero, so an extra idle call removes no cursor that
// it did not push.
void QtPlatform::SetBusy(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void QtPlatform::ProcessEvents() { QCoreApplication::processEvents(); }

bool QtPlatform::IsWebAddress(const QString& url) { return ap::IsWebAddress(url.toStdU16String()); }

// Text that is not an http or https address returns false without reaching the desktop services.
// Otherwise the result is whether the address, parsed strictly, could be opened.
bool QtPlatform::OpenUrl(std::u16string_view url) {
    const QString text = Q(url);
    if (!IsWebAddress(text)) return false;
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

}  // namespace ap
