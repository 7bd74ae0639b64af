/*
 * Builds the help window, which shows the manual's resource pages in a text browser with contents,
 * back, forward and close buttons, and supplies the help menu's two entry points. OpenHelp keeps
 * at most one window alive through a static guarded pointer. It builds a new window only when none
 * exists or the last one was deleted on close, and it returns the window at the contents page each
 * time. HomePageAddress takes the trimmed setting or falls back to the default. OpenHomePage
 * checks that the address is a web address before asking the platform to open it, and warns when
 * either step fails.
 */
#include "ui/help_window.h"
#include "ui/qt_helpers.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "core/app_settings.h"
#include "core/platform.h"
#include "core/text.h"
#include "ui/qt_platform.h"
#include "ui/twips.h"

// The pages live in the resources of a static library; naming them here keeps them linked in.
static void InitHelpResources() { Q_INIT_RESOURCE(resources); }

namespace ap {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // The static local runs the resource registration once per process, when the first window is
    // built; later windows skip it. Without it, the qrc pages of the manual could not be found.
    static const bool loaded = (InitHelpResources(), true);
    (void)loaded;

    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QString::fromUtf16(kHelpCaption));
    // Closing deletes the window, which clears the guarded pointer in OpenHelp so that the next
    // request builds a fresh window.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* page = new QVBoxLayout(this);
    const int margin = TwipsToPixels(120, this);
    page->setContentsMargins(margin, margin, margin, margin);
    page->setSpacing(TwipsToPixels(100, this));

    auto* bar = new QHBoxLayout;
    // Buttons join the bar in call order, each at least 1000 twips wide, so the bar reads
    // Contents, Back, Forward, then the stretch, then Close.
    auto button = [this, bar](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(TwipsToPixels(1000, this));
        bar->addWidget(b);
        return b;
    };
    Contents = button("Contents", QStringLiteral("目次"));
    Back = button("Back", QStringLiteral("戻る"));
    Forward = button("Forward", QStringLiteral("進む"));
    // The stretch pushes Close to the far right of the bar.
    bar->addStretch(1);
    Close = button("Close", QStringLiteral("閉じる"));
    page->addLayout(bar);

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // Links to the web go to the desktop's browser; the manual's own pages stay here.
    Browser->setOpenExternalLinks(true);
    QFont font = Browser->font();
    font.setPointSize(10);
    Browser->setFont(font);
    page->addWidget(Browser, 1);

    // The history is empty at first; the availability signals connected below keep both buttons in
    // step after that.
    Back->setEnabled(false);
    Forward->setEnabled(false);
    connect(Contents, &QPushButton::clicked, this, &HelpWindow::ShowContents);
    connect(Back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(Forward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    connect(Close, &QPushButton::clicked, this, &QWidget::close);
    connect(Browser, &QTextBrowser::backwardAvailable, Back, &QWidget::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QWidget::setEnabled);

    // The starting size of 10800 by 9600 twips is converted to pixels for this widget.
    resize(TwipsSize(10800, 9600, this));
    ShowContents();
}

// Setting the source adds a history entry, so after a return to the contents page Back leads to
// the page left.
void HelpWindow::ShowContents() { Browser->setSource(QUrl(QString::fromUtf16(kHelpContentsPage))); }

HelpWindow* OpenHelp(QWidget* parent) {
    // The guarded pointer becomes null when the window is destroyed, so the test catches both the
    // first request and a window closed since.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow(parent);
        // Only a new window is centred; a window that is already open keeps the place the user
        // moved it to.
        CentreOver(window, parent ? parent->window() : nullptr);
    }
    window->ShowContents();
    window->show();
    window->raise();
    // Raising and activating brings forward a window that was open but hidden behind others.
    window->activateWindow();
    return window;
}

std::u16string HomePageAddress(std::u16string_view appFolder) {
    // Trimming makes a setting of only spaces count as empty, so it gets the default: "  " becomes
    // "", which returns kHomePageDefault.
    std::u16string address = Trim(ReadAppSettings(appFolder).HomePage);
    return address.empty() ? std::u16string(kHomePageDefault) : address;
}

bool OpenHomePage(PlatformServices& platform, std::u16string_view url, void* owner) {
    const QString address = QString::fromUtf16(url.data(), static_cast<qsizetype>(url.size()));
    // The address is checked before the platform is asked; a refused address is named in the
    // warning after a "\r" line break.
    if (!QtPlatform::IsWebAddress(address)) {
        platform.ShowMessage(owner, std::u16string(kHomePageRefused) + u"\r" + std::u16string(url), MsgIcon::Warning);
        return false;
    }
    // A browser that cannot be started gets its own warning, which also names the address.
    if (!platform.OpenUrl(url)) {
        platform.ShowMessage(owner, std::u16string(kHomePageNotOpened) + u"\r" + std::u16string(url),
                             MsgIcon::Warning);
        return false;
    }
    return true;
}

}  // namespace ap
