#include "ui/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "input/archive.h"
#include "model/model_forecast.h"
#include "raceday/startup.h"
#include "ui/main_window.h"
#include "ui/qt_platform.h"
#include "ui/settings_window.h"
#include "ui/splash_window.h"
#include "ui/training_data_window.h"

namespace ap {

namespace {

const QString kDefaultFamily = QStringLiteral("IPAPGothic");

// Loads a font file of the IPA packages when fontconfig does not list the family.
void EnsureFamily(const QString& family, const QStringList& files) {
    if (QFontDatabase::families().contains(family)) return;
    for (const QString& file : files) {
        if (QFile::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) return;
    }
}

}  // namespace

void SetUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Aquaprognosis"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);

    // The program speaks Japanese whatever the locale: so do Qt's own buttons and dialogs, and the
    // dates and sizes they show.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;

    EnsureFamily(kDefaultFamily, {QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"),
                                  QStringLiteral("/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf")});
    EnsureFamily(QStringLiteral("IPAMincho"), {QStringLiteral("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"),
                                               QStringLiteral("/usr/share/fonts/truetype/ipafont-mincho/ipam.ttf")});
    QFont::insertSubstitution(QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), kDefaultFamily);

    QFont font(kDefaultFamily);
    font.setPointSize(9);
    QApplication::setFont(font);
}

Application::Application(PlatformServices& platform, std::u16string startFolder)
    : platform_(platform), startFolder_(std::move(startFolder)) {}

Application::~Application() = default;

bool Application::Start() {
    splash_ = std::make_unique<frmSplash>(store_.AppVersion);
    splash_->show();
    QCoreApplication::processEvents();

    bool firstStart = false;
    for (;;) {
        const StartupOutcome outcome = LoadSettingsAndRacers(store_, platform_, Owner(splash_.get()), startFolder_);
        if (outcome == StartupOutcome::Ready) break;
        if (outcome == StartupOutcome::SettingsMissing) {
            // First start: the user names the racer file and the format, and start-up reads the
            // settings again; without a racer file it goes on at once with no racer data (the
            // settings name none to read). "ｷｬﾝｾﾙ" ends the program.
            Form9 settings(store_, platform_, splash_.get(), /*firstStart=*/true);
            if (settings.exec() == QDialog::Accepted) {
                firstStart = true;
                entryToOpen_ = settings.EntryToLoad();
                if (settings.WithoutRacerFile()) break;
                continue;
            }
            exitCode_ = 0;
        } else {
            exitCode_ = 1;
        }
        splash_->close();
        return false;
    }
    if (firstStart) OfferTrainingData();
    HoldSplash();
    splash_->close();
    return true;
}

void Application::OfferTrainingData() {
    // A data folder that already holds a race history (a copy, the demo's) needs none.
    std::string history;
    try {
        history = ModelPathsOfSettings(store_.AppFolder).History;
    } catch (const AppError&) {
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(history, ec)) return;
    const CalendarDate today = Today();
    const YearSpan years = DefaultTrainingYears(today);
    const DaySpan days = DaysOfYears(years, today);
    const std::u16string folder = store_.DataFolder.empty() ? WithTrailingBackslash(store_.AppFolder) : store_.DataFolder;
    const SpanFiles files = CountSpanFiles(folder, days.From, days.To);
    if (platform_.ShowMessage(Owner(splash_.get()), TrainingDataOffer(years, files), MsgIcon::Question,
                              MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    TrainingDataWindow window(store_, platform_, splash_.get());
    window.exec();
}

void Application::HoldSplash() {
    if (splashDelay_ <= 0 || !splash_->isVisible()) return;
    QEventLoop loop;
    QTimer::singleShot(splashDelay_, &loop, &QEventLoop::quit);
    connect(splash_.get(), &frmSplash::closed, &loop, &QEventLoop::quit);
    loop.exec();
}

void Application::ShowMainWindows() {
    mainWindow_ = std::make_unique<Form1>(store_, platform_);
    connect(mainWindow_.get(), &Form1::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The normal size fills the screen too, for desktops that do not maximise windows.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow_->setGeometry(screen->availableGeometry());
    mainWindow_->showMaximized();
    QTimer::singleShot(0, mainWindow_.get(), [this] { mainWindow_->OpenEntryWindowWithFile(entryToOpen_); });
}

int Application::Run() {
    if (!Start()) return exitCode_;
    ShowMainWindows();
    return QApplication::exec();
}

}  // namespace ap
