// The settings window `Form9`: the racer statistics file, the forecast file format and the home
// page address. "OK" writes the settings file and ends the dialog as accepted; "ｷｬﾝｾﾙ" (or closing)
// rejects it, so a first start can tell whether the settings were written. At a first start the
// settings take effect at once, so the restart note is not shown there.
#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ap {

struct RaceDayStore;
class PlatformServices;

inline constexpr char16_t kSettingsQuestion[] = u"環境設定を変更しますか？";
inline constexpr char16_t kSettingsUnchanged[] = u"環境設定は変更されませんでした。";
inline constexpr char16_t kSettingsChanged[] =
    u"Aquaprognosisの環境を変更しました。\r新しいデータはAquaprognosisの再起動後に有効となります。";

class Form9 : public QDialog {
    Q_OBJECT
public:
    Form9(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr, bool firstStart = false);

    QGroupBox* FanFrame = nullptr;      // ファン手帳データファイル
    QLineEdit* Fan_DF = nullptr;
    QPushButton* Command3 = nullptr;    // 参照
    QGroupBox* FormatFrame = nullptr;   // 予想出力ファイル形式
    QRadioButton* Option1 = nullptr;    // format "1"
    QRadioButton* Option2 = nullptr;    // format "2"
    QGroupBox* WebFrame = nullptr;      // A/Pのホームページ
    QLineEdit* HomePage = nullptr;      // http or https address; "HomePage" of section "WEB"
    QPushButton* Command1 = nullptr;    // OK
    QPushButton* Command2 = nullptr;    // ｷｬﾝｾﾙ

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    RaceDayStore& store_;
    PlatformServices& platform_;
    bool firstStart_ = false;
};

}  // namespace ap
