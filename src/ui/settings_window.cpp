/*
 * Builds the modal settings dialog, fills its fields from the settings file and the shared store,
 * and on OK checks the fields and writes them back. The constructor records the racer-file and
 * race-folder texts it opened with, and Command1_Click compares against them so that only fields
 * the user edited replace stored values. The two browse buttons change field text only, through
 * the platform's dialogs. Command5_Click runs the download window, may first point the store's
 * data folder at the typed folder, and then reloads the racer file from the settings. The store's
 * DataFolder and OutputFormat change only after the settings file was written.
 */
#include "ui/settings_window.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <filesystem>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/files.h"
#include "core/text.h"
#include "raceday/race_day_store.h"
#include "ui/download_addresses_frame.h"
#include "ui/download_window.h"
#include "ui/help_window.h"
#include "ui/qt_helpers.h"
#include "ui/qt_platform.h"
#include "ui/twips.h"

namespace ap {

// `firstStart` decides whether Command5 exists and whether OK accepts an empty racer file; it
// stays fixed for the dialog's life.
Form9::Form9(RaceDayStore& store, PlatformServices& platform, QWidget* parent, bool firstStart)
    : QDialog(parent, FixedDialogFlags()),
      store_(store),
      platform_(platform),
      firstStart_(firstStart) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Aquaprognosis環境設定"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(200, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(TwipsToPixels(150, this));

    FanFrame = new QGroupBox(QStringLiteral("ファン手帳データファイル"), this);
    FanFrame->setObjectName(QStringLiteral("FanFrame"));
    auto* fanRow = new QHBoxLayout(FanFrame);
    Fan_DF = new QLineEdit(FanFrame);
    Fan_DF->setObjectName(QStringLiteral("Fan_DF"));
    Fan_DF->setMinimumWidth(TwipsToPixels(5400, this));
    Command3 = new QPushButton(QStringLiteral("参照"), FanFrame);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    // Stretch factor 1 gives the spare width of the row to the field and keeps the browse button
    // at its natural size.
    fanRow->addWidget(Fan_DF, 1);
    fanRow->addWidget(Command3);
    if (firstStart_) {
        // No racer file yet: the window that fetches one is offered here, before any other window.
        Command5 = new QPushButton(QString::fromUtf16(kDownloadWindowTitle) + QStringLiteral("…"), FanFrame);
        Command5->setObjectName(QStringLiteral("Command5"));
        Command5->setAutoDefault(false);
        fanRow->addWidget(Command5);
        // The placeholder appears only at a first start, the one case where OK accepts an empty
        // racer field.
        Fan_DF->setPlaceholderText(QStringLiteral("空欄のままでも始められます（選手のデータなしで予想）"));
    }
    layout->addWidget(FanFrame);

    DataFrame = new QGroupBox(QStringLiteral("レースファイルのフォルダ（出走表・競走成績・ダウンロード先）"), this);
    DataFrame->setObjectName(QStringLiteral("DataFrame"));
    auto* dataRow = new QHBoxLayout(DataFrame);
    Data_DF = new QLineEdit(DataFrame);
    Data_DF->setObjectName(QStringLiteral("Data_DF"));
    Data_DF->setPlaceholderText(QStringLiteral("空欄：ファン手帳ファイルのフォルダ"));
    Command4 = new QPushButton(QStringLiteral("参照"), DataFrame);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    dataRow->addWidget(Data_DF, 1);
    dataRow->addWidget(Command4);
    layout->addWidget(DataFrame);

