/*
 * Builds and drives the main window: menus, a toolbar with the venue and race lists, the venue and
 * race headers, a six-row race card and three tabs of panels, and it routes each user action to
 * the shared RaceDayStore. The store's current venue (Jyo), slot (WK_RCnt) and race (WK_Race) hold
 * the place shown. Handlers change them through store functions, copy them into the two lists with
 * signals blocked, and redraw through ShowCurrentRace. ShowCurrentRace reads the card, runs the
 * forecast and fills the forecast, result, model and odds views. Output and print runs save the
 * place shown before them and restore it when it still exists in the day.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <QEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <utility>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/entry_file.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "results/result_panel.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "raceday/startup.h"
#include "ui/about_window.h"
#include "ui/backtest_window.h"
#include "ui/training_data_window.h"
#include "ui/check_dialog.h"
#include "ui/click_label.h"
#include "ui/download_window.h"
#include "ui/entry_window.h"
#include "ui/forecast_view.h"
#include "ui/help_window.h"
#include "ui/member_list_window.h"
#include "ui/model_panel.h"
#include "ui/odds_panel.h"
#include "ui/pictures.h"
#include "ui/print_forecasts.h"
#include "ui/progress_dialog.h"
#include "ui/qt_helpers.h"
#include "ui/qt_platform.h"
#include "ui/racer_detail_window.h"
#include "ui/result_panel_view.h"
#include "ui/result_window.h"
#include "ui/settings_window.h"
#include "ui/twips.h"

namespace ap {

namespace {

// Sizes of the window design, in twips.
constexpr double kCardHeadRowHeight = 330;
constexpr double kCardRowHeight = 480;
// The boat-number pictures are square, with this side in both directions.
constexpr double kPlateSide = 380;
constexpr double kToolButtonWidth = 1900;
constexpr double kVenueListWidth = 2000;
constexpr double kRaceListWidth = 1000;

// The selectors match object names and the dynamic properties set below ("cell", "panel",
// "panelHead", "keyFocus", "noRecord"). A change to one of these properties on a live widget needs
// an unpolish and polish before the look follows, as MarkRacersWithoutRecord does.
const QString kStyle = QStringLiteral(
    "QWidget#CentralPanel { background: #c8c8c8; }"
    "QFrame#VenueHeader, QFrame#RaceHeader { background: #f7f7f2; border: 1px solid #8a8a8a; }"
    "QFrame#RaceCard, QFrame#ForecastTableFrame { background: #6f7d92; border: 1px solid #4d5a6e; }"
    "QLabel[cell=\"head\"] { background: #23467f; color: #ffffff; font-weight: bold; }"
    "QLabel[cell=\"data\"] { background: #ffffff; color: #000000; }"
    "QFrame[panel=\"true\"] { background: #f4f6f9; border: 1px solid #8a96a8; }"
    "QLabel[panelHead=\"true\"] { background: #2d5aa0; color: #ffffff; font-weight: bold;"
    " padding: 2px 6px; }"
    "QLabel#Title { color: #0b2d5e; }"
    "QLabel#Jyo, QLabel#JyoCaption { color: #8a1010; }"
    "QLabel[keyFocus=\"true\"]:focus { background: #fff3c4; }"
    "QLabel[noRecord=\"true\"] { background: #e3e3e3; color: #6b6b6b; }");

// Restored on the racer number whenever its racer has a record again.
const QString kRacerNumberTip = QStringLiteral("クリックまたは Enter で選手データ");

// The font is touched only when a size or bold is asked for, so a plain call keeps the inherited
// font. A points value of 0 keeps the size.
QLabel* Caption(QWidget* parent, const QString& text, double points = 0, bool bold = false,
                const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QLatin1String(name));
    if (points > 0 || bold) {
        QFont font = label->font();
        if (points > 0) font.setPointSizeF(points);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

// Label lets ClickLabel cells be built like plain ones. Heading cells get a margin of 1 and the
// style sheet's heading colours; data cells get a margin of 2 and an 11-point font.
template <typename Label = QLabel>
Label* CardCell(QWidget* parent, const QString& name, const QString& text, bool head,
                Qt::Alignment align = Qt::AlignCenter) {
    auto* label = new Label(text, parent);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setProperty("cell", head ? "head" : "data");
    label->setAlignment(align);
    label->setMargin(head ? 1 : 2);
    if (!head) {
        QFont font = label->font();
        font.setPointSizeF(11);
        label->setFont(font);
    }
    return label;
}

// A panel with a heading bar and an empty body for the views that fill it.
QFrame* Panel(QWidget* parent, const QString& heading, const char* bodyName, QWidget** body,
              QLabel* headingExtra = nullptr) {
    // The new body is written through `body`, so the caller's member points at it afterwards. An
    // extra heading label is moved into the heading bar and aligned to its right end.
    auto* frame = new QFrame(parent);
    frame->setProperty("panel", true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* head = new QWidget(frame);
    auto* headLayout = new QHBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(0);
    auto* title = new QLabel(heading, head);
    title->setProperty("panelHead", true);
    headLayout->addWidget(title, 1);
    if (headingExtra) {
        headingExtra->setParent(head);
        headingExtra->setProperty("panelHead", true);
        headingExtra->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headLayout->addWidget(headingExtra);
    }
    layout->addWidget(head);
    *body = new QWidget(frame);
    (*body)->setObjectName(QLatin1String(bodyName));
    layout->addWidget(*body, 1);
    return frame;
}

// The race card's plain text columns: each label's object name (+ "_" + boat index), grid column and
// alignment, its place in a row, and the card's texts it shows. Building, showing and clearing the
// card all walk this one list.
struct CardColumn {
    const char* name;
    int column;
    Qt::Alignment align;
    // A pointer to the RaceCardRow member that holds this column's label for one boat.
    QLabel* RaceCardRow::*label;
    // A pointer to the RaceCard array of texts for this column, indexed by boat.
    std::array<std::u16string, kBoatsPerRace> RaceCard::*text;
};

const Qt::Alignment kCardLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kCardRight = Qt::AlignRight | Qt::AlignVCenter;
// Only grid columns 2 to 14 are listed. The plate (0), the clickable racer number (1), the six day
// results (15 to 20) and the clickable 早見 cell (21) are built and filled separately.
const CardColumn kCardColumns[] = {
    {"N_Name", 2, kCardLeft, &RaceCardRow::N_Name, &RaceCard::N_Name},
    {"N_Nen", 3, Qt::AlignCenter, &RaceCardRow::N_Nen, &RaceCard::N_Nen},
    {"N_DATA1", 4, Qt::AlignCenter, &RaceCardRow::N_DATA1, &RaceCard::N_DATA1},
    {"N_Weight", 5, Qt::AlignCenter, &RaceCardRow::N_Weight, &RaceCard::N_Weight},
    {"N_CLASS", 6, Qt::AlignCenter, &RaceCardRow::N_CLASS, &RaceCard::N_CLASS},
    {"Z_Win", 7, kCardRight, &RaceCardRow::Z_Win, &RaceCard::Z_Win},
    {"Z_Fuku", 8, kCardRight, &RaceCardRow::Z_Fuku, &RaceCard::Z_Fuku},
    {"T_Win", 9, kCardRight, &RaceCardRow::T_Win, &RaceCard::T_Win},
    {"T_Fuku", 10, kCardRight, &RaceCardRow::T_Fuku, &RaceCard::T_Fuku},
    {"M_No", 11, Qt::AlignCenter, &RaceCardRow::M_No, &RaceCard::M_No},
    {"M_Fuku", 12, kCardRight, &RaceCardRow::M_Fuku, &RaceCard::M_Fuku},
    {"B_No", 13, Qt::AlignCenter, &RaceCardRow::B_No, &RaceCard::B_No},
    {"B_Fuku", 14, kCardRight, &RaceCardRow::B_Fuku, &RaceCard::B_Fuku},
};

}  // namespace

// The menus and toolbar come first because BuildKeys, run last, sets tooltips on Command3,
// Command4, Combo1 and Combo2. The style sheet set on the main window cascades to every child.
Form1::Form1(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : QMainWindow(parent), store_(store), platform_(platform) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("競艇予想Ａqua Prognosis"));
    setStyleSheet(kStyle);

    BuildMenus();
    BuildToolbar();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralPanel"));
    // Without this attribute a plain QWidget does not paint the background the style sheet gives
    // CentralPanel.
    central->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(central);
    const int gap = TwipsToPixels(90, this);
    layout->setContentsMargins(gap, gap, gap, gap);
    layout->setSpacing(gap);
    layout->addWidget(BuildVenueHeader());
    layout->addWidget(BuildRaceHeader());
    layout->addWidget(BuildRaceCard());
    // Only the tabs get stretch, so they take any height the headers and the fixed-height card
    // leave.
    layout->addWidget(BuildTabs(), 1);
    setCentralWidget(central);
    BuildKeys();
}

Form1::~Form1() = default;

// Null when no entry window exists or the last one has been deleted, because the member is a
// guarded pointer.
Form2* Form1::EntryWindow() const { return entryWindow_.data(); }

void Form1::BuildMenus() {
    auto action = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    // The "&" marks the Alt key letter of each top menu.
    mnuFile = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFileOpen = action(mnuFile, "mnuFileOpen", QStringLiteral("出走ファイルを読み込む"));
    mnuFileDownload = action(mnuFile, "mnuFileDownload", QStringLiteral("公式データのダウンロード…"));
    mnuFileOutput = action(mnuFile, "mnuFileOutput", QStringLiteral("予想結果をファイルへ出力する"));
    mnuFile->addSeparator();
    mnuFilePrint = action(mnuFile, "mnuFilePrint", QStringLiteral("予想結果を含め印刷"));
    mnuFile->addSeparator();
    mnuFileExit = action(mnuFile, "mnuFileExit", QStringLiteral("終了(&X)"));

    mnuTool = menuBar()->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
    mnuTool->setObjectName(QStringLiteral("mnuTool"));
    mnuToolCheck = action(mnuTool, "mnuToolCheck", QStringLiteral("予想結果ファイルの照合"));
    mnuToolBacktest = action(mnuTool, "mnuToolBacktest", QStringLiteral("予想成績（バックテスト）…"));
    mnuToolTrainingData = action(mnuTool, "mnuToolTrainingData", QString::fromUtf16(kTrainingDataTitle) + QStringLiteral("…"));
    mnuTool->addSeparator();
    mnuToolSettings = action(mnuTool, "mnuToolSettings", QStringLiteral("環境設定"));

    mnuHelp = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = action(mnuHelp, "mnuHelpContents", QStringLiteral("目次とキーワード"));
    mnuHelpHomePage = action(mnuHelp, "mnuHelpHomePage", QStringLiteral("A/Pのホームページ"));
    mnuHelp->addSeparator();
    mnuHelpAbout = action(mnuHelp, "mnuHelpAbout", QStringLiteral("バージョン情報"));

    connect(mnuFileOpen, &QAction::triggered, this, &Form1::OpenEntryWindow);
    connect(mnuFileDownload, &QAction::triggered, this, &Form1::OpenDownloadWindow);
    // The output run goes through FileMenu, so its errors become messages instead of leaving the
    // slot.
    connect(mnuFileOutput, &QAction::triggered, this, [this] { FileMenu([this] { Command2_Click(); }); });
    connect(mnuFilePrint, &QAction::triggered, this, &Form1::mnuFilePrint_Click);
    connect(mnuFileExit, &QAction::triggered, this, &Form1::mnuFileExit_Click);
    connect(mnuToolCheck, &QAction::triggered, this, &Form1::mnuToolCheck_Click);
    connect(mnuToolBacktest, &QAction::triggered, this, [this] { ShowBacktestWindow(store_, platform_, this); });
    connect(mnuToolTrainingData, &QAction::triggered, this, &Form1::OpenTrainingDataWindow);
    connect(mnuToolSettings, &QAction::triggered, this, &Form1::OpenSettingsWindow);
    connect(mnuHelpContents, &QAction::triggered, this, &Form1::mnuHelpContents_Click);
    connect(mnuHelpHomePage, &QAction::triggered, this, &Form1::mnuHelpHomePage_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &Form1::mnuHelpAbout_Click);
}

void Form1::BuildToolbar() {
    // The toolbar is pinned: it cannot be moved or floated, it has no context menu, and its
    // show-and-hide action is hidden, so the user cannot lose it.
    Toolbar1 = addToolBar(QStringLiteral("Toolbar1"));
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    Toolbar1->toggleViewAction()->setVisible(false);

    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, Toolbar1);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(TwipsToPixels(kToolButtonWidth, this));
        // Tab focus only: a click on a toolbar button does not take the keyboard focus away from
        // the card.
        b->setFocusPolicy(Qt::TabFocus);
        Toolbar1->addWidget(b);
        return b;
    };
    Command2 = button("Command2", QStringLiteral("全レースファイル出力"));
    Command5 = button("Command5", QStringLiteral("出走メンバ一覧"));
    Toolbar1->addSeparator();
    Command4 = button("Command4", QStringLiteral("前レース"));
    Command3 = button("Command3", QStringLiteral("次レース"));
    Toolbar1->addSeparator();

    Combo1 = new QComboBox(Toolbar1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(TwipsToPixels(kVenueListWidth, this));
    Toolbar1->addWidget(Combo1);
    Combo2 = new QComboBox(Toolbar1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setMinimumWidth(TwipsToPixels(kRaceListWidth, this));
    Toolbar1->addWidget(Combo2);

    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    // A selection is handled once: a change of index runs the handler, and a choice of the item
    // already selected (which changes no index) runs it through `activated`.
    connect(Combo1, &QComboBox::currentIndexChanged, this, &Form1::Combo1_Click);
    connect(Combo2, &QComboBox::currentIndexChanged, this, &Form1::Combo2_Click);
    // The activation handlers run the choice only when the activated index equals the index
    // recorded at press time, which happens only when the user picks the item already selected.
    connect(Combo1, &QComboBox::activated, this, &Form1::Combo1_Activated);
    connect(Combo2, &QComboBox::activated, this, &Form1::Combo2_Activated);
    // The filter records each list's index when a press, key or wheel event reaches it; see
    // eventFilter.
    Combo1->installEventFilter(this);
    Combo2->installEventFilter(this);
}

void Form1::BuildKeys() {
    // Anywhere in the window, the lists and the tabs included: the keys a user works a day through with.
    auto key = [this](const char* name, QKeySequence sequence, auto handler) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setObjectName(QLatin1String(name));
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, handler);
        return shortcut;
    };
    key("NextRaceKey", QKeySequence(Qt::Key_PageDown), [this] { Command3_Click(); });
    key("PreviousRaceKey", QKeySequence(Qt::Key_PageUp), [this] { Command4_Click(); });
    key("NextVenueKey", QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { StepVenue(1); });
    key("PreviousVenueKey", QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { StepVenue(-1); });
    Command3->setToolTip(QStringLiteral("次のレース (PageDown)"));
    Command4->setToolTip(QStringLiteral("前のレース (PageUp)"));
    Combo1->setToolTip(QStringLiteral("競艇場 (Ctrl+PageDown で次の競艇場、Ctrl+PageUp で前の競艇場)"));
    Combo2->setToolTip(QStringLiteral("レース (PageDown で次レース、PageUp で前レース)"));
}

// Venue list indices are slots minus one, so index + 1 is the slot passed to VenueHasProgramme.
// Example: five venues, current index 1, step 1. If index 2 has no programme and index 3 has one,
// the target is 3. If 2, 3 and 4 all lack one, the target stays 2, the nearest. At the end of the
// list the loop never runs and nothing happens.
void Form1::StepVenue(int step) {
    if (!RaceDayGuard()) return;
    // Venues without a programme are passed over: stopping at one would show its message at every
    // press and never get past it. When only such venues lie that way, the nearest is chosen, so
    // its message says why nothing moved.
    int target = -1;
    for (int index = Combo1->currentIndex() + step; index >= 0 && index < Combo1->count(); index += step) {
        if (VenueHasProgramme(store_.Day, index + 1)) {
            target = index;
            break;
        }
        if (target < 0) target = index;
    }
    if (target < 0) return;
    // The target is never the current index, because the loop starts one step away, so the index
    // change always fires.
    Combo1->setCurrentIndex(target);  // runs the venue choice once, as a choice in the list does
}

void Form1::WarnWhenNoRacerOfDay() {
    // With no venues loaded there is nothing to check against the racer table.
    if (store_.Day.Venues() == 0) return;
    // Only the two fits tested below give a warning; any other result of the check shows nothing.
    const RacerTableCheck check = CheckRacerTableOfDay(store_);
    if (check.Fit == RacerTableFit::NoneFound)
        platform_.ShowMessage(Owner(this),
                              u"ファン手帳ファイルに、この出走表の選手が一人も見つかりません。\r"
                              u"選手のデータなしで予想します。ファン手帳ファイルの期が出走表の日付に合っているか、"
                              u"環境設定を確認してください。",
                              MsgIcon::Warning);
    else if (check.Fit == RacerTableFit::MostMissing)
        platform_.ShowMessage(Owner(this),
                              u"ファン手帳ファイルに、この出走表の選手" + IntegerText(check.Boats) + u"人のうち" +
                                  IntegerText(check.Missing) + u"人が見つかりません。\r"
                                  u"見つからない選手は選手のデータなしで予想します。ファン手帳ファイルの期が出走表の日付に"
                                  u"合っているか、環境設定を確認してください。",
                              MsgIcon::Warning);
}

// The filter only observes: returning the base result lets the list handle the event as usual.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A press, key or wheel on a list starts a choice by the user.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel) {
        // The stored index is consumed and reset to -1 by std::exchange in the activation handler,
        // so one press matches at most one activation.
        if (watched == Combo1) combo1AtPress_ = Combo1->currentIndex();
        if (watched == Combo2) combo2AtPress_ = Combo2->currentIndex();
    }
    return QMainWindow::eventFilter(watched, event);
}

QWidget* Form1::BuildVenueHeader() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("VenueHeader"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(TwipsToPixels(150, this), TwipsToPixels(45, this), TwipsToPixels(150, this),
                             TwipsToPixels(45, this));
    grid->setHorizontalSpacing(TwipsToPixels(90, this));
    grid->setVerticalSpacing(0);

    Jyo = Caption(frame, QString(), 16, true, "Jyo");
    Jyo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Jyo->setMinimumWidth(TwipsToPixels(1200, this));
    auto* jyoCaption = Caption(frame, QStringLiteral("競艇場"), 16, true, "JyoCaption");
    Title = Caption(frame, QString(), 18, true, "Title");
    Hizuke = Caption(frame, QString(), 10, false, "Hizuke");

    grid->addWidget(Jyo, 0, 0);
    grid->addWidget(jyoCaption, 0, 1);
    grid->addWidget(Title, 0, 2);
    // The date spans the first three columns of the second row; the stretch on column 2 gives the
    // title any spare width.
    grid->addWidget(Hizuke, 1, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    return frame;
}

QWidget* Form1::BuildRaceHeader() {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("RaceHeader"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(TwipsToPixels(150, this), TwipsToPixels(30, this), TwipsToPixels(150, this),
                            TwipsToPixels(30, this));
    row->setSpacing(TwipsToPixels(60, this));

    row->addWidget(Caption(frame, QStringLiteral("第"), 14, true));
    Race = Caption(frame, QString(), 14, true, "Race");
    Race->setAlignment(Qt::AlignCenter);
    Race->setMinimumWidth(TwipsToPixels(450, this));
    row->addWidget(Race);
    row->addWidget(Caption(frame, QStringLiteral("レース"), 14, true));
    row->addSpacing(TwipsToPixels(240, this));
    Race_Name = Caption(frame, QString(), 14, true, "Race_Name");
    row->addWidget(Race_Name, 1);

    row->addWidget(Caption(frame, QStringLiteral("電話投票締切予定"), 10, true));
    Tel_Time = Caption(frame, QString(), 12, true, "Tel_Time");
    Tel_Time->setMinimumWidth(TwipsToPixels(900, this));
    row->addWidget(Tel_Time);
    row->addSpacing(TwipsToPixels(240, this));
    row->addWidget(Caption(frame, QStringLiteral("舟券取扱"), 10, true));
    Toriatukai = Caption(frame, QString(), 12, true, "Toriatukai");
    Toriatukai->setMinimumWidth(TwipsToPixels(1300, this));
    row->addWidget(Toriatukai);
    return frame;
}

// A 22-column grid of eight rows: two heading rows, then one row per boat.
QFrame* Form1::BuildRaceCard() {
    RaceCard = new QFrame(this);
    RaceCard->setObjectName(QStringLiteral("RaceCard"));
    auto* grid = new QGridLayout(RaceCard);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);

    // Column widths in twips; the columns grow with the window in proportion to them.
    static constexpr double kWidths[22] = {600, 900, 1500, 600, 900, 600, 600, 800, 800, 800, 800,
                                           600, 800, 600, 800, 480, 480, 480, 480, 480, 480, 650};
    for (int c = 0; c < 22; ++c) {
        grid->setColumnMinimumWidth(c, TwipsToPixels(kWidths[c], this));
        // Stretch is the width in twips divided by 10. For example, the 1500-twip name column gets
        // 150 and a 600-twip column gets 60, so the name grows 2.5 times as fast.
        grid->setColumnStretch(c, static_cast<int>(kWidths[c] / 10));
    }
    grid->setRowMinimumHeight(0, TwipsToPixels(kCardHeadRowHeight, this));
    grid->setRowMinimumHeight(1, TwipsToPixels(kCardHeadRowHeight, this));

    auto head = [&](const QString& text, int row, int col, int rowSpan = 1, int colSpan = 1) {
        grid->addWidget(CardCell(RaceCard, QString(), text, true), row, col, rowSpan, colSpan);
    };
    const char* singles[] = {"枠番", "登録番号", "選手名", "年齢", "出身地", "体重", "級別"};
    // The first seven headings span both heading rows.
    for (int c = 0; c < 7; ++c) head(QString::fromUtf8(singles[c]), 0, c, 2);
    const char* groups[] = {"全国", "当地", "モーター", "ボート"};
    const char* subs[][2] = {{"勝率", "複率"}, {"勝率", "複率"}, {"No.", "複率"}, {"No.", "複率"}};
    for (int g = 0; g < 4; ++g) {
        // Group g starts at column 7 + 2g and spans two columns, with its two subheadings below.
        // For example, g = 0 covers columns 7 and 8 and g = 3 covers 13 and 14, matching the
        // columns in kCardColumns.
        head(QString::fromUtf8(groups[g]), 0, 7 + 2 * g, 1, 2);
        head(QString::fromUtf8(subs[g][0]), 1, 7 + 2 * g);
        head(QString::fromUtf8(subs[g][1]), 1, 8 + 2 * g);
    }
    // The six day headings sit under this heading in columns 15 to 20; the last heading spans both
    // rows in column 21.
    head(QStringLiteral("今節成績"), 0, 15, 1, 6);
    const char* days[] = {"１", "２", "３", "４", "５", "６"};
    for (int d = 0; d < 6; ++d) head(QString::fromUtf8(days[d]), 1, 15 + d);
    head(QStringLiteral("早見"), 0, 21, 2);

    const QSize plate = TwipsSize(kPlateSide, kPlateSide, this);
    // Boat index b fills grid row 2 + b, its labels are named with suffix "_b" (boat 2 gives
    // "N_Name_2"), and its plate shows boat number b + 1.
    for (int b = 0; b < 6; ++b) {
        RaceCardRow& r = Card[b];
        const int row = 2 + b;
        const QString n = QString::number(b);
        grid->setRowMinimumHeight(row, TwipsToPixels(kCardRowHeight, this));
        auto cell = [&](const char* name, int col, Qt::Alignment align = Qt::AlignCenter) {
            QLabel* label = CardCell(RaceCard, QLatin1String(name) + QLatin1Char('_') + n, QString(), false, align);
            grid->addWidget(label, row, col);
            return label;
        };
        r.Image1 = cell("Image1", 0);
        r.Image1->setPixmap(BoatPlate(b + 1, plate));
        r.N_No = CardCell<ClickLabel>(RaceCard, QStringLiteral("N_No_") + n, QString(), false);
        r.N_No->setCursor(Qt::PointingHandCursor);
        // Strong focus and the keyFocus property let the racer number take the keyboard focus and
        // show the style sheet's focus colour.
        r.N_No->setFocusPolicy(Qt::StrongFocus);
        r.N_No->setProperty("keyFocus", true);
        r.N_No->setToolTip(kRacerNumberTip);
        grid->addWidget(r.N_No, row, 1);
        // Each listed column's label is created and stored into this row's member through the
        // pointer to member.
        for (const CardColumn& c : kCardColumns) r.*c.label = cell(c.name, c.column, c.align);
        QFont nameFont = r.N_Name->font();
        nameFont.setBold(true);
        r.N_Name->setFont(nameFont);
        for (int d = 0; d < 6; ++d) {
            // The names carry the day first, then the boat: day 1 of boat 0 gives "Res_1_0",
            // placed in column 15 + d.
            r.Res[d] = CardCell(RaceCard, QStringLiteral("Res_%1_%2").arg(d + 1).arg(b), QString(), false);
            grid->addWidget(r.Res[d], row, 15 + d);
        }
        r.Hayami = CardCell<ClickLabel>(RaceCard, QStringLiteral("Hayami_") + n, QString(), false);
        grid->addWidget(r.Hayami, row, 21);

        // b is captured by value, so each row's handlers know their own row.
        connect(r.N_No, &ClickLabel::clicked, this, [this, b] { N_No_Click(b); });
        connect(r.Hayami, &ClickLabel::doubleClicked, this, [this, b] { Hayami_DblClick(b); });
    }
    // A fixed vertical policy keeps the card at its own height, so the tabs get any extra height.
    RaceCard->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return RaceCard;
}

QTabWidget* Form1::BuildTabs() {
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    QFont tabFont = SSTab1->font();
    tabFont.setPointSizeF(10);
    SSTab1->tabBar()->setFont(tabFont);

    // Each call adds a tab and returns its row layout for the caller to fill with panels.
    auto page = [this](const QString& caption) {
        auto* w = new QWidget(SSTab1);
        auto* row = new QHBoxLayout(w);
        const int gap = TwipsToPixels(90, this);
        row->setContentsMargins(gap, gap, gap, gap);
        row->setSpacing(gap);
        SSTab1->addTab(w, caption);
        return row;
    };

    QHBoxLayout* basics = page(QStringLiteral("基本データ"));
    basics->addWidget(Panel(this, QStringLiteral("平均スタートタイミング"), "StartTimingPanel", &StartTimingPanel), 1);
    basics->addWidget(Panel(this, QStringLiteral("モーター／ボート複勝率"), "MotorBoatPanel", &MotorBoatPanel), 1);
    // The label is built without a parent because Panel moves it into the heading bar.
    auto* unit = new QLabel(QStringLiteral("単位：％"));
    unit->setObjectName(QStringLiteral("EntryDataUnit"));
    basics->addWidget(Panel(this, QStringLiteral("進入データ"), "EntryDataPanel", &EntryDataPanel, unit), 1);

    QHBoxLayout* entry = page(QStringLiteral("進入予想"));
    entry->addWidget(Panel(this, QStringLiteral("進入予想"), "EntryForecastPanel", &EntryForecastPanel), 1);
    entry->addWidget(Panel(this, QStringLiteral("ＳＴＡＲＴ予想"), "StartForecastPanel", &StartForecastPanel), 1);
    entry->addWidget(Panel(this, QStringLiteral("展開予想"), "DevelopmentPanel", &DevelopmentPanel), 1);

    QHBoxLayout* tickets = page(QStringLiteral("舟券予想"));
    auto* tableSide = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tableSide);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto* tableFrame = new QFrame(tableSide);
    tableFrame->setObjectName(QStringLiteral("ForecastTableFrame"));
    auto* frameLayout = new QVBoxLayout(tableFrame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    ForecastTable = new QWidget(tableFrame);
    ForecastTable->setObjectName(QStringLiteral("ForecastTable"));
    frameLayout->addWidget(ForecastTable);
    ForecastGrid = new QGridLayout(ForecastTable);
    ForecastGrid->setContentsMargins(0, 0, 0, 0);
    ForecastGrid->setSpacing(1);
    static constexpr double kTableWidths[7] = {600, 600, 1400, 1500, 1500, 1500, 1000};
    const char* captions[7] = {"枠番", "予想", "選手名", "能力", "ﾓｰﾀｰ", "ST", "総合値"};
    for (int c = 0; c < 7; ++c) {
        ForecastGrid->addWidget(CardCell(ForecastTable, QString(), QString::fromUtf8(captions[c]), true), 0, c);
        ForecastGrid->setColumnMinimumWidth(c, TwipsToPixels(kTableWidths[c], this));
        // The forecast table's columns follow the same stretch rule as the card: twips divided by
        // 10.
        ForecastGrid->setColumnStretch(c, static_cast<int>(kTableWidths[c] / 10));
    }
    ForecastGrid->setRowMinimumHeight(0, TwipsToPixels(kCardHeadRowHeight, this));
    tableLayout->addWidget(tableFrame);
    ModelView = new ModelPanel(tableSide);
    // The model's panel grows into the height left below the forecast table, up to twice its rows.
    tableLayout->addWidget(ModelView, 1);
    tableLayout->addStretch(1);
    // The table side, the odds, the picks and the result share the tab's width in the ratio
    // 5:3:3:3.
    tickets->addWidget(tableSide, 5);
    // The public's odds beside the model's probabilities, a column of their own.
    OddsView = new OddsPanel(store_.AppFolder, this);
    OddsView->SetSource(ProgramOddsSource());
    tickets->addWidget(OddsView, 3);

    PicksFrame = Panel(this, QStringLiteral("本命舟券予想"), "PicksPanel", &PicksPanel);
    PicksFrame->setObjectName(QStringLiteral("PicksFrame"));
    // The button stands in the panel's lower right corner, over the free part of the picks
    // drawing (the result panel view places it), so it costs the tab no height of its own.
    Command1 = new QPushButton(QStringLiteral("レース結果詳細"), PicksPanel);
    Command1->setObjectName(QStringLiteral("Command1"));
    // The button stays hidden until the result panel view decides to show it.
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    tickets->addWidget(PicksFrame, 3);

    ResultFrame = Panel(this, QStringLiteral("レース結果"), "ResultPanel", &ResultPanel);
    ResultFrame->setObjectName(QStringLiteral("ResultFrame"));
    tickets->addWidget(ResultFrame, 3);
    // ResultPanelView is handed the result frame, both panel bodies and the button, and it
    // controls their contents and placement from then on.
    ResultView = new ResultPanelView(ResultFrame, ResultPanel, PicksPanel, Command1, platform_);
    return SSTab1;
}

// Runs the store's race-day check with this window as the owner of any message.
bool Form1::RaceDayGuard() { return ap::RaceDayGuard(store_, platform_, Owner(this)); }

template <typename Action>
void Form1::FileMenu(Action action) {
    try {
        action();
    } catch (const AppError& e) {
        if (e.number() == kFormAlreadyShown)
            platform_.ShowMessage(Owner(this), kEntryWindowShownMessage, MsgIcon::Error);
        else
            platform_.ShowMessage(Owner(this), FailureMessage(kUnexpectedError, kMarkerForm1, e), MsgIcon::Error);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

// Any std::exception is turned into the unexpected-error message with this window's marker.
void Form1::ReportFailure(const std::exception& e) {
    platform_.ShowMessage(Owner(this), FailureMessageOf(kUnexpectedError, kMarkerForm1, e), MsgIcon::Error);
}

void Form1::OpenEntryWindow() { OpenEntryWindowWithFile({}); }

void Form1::OpenEntryWindowWithFile(const std::u16string& path) {
    FileMenu([this, &path] {
        // The exception thrown here comes back to FileMenu, which turns it into the already-shown
        // message.
        if (entryWindow_ && entryWindow_->isVisible()) throw AppError(kFormAlreadyShown);
        // Each opening starts from a fresh window, its venue buttons disabled.
        delete entryWindow_.data();
        // Deleting a hidden old window clears the guarded pointer before the new window is stored
        // in it.
        entryWindow_ = new Form2(store_, platform_, this);
        // An empty path opens the window with no file chosen.
        if (!path.empty()) entryWindow_->LoadChosenFile(path);
        entryWindow_->exec();
        // The window may have been deleted during its modal loop; the guarded pointer is then
        // null.
        if (!entryWindow_) return;
        if (!entryWindow_->isVisible()) {
            // A window that ended hidden is not kept; it is scheduled for deletion.
            entryWindow_->deleteLater();
            return;
        }
        // Shown again after an all-venue run ended its modal loop: it stays, modeless, until it
        // closes.
        entryWindow_->hide();
        entryWindow_->setModal(false);
        entryWindow_->setWindowModality(Qt::NonModal);
        // From here on the window deletes itself on close, which clears entryWindow_.
        entryWindow_->setAttribute(Qt::WA_DeleteOnClose);
        entryWindow_->show();
    });
}

void Form1::OpenDownloadWindow() {
    DownloadWindow download(store_, platform_, this);
    download.exec();
    // The racer table changed under the race shown: draw it again with the new statistics.
    if (download.RacersReloaded() && store_.WK_RCnt != 0 && store_.WK_Race != 0) ShowCurrentRace();
    // An entry file picked in the download window opens the entry window only after the download
    // window has closed.
    if (!download.EntryToLoad().empty()) OpenEntryWindowWithFile(download.EntryToLoad());
}

void Form1::OpenTrainingDataWindow() {
    TrainingDataWindow window(store_, platform_, this);
    window.exec();
    // Only a change in the history reopens the model's sources and redraws the race shown.
    if (!window.HistoryChanged()) return;
    ModelView->ReopenSources();
    if (store_.WK_RCnt != 0 && store_.WK_Race != 0) ShowCurrentRace();
}

// Returns false when the settings cannot be read or the racer file's period fits the entry file.
// Returns true when a mismatch was found, whether or not the user accepted the offer to download.
bool Form1::OfferRacerFileOfDay() {
    std::u16string racerFile;
    try {
        racerFile = ReadAppSettings(store_.AppFolder).FanData;
    } catch (const AppError&) {
        return false;
    }
    const std::optional<RacerPeriodMismatch> mismatch = CheckRacerPeriod(racerFile, store_.Day.EntryFileName);
    if (!mismatch) return false;
    if (platform_.ShowMessage(Owner(this), RacerPeriodQuestion(racerFile, *mismatch), MsgIcon::Question,
                              MsgButtons::YesNo) != MsgAnswer::Yes)
        return true;
    DownloadWindow download(store_, platform_, this);
    // The download window opens already set to the racer file for the mismatched day.
    download.ChooseRacerFileOf(mismatch->Day);
    download.exec();
    if (download.RacersReloaded() && store_.WK_RCnt != 0 && store_.WK_Race != 0) ShowCurrentRace();
    return true;
}

void Form1::OpenSettingsWindow() {
    Form9 settings(store_, platform_, this);
    settings.exec();
}

void Form1::closeEvent(QCloseEvent* event) {
    // While an output run is active the close is refused, and the run is asked to close this
    // window itself once it can.
    if (OutputRunScope* run = OutputRunScope::Active()) {
        event->ignore();
        run->RequestClose(this);
        return;
    }
    QMainWindow::closeEvent(event);
    // closed is emitted only when the close was accepted.
    if (event->isAccepted()) emit closed();
}

void Form1::ShowLoadedRaceDay(const std::vector<VenueItem>& venues) {
    {
        // The blocker keeps the refill from running Combo1_Click. Index -1 leaves no venue
        // selected until the user picks one.
        const QSignalBlocker block(Combo1);
        Combo1->clear();
        for (const VenueItem& item : venues) Combo1->addItem(Q(item.text));
        Combo1->setCurrentIndex(-1);
    }
    ClearRace();
}

void Form1::ClearRace() {
    {
        const QSignalBlocker block(Combo2);
        Combo2->clear();
    }
    for (QLabel* label : {Jyo, Hizuke, Title, Tel_Time, Toriatukai, Race, Race_Name}) label->clear();
    for (const RaceCardRow& r : Card) {
        r.N_No->clear();
        for (const CardColumn& c : kCardColumns) (r.*c.label)->clear();
        for (QLabel* res : r.Res) res->clear();
        r.Hayami->clear();
    }
    // With every racer number cleared, `missing` is false for each boat, so the grey no-record
    // marks and their tips are removed whatever the empty Forecast holds.
    MarkRacersWithoutRecord(Forecast{});
    Forecasts().Clear();
    ResultView->Clear();
    ModelView->Clear();
    OddsView->Clear();
    // The odds column is shown again, since ShowCurrentRace hides it for races with results.
    OddsView->show();
}

void Form1::ShowVenue(const VenueChange& change) {
    // An unchanged venue leaves the headers and the race list as they are.
    if (!change.changed) return;
    Jyo->setText(Q(change.Jyo));
    Title->setText(Q(change.Title));
    Hizuke->setText(Q(change.Hizuke));
    {
        // Both lists are set with signals blocked, so moving the venue index and refilling the
        // race list do not run the choice handlers again. The indices are slot − 1 and race − 1.
        const QSignalBlocker block1(Combo1);
        const QSignalBlocker block2(Combo2);
        Combo1->setCurrentIndex(change.slot - 1);
        Combo2->clear();
        for (const std::u16string& item : change.raceItems) Combo2->addItem(Q(item));
        Combo2->setCurrentIndex(store_.WK_Race - 1);
    }
    ShowCurrentRace();
}

void Form1::ShowCurrentVenueAndRace() {
    const RaceDay& day = store_.Day;
    const int slot = store_.WK_RCnt;
    // With no venue, or a slot outside the day's venues, nothing is drawn.
    if (store_.Jyo.empty() || slot < 1 || slot > day.Venues()) return;
    VenueChange venue;
    venue.changed = true;
    venue.slot = slot;
    venue.Jyo = store_.Jyo;
    venue.Title = Trim(day.VenueTitleLine(slot));
    // Only the first 44 characters of the date line are shown.
    venue.Hizuke = Left(day.VenueDateLine(slot), 44);
    // The race list gets one item per race of the venue, from 1 to its race count.
    for (int race = 1; race <= day.VenueRaceCount(slot); ++race) venue.raceItems.push_back(RaceItemText(race));
    ShowVenue(venue);
}

Form1::Place Form1::CurrentPlace() const { return {store_.Jyo, store_.WK_RCnt, store_.WK_Race}; }

// The saved place is put back only while it still exists in the day. For example, race 12 at a
// slot whose venue now has 11 races is not restored, and the store's current place is shown
// instead.
void Form1::ShowPlaceAfterRun(const Place& before) {
    const RaceDay& day = store_.Day;
    if (!before.Jyo.empty() && before.slot >= 1 && before.slot <= day.Venues() && before.race >= 1 &&
        before.race <= day.VenueRaceCount(before.slot)) {
        store_.Jyo = before.Jyo;
        store_.WK_RCnt = before.slot;
        store_.WK_Race = before.race;
    }
    ShowCurrentVenueAndRace();
}

void Form1::OutputRunEnded(const Place& before, const OutputRunResult& run) {
    // Only a completed output in the program's own format with a path is remembered; the check
    // dialog is opened with it as the file to check.
    if (run.end == OutputRunEnd::Completed && run.format == ForecastFormat::Own && !run.path.empty())
        lastForecastFile_ = run.path;
    // A cancelled run leaves the display as it is.
    if (run.end == OutputRunEnd::Completed || run.end == OutputRunEnd::Failed) ShowPlaceAfterRun(before);
}

void Form1::SelectCurrentVenueInList() {
    const QSignalBlocker block(Combo1);
    // An empty Jyo means no venue is current, so the list shows no selection.
    Combo1->setCurrentIndex(store_.Jyo.empty() ? -1 : store_.WK_RCnt - 1);
}

void Form1::SelectCurrentRaceInList() {
    const QSignalBlocker block(Combo2);
    Combo2->setCurrentIndex(store_.WK_Race - 1);
}

// The card is drawn before the racers are marked, because the marking reads the racer numbers
// shown. The model is shown before the odds, because the odds take the model's probabilities.
// raceShown is emitted only when every step succeeded.
void Form1::ShowCurrentRace() {
    BusyPointer busy(platform_);
    try {
        const ap::RaceCard card = ReadRaceCard(store_.Day, store_.Racers(), CurrentRace(store_));
        ShowCard(card);
        const Forecast forecast = ForecastRace(store_.Racers(), card, kForecastInteractive);
        Forecasts().Show(forecast, card);
        MarkRacersWithoutRecord(forecast);
        // The panel currently shown is passed in, so Result_Print can build on it.
        const ap::ResultPanel panel = Result_Print(store_, platform_, Owner(this), CurrentRace(store_),
                                                   forecast.Picks.ForecastPicksText, card.Toriatukai,
                                                   ResultView->Current());
        ResultView->Show(panel, this);
        ModelView->ShowRace(store_);
        // The odds are for buying before the race: once its result is in, the result panel takes
        // their column's room (the window then still fits a 1280 wide screen).
        OddsView->setVisible(!panel.Picture3Visible);
        OddsView->ShowRace(OddsQueryOf(store_), ModelView->Probabilities());
        emit raceShown();
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

void Form1::ShowCard(const ap::RaceCard& card) {
    Race->setText(Q(card.Race));
    Race_Name->setText(Q(card.Race_Name));
    Tel_Time->setText(Q(card.Tel_Time));
    Toriatukai->setText(Q(card.Toriatukai));
    for (int b = 0; b < kBoatsPerRace; ++b) {
        const RaceCardRow& r = Card[b];
        r.N_No->setText(Q(card.N_No[b]));
        for (const CardColumn& c : kCardColumns) (r.*c.label)->setText(Q((card.*c.text)[b]));
        for (int k = 0; k < 6; ++k) r.Res[k]->setText(Q(card.Res[k][b]));
        r.Hayami->setText(Q(card.Hayami[b]));
    }
    ResultView->SetTekityuVisible(card.TekityuVisible);
}

void Form1::MarkRacersWithoutRecord(const Forecast& forecast) {
    for (int b = 0; b < kBoatsPerRace; ++b) {
        // A boat is marked only when a racer number is shown but the forecast found no record. For
        // example, an empty row is never marked, and a row with a number and Found false is.
        const bool missing = !forecast.Racers[b].Found && !Card[b].N_No->text().trimmed().isEmpty();
        const RaceCardRow& r = Card[b];
        // The cast gives the initializer list one element type, since N_No is a ClickLabel.
        for (QLabel* cell : {static_cast<QLabel*>(r.N_No), r.N_Name}) {
            // The style is re-polished only when the mark actually changes, which avoids work on
            // each redraw.
            if (cell->property("noRecord").toBool() == missing) continue;
            cell->setProperty("noRecord", missing);
            cell->style()->unpolish(cell);
            cell->style()->polish(cell);
        }
        r.N_Name->setToolTip(missing ? QString::fromUtf16(kNoRecordTip) : QString());
        r.N_No->setToolTip(missing ? QString::fromUtf16(kNoRecordTip) : kRacerNumberTip);
    }
}

ForecastView& Form1::Forecasts() {
    // Built with the first race day shown, so the panels stay empty bodies until then.
    if (!forecastView_) forecastView_ = std::make_unique<ForecastView>(*this);
    return *forecastView_;
}

void Form1::Command1_Click() { ShowRaceResultWindow(store_, platform_, this); }

void Form1::Command2_Click() {
    if (!RaceDayGuard()) return;
    const Place before = CurrentPlace();
    // The place shown before the run is handed on, so it can be restored when the run ends.
    OutputRunEnded(before, StartSingleVenueOutput(store_, platform_, this));
}

void Form1::Command3_Click() {
    if (!RaceDayGuard()) return;
    BusyPointer busy(platform_);
    // At the last race NextRace returns false, and nothing is selected or drawn.
    if (!NextRace(store_)) return;
    SelectCurrentRaceInList();
    ShowCurrentRace();
}

void Form1::Command4_Click() {
    if (!RaceDayGuard()) return;
    BusyPointer busy(platform_);
    // At the first race PreviousRace returns false, and nothing changes.
    if (!PreviousRace(store_)) return;
    SelectCurrentRaceInList();
    ShowCurrentRace();
}

void Form1::Command5_Click() { ShowMemberList(store_, platform_, this); }

void Form1::Combo1_Click(int index) {
    // Clearing the list reports index -1, which is ignored.
    if (index < 0) return;
    BusyPointer busy(platform_);
    try {
        const VenueChange change = ChangeVenue(store_, platform_, Owner(this), index);
        // When the store refuses the change, the list is moved back to the store's venue.
        if (!change.changed) SelectCurrentVenueInList();  // the card stays, and so must the list
        ShowVenue(change);
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
}

void Form1::Combo2_Click(int index) {
    if (index < 0) return;
    BusyPointer busy(platform_);
    // When ChangeRace refuses, the race shown stays as it is.
    if (ChangeRace(store_, index)) ShowCurrentRace();
}

void Form1::Combo1_Activated(int index) {
    if (index == std::exchange(combo1AtPress_, -1)) Combo1_Click(index);
}

void Form1::Combo2_Activated(int index) {
    if (index == std::exchange(combo2AtPress_, -1)) Combo2_Click(index);
}

void Form1::N_No_Click(int row) {
    // An empty racer number, as in a cleared card, opens no detail.
    const std::u16string text = Card[row].N_No->text().toStdU16String();
    if (text.empty()) return;
    store_.SelectedRacerNo = static_cast<long>(ReadInteger(text));
    ShowRacerDetail(store_, this);
}

void Form1::Hayami_DblClick(int row) {
    // A false result leaves the race shown as it is; on true the store's race has already changed
    // and is drawn.
    if (!JumpToHayami(store_, platform_, Owner(this), Card[row].Hayami->text().toStdU16String())) return;
    BusyPointer busy(platform_);
    SelectCurrentRaceInList();
    ShowCurrentRace();
}

void Form1::mnuFilePrint_Click() {
    FileMenu([this] {
        const Place before = CurrentPlace();
        const PrintEnd end = PrintForecasts(store_, platform_, this);
        // A cancelled print leaves the display as it is; a printed or failed run puts back the
        // place shown before it.
        if (end == PrintEnd::Printed || end == PrintEnd::Failed) ShowPlaceAfterRun(before);
    });
}

void Form1::mnuFileExit_Click() {
    // Ends at once: nothing is asked or saved.
    QCoreApplication::exit(0);
}

void Form1::mnuToolCheck_Click() { ShowForecastCheckDialog(store_, platform_, this, lastForecastFile_); }
void Form1::mnuHelpContents_Click() { OpenHelp(this); }

void Form1::mnuHelpHomePage_Click() {
    const std::u16string address = HomePageAddress(store_.AppFolder);
    // HomePageAddress returns the default when the key is missing, when it holds only spaces, and
    // when it is set to the default itself. In all three cases the user is sent to the settings
    // below.
    if (address != kHomePageDefault) {
        OpenHomePage(platform_, address, Owner(this));
        return;
    }
    // The built-in address only holds the place of a real one: the user is shown where to set it.
    platform_.ShowMessage(Owner(this), kHomePageNotSet, MsgIcon::Information);
    Form9 settings(store_, platform_, this);
    // The settings window opens with its home page field focused.
    settings.FocusHomePage();
    settings.exec();
}

void Form1::mnuHelpAbout_Click() { ShowAbout(store_, this); }

}  // namespace ap
