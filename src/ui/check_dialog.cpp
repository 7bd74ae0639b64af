/*
 * Builds the modal check dialog `Form5`: a prompt, a path field with a 参照 button, a hint about the
 * file name, and 照合開始 and ｷｬﾝｾﾙ buttons, all sized in twips and fixed in size. The path field is
 * the only state the buttons share: 参照 replaces it with the chooser's answer, and 照合開始 hands its
 * text to `RunForecastCheck`. `ShowForecastCheckDialog` builds a fresh dialog on the stack each
 * time and runs it with `exec`, so nothing typed survives between openings.
 */
#include "ui/check_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "core/files.h"
#include "core/platform.h"
#include "results/forecast_check.h"
#include "raceday/check_command.h"
#include "raceday/race_day_store.h"
#include "ui/qt_helpers.h"
#include "ui/text_viewer.h"
#include "ui/twips.h"

namespace ap {

Form5::Form5(RaceDayStore& store, PlatformServices& platform, QWidget* parent, const std::u16string& proposedFile)
    : QDialog(parent, FixedDialogFlags()),
      store_(store),
      platform_(platform) {
    // Each widget gets an object name, so it can be looked up by name with Qt's `findChild`.
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("結果確認ダイアログ"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(TwipsToPixels(120, this));

    Label1_0 = new QLabel(QStringLiteral("Aquaprognosis予想結果ファイルを選択してください。"), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    layout->addWidget(Label1_0);

    auto* pathRow = new QHBoxLayout;
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMinimumWidth(TwipsToPixels(5400, this));
    Command1 = new QPushButton(QStringLiteral("参照"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    pathRow->addWidget(Text1, 1);
    pathRow->addWidget(Command1);
    layout->addLayout(pathRow);

    Label1_1 = new QLabel(QStringLiteral("※ファイルは「APyymmdd.txt」のファイルを選択してください。"), this);
    Label1_1->setObjectName(QStringLiteral("Label1_1"));
    layout->addWidget(Label1_1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Command3 = new QPushButton(QStringLiteral("照合開始"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    // 照合開始 is the default button and the other two have auto-default turned off, so Enter in the
    // path field starts the check rather than opening the chooser or cancelling.
    Command3->setDefault(true);
    Command4 = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    for (QPushButton* b : {Command3, Command4}) {
        b->setMinimumWidth(TwipsToPixels(1200, this));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // With a fixed size constraint, the dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The `error_code` overload of `is_regular_file` does not throw. A path that cannot be
    // examined counts as absent, and the field then starts empty.
    std::error_code ec;
    if (!proposedFile.empty() && std::filesystem::is_regular_file(ToFsPath(proposedFile), ec))
        Text1->setText(QString::fromStdU16String(proposedFile));

    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Form5::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form5::Command4_Click);
}

void Form5::Command1_Click() {
    // The chooser starts in the store's `DataFolder`. Its answer replaces whatever the field held.
    const std::u16string path = platform_.ShowOpenFileDialog(this, ForecastFileFilters(), store_.DataFolder);
    Text1->setText(QString::fromStdU16String(path));
}

void Form5::Command3_Click() {
    // The check runs on the UI thread and the dialog stays open afterwards, so another file can be
    // checked. A report is shown only when the outcome sets `ShowReport`.
    const CheckOutcome outcome = RunForecastCheck(store_, platform_, this, Text1->text().toStdU16String());
    if (outcome.ShowReport) ShowTextFile(outcome.ReportPath, platform_, this);
}

void Form5::Command4_Click() { reject(); }

void ShowForecastCheckDialog(RaceDayStore& store, PlatformServices& platform, QWidget* parent,
                             const std::u16string& proposedFile) {
    // The dialog lives on the stack and is destroyed when `exec` returns.
    Form5 dialog(store, platform, parent, proposedFile);
    dialog.exec();
}

}  // namespace ap
