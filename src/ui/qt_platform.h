// The platform services of the running program: Qt message boxes captioned with the program
// title, Qt's own file dialogs, the busy pointer, event turns and the browser.
//
// Choosers opened "in the current directory" pass an empty initial folder (or "."): they open in
// the folder last used by any file dialog of this object, which starts as the start folder. The
// process's current directory is never changed. Name filters match regardless of letter case.
#pragma once

#include <QString>
#include <QStringList>

#include "core/platform.h"

class QWidget;

namespace ap {

// The opaque owner handle of the platform services for a window: always the QWidget itself, so
// the Qt side can turn it back into a QWidget* whatever class the window is.
inline void* Owner(QWidget* window) { return window; }

// Room in the title bar for the window's icon and buttons beside the caption, in twips.
inline constexpr double kCaptionExtraTwips = 2400;
// The width a window needs for its whole caption (its window title) in a window manager's title
// bar, which draws it bold and often larger than the window's own text.
int CaptionWidth(const QWidget& window);

class QtPlatform : public PlatformServices {
public:
    explicit QtPlatform(QString startFolder);

    MsgAnswer ShowMessage(void* owner, std::u16string_view text, MsgIcon icon,
                          MsgButtons buttons = MsgButtons::Ok) override;
    void ShowMessageWithDetails(void* owner, std::u16string_view text, std::u16string_view details,
                                MsgIcon icon) override;
    std::u16string ShowOpenFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder) override;
    std::u16string ShowSaveFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder,
                                      std::u16string_view proposedName) override;
    std::u16string ShowFolderDialog(void* owner, std::u16string_view initialFolder) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;
    bool OpenUrl(std::u16string_view url) override;

    // The folder the next "current directory" chooser opens in.
    const QString& LastFolder() const { return lastFolder_; }

    // Filter pairs as Qt name filters, "description (pattern ...)"; "*.*" means every file.
    static QStringList QtNameFilters(const std::vector<FileFilter>& filters);
    // Message text for display: carriage returns become line breaks.
    static QString MessageText(std::u16string_view text);
    // Only http and https addresses are opened (the rule of core/web_address.h).
    static bool IsWebAddress(const QString& url);

private:
    std::u16string RunFileDialog(QWidget* owner, bool save, const std::vector<FileFilter>& filters,
                                 std::u16string_view initialFolder, std::u16string_view proposedName);

    QString lastFolder_;
    int busyDepth_ = 0;
};

}  // namespace ap
