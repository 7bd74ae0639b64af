// The settings window `Form9`: the racer statistics file, the folder of the race files, the
// forecast file format and the home page address. "OK" writes the settings file and ends the
// dialog as accepted; "ｷｬﾝｾﾙ" (or closing) rejects it, so a first start can tell whether the
// settings were written. At a first start the settings take effect at once, so the restart note
// is not shown there.
//
// OK writes the racer file and the race-file folder only when the user changed them: a new racer
// file no longer moves the race files' folder ("DataPATH"), except while the settings name no
// such folder, when it follows the racer file's folder as before.
//
// A first start may go on without a racer file (the forecast then has no racer data): OK with
// the racer file left empty ends the dialog as accepted with `WithoutRacerFile()` set. There the
// window also offers the download window, which can fetch the racer file and the day's files.
#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ap {

struct RaceDayStore;
class PlatformServices;
class DownloadAddressesFrame;

inline constexpr char16_t kSettingsQuestion[] = u"環境設定を変更しますか？";
inline constexpr char16_t kSettingsUnchanged[] = u"環境設定は変更されませんでした。";
inline constexpr char16_t kDataFolderMissing[] = u"レースファイルのフォルダが見つかりません。";
inline constexpr char16_t kStartWithoutRacerFile[] =
    u"ファン手帳ファイルなしで始めます。選手のデータなしで予想します。\r"
    u"ファン手帳ファイルは、あとから環境設定で選ぶか、公式データのダウンロードで取得できます。";
inline constexpr char16_t kSettingsChanged[] =
    u"Aquaprognosisの環境を変更しました。\r新しいデータはAquaprognosisの再起動後に有効となります。";

class Form9 : public QDialog {
    Q_OBJECT
public:
    Form9(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr, bool firstStart = false);

    QGroupBox* FanFrame = nullptr;      // ファン手帳データファイル
    QLineEdit* Fan_DF = nullptr;
    QPushButton* Command3 = nullptr;    // 参照
    QPushButton* Command5 = nullptr;    // ダウンロード… (first start only)
    QGroupBox* DataFrame = nullptr;     // レースファイルのフォルダ
    QLineEdit* Data_DF = nullptr;       // "DataPATH"
    QPushButton* Command4 = nullptr;    // 参照 (a folder)
    QGroupBox* FormatFrame = nullptr;   // 予想出力ファイル形式
    QRadioButton* Option1 = nullptr;    // format "1"
    QRadioButton* Option2 = nullptr;    // format "2"
    QGroupBox* WebFrame = nullptr;      // A/Pのホームページ
    QLineEdit* HomePage = nullptr;      // http or https address; "HomePage" of section "WEB"
    DownloadAddressesFrame* DownloadFrame = nullptr;  // 公式データのダウンロード先
    QPushButton* Command1 = nullptr;    // OK
    QPushButton* Command2 = nullptr;    // ｷｬﾝｾﾙ

    // Opens with the home-page field focused and selected (the help menu's entry sends the user
    // here while no address is set).
    void FocusHomePage() { focusHomePage_ = true; }
    // After OK at a first start: the user chose to go on without a racer file.
    bool WithoutRacerFile() const { return withoutRacerFile_; }
    // An entry archive the download window fetched and the user wants loaded ("" when none).
    const std::u16string& EntryToLoad() const { return entryToLoad_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();

private:
    RaceDayStore& store_;
    PlatformServices& platform_;
    bool firstStart_ = false;
    bool withoutRacerFile_ = false;
    bool focusHomePage_ = false;
    std::u16string entryToLoad_;
    // The texts the fields opened with: what differs from them is what the user changed.
    QString fanAtOpen_;
    QString dataAtOpen_;
};

}  // namespace ap