    FormatFrame = new QGroupBox(QStringLiteral("予想出力ファイル形式"), this);
    FormatFrame->setObjectName(QStringLiteral("FormatFrame"));
    auto* formatColumn = new QVBoxLayout(FormatFrame);
    Option1 = new QRadioButton(QStringLiteral("Aquaprognosisオリジナルファイルフォーマット"), FormatFrame);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("競艇予想ソフト共通ファイルフォーマット"), FormatFrame);
    Option2->setObjectName(QStringLiteral("Option2"));
    formatColumn->addWidget(Option1);
    formatColumn->addWidget(Option2);
    layout->addWidget(FormatFrame);

    WebFrame = new QGroupBox(QStringLiteral("A/Pのホームページ"), this);
    WebFrame->setObjectName(QStringLiteral("WebFrame"));
    auto* webRow = new QHBoxLayout(WebFrame);
    HomePage = new QLineEdit(WebFrame);
    HomePage->setObjectName(QStringLiteral("HomePage"));
    HomePage->setPlaceholderText(QString::fromUtf16(kHomePageDefault));
    webRow->addWidget(HomePage);
    layout->addWidget(WebFrame);

    // The frame gets the application folder. OK later asks it for a Problem before writing and
    // lets it ApplyTo the settings.
    DownloadFrame = new DownloadAddressesFrame(store_.AppFolder, this);
    layout->addWidget(DownloadFrame);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    for (QPushButton* b : {Command1, Command2}) {
        b->setMinimumWidth(TwipsToPixels(1200, this));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The racer file as the settings file holds it now, not as this run started with it.
    const AppSettings settings = ReadAppSettings(store_.AppFolder);
    // An empty racer file name shows as an empty field, not as a bare folder.
    Fan_DF->setText(settings.FanData.empty() ? QString() : QString::fromStdU16String(settings.FanPath + settings.FanData));
    // DataPath is shown exactly as stored, so an empty value shows the placeholder.
    Data_DF->setText(QString::fromStdU16String(settings.DataPath));
    // These texts are captured after filling, so a field left as loaded counts as unchanged even
    // when it is empty.
    fanAtOpen_ = Fan_DF->text();
    dataAtOpen_ = Data_DF->text();
    // A stored format other than "1" or "2" leaves both buttons unchecked, and OK then writes an
    // empty format.
    Option1->setChecked(store_.OutputFormat == u"1");
    Option2->setChecked(store_.OutputFormat == u"2");
    // The field shows the address now in effect. OK compares against the same call to decide
    // whether to write it.
    HomePage->setText(QString::fromStdU16String(HomePageAddress(store_.AppFolder)));

    connect(Command1, &QPushButton::clicked, this, &Form9::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form9::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form9::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form9::Command4_Click);
    // Command5 is null outside a first start, so only a first start connects it.
    if (Command5) connect(Command5, &QPushButton::clicked, this, &Form9::Command5_Click);
}

// Each showing centres the dialog on the available area of its screen. With no screen it stays
// where it was placed.
void Form9::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // This is set by FocusHomePage before the dialog is shown, and is honoured on every later
    // showing too.
    if (focusHomePage_) {
        HomePage->setFocus(Qt::OtherFocusReason);
        HomePage->selectAll();
    }
}

void Form9::Command3_Click() {
    std::vector<FileFilter> filters;
    // The .lzh filter is offered only when ArchiveSupport is 1. Text files and all files are
    // always offered.
    if (store_.ArchiveSupport == 1) filters.push_back({u"lzhﾌｧｲﾙ(*.lzh)", u"*.lzh"});
    filters.push_back({u"ﾃｷｽﾄﾌｧｲﾙ(*.TXT)", u"*.txt"});
    filters.push_back({u"全てのﾌｧｲﾙ(*.*)", u"*.*"});
    // An empty folder opens the chooser in the current directory (the folder last used).
    const std::u16string chosen = platform_.ShowOpenFileDialog(Owner(this), filters, u"");
    // A cancelled chooser returns an empty path and leaves the field as it was.
    if (!chosen.empty()) Fan_DF->setText(QString::fromStdU16String(chosen));
}

void Form9::Command4_Click() {
    // The chooser starts at the folder typed in the field.
    const std::u16string chosen = platform_.ShowFolderDialog(Owner(this), Data_DF->text().toStdU16String());
    // The check for an empty result comes first, so back() is never called on an empty string. A
    // trailing '/' is added: "/data/race" becomes "/data/race/".
    if (!chosen.empty()) Data_DF->setText(QString::fromStdU16String(chosen.back() == u'/' ? chosen : chosen + u'/'));
}

// Passing an error_code makes is_directory report failure instead of throwing. A missing folder or
// an error leaves store_.DataFolder unchanged.
void Form9::Command5_Click() {
    // The download goes to the race-file folder typed here, when it exists.
    const std::u16string typed = Data_DF->text().trimmed().toStdU16String();
    std::error_code ec;
    if (!typed.empty() && std::filesystem::is_directory(ToFsPath(typed), ec))
        store_.DataFolder = typed.back() == u'/' ? typed : typed + u'/';
    DownloadWindow download(store_, platform_, this);
    // exec blocks until the download window closes, so the settings read below include anything it
    // saved.
    download.exec();
    // A racer file taken there is in the settings now.
    const AppSettings settings = ReadAppSettings(store_.AppFolder);
    // Updating fanAtOpen_ as well makes OK treat the downloaded file as already stored rather than
    // as a user change. When no racer file was saved, the field keeps what the user typed.
    if (!settings.FanData.empty()) {
        Fan_DF->setText(QString::fromStdU16String(settings.FanPath + settings.FanData));
        fanAtOpen_ = Fan_DF->text();
    }
    // Only a non-empty entry replaces the stored one, so a later visit that fetches nothing keeps
    // the earlier choice.
    if (!download.EntryToLoad().empty()) entryToLoad_ = download.EntryToLoad();
}

