// The version window `frmAbout` (ﾊﾞｰｼﾞｮﾝ情報): the program's icon, title, version and a line on
// what it does; "OK" closes it.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace ap {

struct RaceDayStore;

inline constexpr char16_t kAboutCaption[] = u"ﾊﾞｰｼﾞｮﾝ情報";
inline constexpr char16_t kAboutTitle[] = u"競艇予想Ａqua Prognosis";
inline constexpr char16_t kAboutDescription[] =
    u"出走表とファン手帳のデータから、レースごとの進入・展開と舟券を予想する競艇予想ソフトです。";

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `version` is shown as "Version " + version.
    explicit frmAbout(const std::u16string& version, QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* Ver = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The help menu's "バージョン情報": the version window as a modal dialog.
void ShowAbout(const RaceDayStore& store, QWidget* parent);

}  // namespace ap
