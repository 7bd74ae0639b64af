// The check dialog `Form5` ("結果確認ダイアログ"): choose a saved own-format forecast file and
// check it against the results file of its day. "参照" opens the chooser in `DataFolder`; "照合開始"
// runs the check (`RunForecastCheck`) and, when the user asks for it, shows the report in the
// program's own text window. The dialog stays open after a check; closing it forgets the path.
// It opens with the forecast file an output run of this session wrote, when that file is there.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ap {

struct RaceDayStore;
class PlatformServices;

class Form5 : public QDialog {
    Q_OBJECT
public:
    Form5(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr,
          const std::u16string& proposedFile = {});

    QLabel* Label1_0 = nullptr;
    QLineEdit* Text1 = nullptr;        // path of the forecast file
    QPushButton* Command1 = nullptr;   // 参照
    QLabel* Label1_1 = nullptr;
    QPushButton* Command3 = nullptr;   // 照合開始
    QPushButton* Command4 = nullptr;   // ｷｬﾝｾﾙ

public slots:
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();

private:
    RaceDayStore& store_;
    PlatformServices& platform_;
};

// Opens a fresh `Form5` as a modal dialog over `parent`, `proposedFile` in its path field when
// that file exists.
void ShowForecastCheckDialog(RaceDayStore& store, PlatformServices& platform, QWidget* parent,
                             const std::u16string& proposedFile = {});

}  // namespace ap