// The checks run in a fixed order: confirmation, racer file, race folder, home page, download
// addresses. Any failure returns with the dialog still open and nothing written.
void Form9::Command1_Click() {
    if (platform_.ShowMessage(Owner(this), kSettingsQuestion, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    const std::u16string path = Fan_DF->text().toStdU16String();
    const bool withoutRacerFile = path.empty() && firstStart_;
    if (path.empty() && !firstStart_) {
        platform_.ShowMessage(Owner(this), kSettingsUnchanged, MsgIcon::Information);
        return;
    }
    // The racer file's folder and name; both folders keep their trailing separator.
    const size_t last = path.rfind(u'/');
    // For "/home/u/fan.txt", last is 7 and k is 8, giving folder "/home/u/" and name "fan.txt". A
    // path without '/' gives an empty folder and the whole text as the name.
    const size_t k = last == std::u16string::npos ? 0 : last + 1;
    const std::u16string folder = path.substr(0, k);
    const std::u16string name = path.substr(k);
    // The race-file folder as typed, when the user changed it; it must exist.
    const bool dataChanged = Data_DF->text() != dataAtOpen_;
    std::u16string dataFolder = Data_DF->text().trimmed().toStdU16String();
    if (dataChanged && !dataFolder.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(ToFsPath(dataFolder), ec)) {
            // The missing folder follows the message after '\r', which the message box shows as a
            // new line.
            platform_.ShowMessage(Owner(this), std::u16string(kDataFolderMissing) + u"\r" + dataFolder, MsgIcon::Warning);
            Data_DF->setFocus();
            return;
        }
        if (dataFolder.back() != u'/') dataFolder += u'/';
    }
    const std::u16string format = Option1->isChecked() ? u"1" : Option2->isChecked() ? u"2" : u"";
    // An empty address stands for the default one; anything else must be a web address.
    const QString homePage = HomePage->text().trimmed();
    // For example, a field holding only spaces becomes kHomePageDefault, and that value still goes
    // through the same web-address check.
    const std::u16string address = homePage.isEmpty() ? std::u16string(kHomePageDefault) : homePage.toStdU16String();
    if (!QtPlatform::IsWebAddress(QString::fromStdU16String(address))) {
        platform_.ShowMessage(Owner(this), std::u16string(kHomePageRefused) + u"\r" + address, MsgIcon::Warning);
        HomePage->setFocus();
        return;
    }
    // The download frame's check runs last, after this dialog's own fields passed.
    if (const std::u16string problem = DownloadFrame->Problem(); !problem.empty()) {
        platform_.ShowMessage(Owner(this), problem, MsgIcon::Warning);
        return;
    }
    // The settings are re-read so that values this dialog does not show are written back
    // unchanged.
    AppSettings settings = ReadAppSettings(store_.AppFolder);
    const bool racerChanged = !withoutRacerFile && Fan_DF->text() != fanAtOpen_;
    // The racer file is also written when the settings name none yet, even if the field equals its
    // opening text.
    if (racerChanged || (!withoutRacerFile && settings.FanData.empty())) {
        settings.FanData = name;
        settings.FanPath = folder;
    }
    if (dataChanged)
        settings.DataPath = dataFolder;
    else if (settings.DataPath.empty() && racerChanged)
        settings.DataPath = folder;  // no race-file folder yet: the racer file's, as before
    settings.OutputFormat = format;
    // The address is written only when it differs from the one in effect, so an untouched field
    // leaves the stored setting as it was.
    if (address != HomePageAddress(store_.AppFolder)) settings.HomePage = address;
    DownloadFrame->ApplyTo(settings);
    // The store changes only after WriteAppSettings returns, so a failed write leaves the running
    // program's state unchanged and the dialog open.
    try {
        WriteAppSettings(settings, store_.AppFolder);
        // An empty DataPath keeps the folder the store already uses.
        if (!settings.DataPath.empty()) store_.DataFolder = settings.DataPath;
        store_.OutputFormat = format;
    } catch (const SettingsValueRefused& refused) {
        platform_.ShowMessage(Owner(this), refused.message(), MsgIcon::Error);
        return;
    } catch (const std::exception& e) {
        // Other exceptions are reported with this handler's marker and a file-access error built
        // from what() as UTF-8.
        platform_.ShowMessage(Owner(this),
                              FailureMessageOf(kUnexpectedError, kMarkerForm9Command1, e,
                                               AppError(kPathFileAccess, FromUtf8(e.what()))),
                              MsgIcon::Error);
        return;
    }
    // The flag is set only on this successful path, so WithoutRacerFile() stays false after any
    // failed OK.
    withoutRacerFile_ = withoutRacerFile;
    if (withoutRacerFile) platform_.ShowMessage(Owner(this), kStartWithoutRacerFile, MsgIcon::Information);
    if (!firstStart_) platform_.ShowMessage(Owner(this), kSettingsChanged, MsgIcon::Information);
    accept();
}

// Nothing is written. The caller sees a rejected dialog.
void Form9::Command2_Click() { reject(); }

}  // namespace ap
