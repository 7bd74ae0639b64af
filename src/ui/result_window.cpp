/*
 * Builds and fills the modal race result dialog `Form7`. The store constructor reads a
 * `RaceResult` and hands it to the result constructor, which sizes the window, runs `Build` once
 * to create every widget at a twips rectangle, then runs `Draw` to copy the kept result into them.
 * `Build` leaves plates, bars and start boats hidden and most labels empty; `Draw` only sets
 * texts, pixmaps, visibility and a few positions, so it relies on `Build` having made every
 * member. While building, each payout label stores two rectangles and an alignment as dynamic
 * properties, and `ShowPayout` reads them when drawing. `ShowRaceResultWindow` keeps a static
 * guarded pointer to refuse a second window, shows a reading failure, then runs the dialog's loop.
 */
#include "ui/result_window.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/platform.h"
#include "raceday/race_day_store.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

namespace {

// Window layout, in twips.
constexpr double kWindowWidth = 9240;
constexpr double kWindowHeight = 7420;
constexpr double kTableLeft = 120, kTableTop = 640;
constexpr double kRowHeight = 330, kHeadHeight = 300;
constexpr double kGoalWidth = 420, kChakuWidth = 600, kNameWidth = 1700, kTimeWidth = 840;
constexpr double kPlateWidth = 420, kPlateHeight = 255;
constexpr double kPictureLeft = 3960, kPictureTop = 640, kPictureWidth = 5160, kPictureHeight = 2700;
// Each bet row starts `kPayRow` below the last one: 単勝式 at 3560, 複勝式 3940, 連勝複式 4320, 連勝単式 4700,
// ３連単 5080, ３連複 5460, 決まり手 5840 and 返還 6220, which leaves `BuildPayouts` returning 6600.
constexpr double kPayTop = 3560, kPayRow = 380;
constexpr double kCaptionWidth = 1000;
// In every payout row, from the row's combination column: where the payouts end and the
// popularity begins.
constexpr double kPayoutEnd = 2840, kPopularityLeft = 2960;

// Names of the dynamic properties that `WithVoidPlace` writes on a payout label and `ShowPayout`
// reads back.
const char* const kPayoutPlace = "aqPayoutPlace";
const char* const kVoidPlace = "aqVoidPlace";
const char* const kPayoutAlignment = "aqPayoutAlignment";

// A payout in its column; "不成立" in the combination column, where the boats would stand.
void ShowPayout(QLabel* label, const std::u16string& text) {
    // Only text equal to `kVoidPayout` moves the label; any other text, empty included, puts it
    // back in its own column.
    const bool isVoid = text == kVoidPayout;
    label->setText(QString::fromStdU16String(text));
    // The label must have passed through `WithVoidPlace`; otherwise the property is empty and
    // `toRect` gives an empty rectangle.
    label->setGeometry(label->property(isVoid ? kVoidPlace : kPayoutPlace).toRect());
    // For any other text this restores the saved alignment: right for the pair and triple payouts,
    // and the QLabel default left alignment for the 単勝式 and 複勝式 ones.
    label->setAlignment(isVoid ? Qt::AlignLeft | Qt::AlignVCenter
                               : Qt::Alignment(label->property(kPayoutAlignment).toInt()));
}

const char* const kPanelStyle = "background: white; border: 1px solid #7a7a7a;";
const char* const kHeadStyle = "background: #0b2d5e; color: white; padding-left: 2px;";
const char* const kBarStyle = "background: rgb(255, 0, 0); border: none;";

// Places `w` at a rectangle given in twips of the window `window`.
void Place(QWidget* window, QWidget* w, double left, double top, double width, double height) {
    // The rectangle is relative to the widget's parent, so children of `Picture1_4` are given in
    // twips from that frame's corner, not from the window's.
    w->setGeometry(TwipsRect(left, top, width, height, window));
}

QLabel* MakeLabel(QWidget* window, QWidget* parent, const QString& name, const QString& text, double left, double top,
                  double width, double height = 255) {
    auto* l = new QLabel(text, parent);
    // Labels made without a name are fixed captions; only named ones can be found by object name.
    if (!name.isEmpty()) l->setObjectName(name);
    Place(window, l, left, top, width, height);
    return l;
}

// A boat-number plate, hidden until a result gives it a boat.
QLabel* MakePlate(QWidget* window, QWidget* parent, const QString& name, double left, double top) {
    // The plate starts with no text and no pixmap; `Draw` gives it the picture of its boat.
    QLabel* l = MakeLabel(window, parent, name, QString(), left, top, kPlateWidth, kPlateHeight);
    l->hide();
    return l;
}

// The red bar between the plates of a combination, hidden until shown.
QFrame* MakeBar(QWidget* window, const QString& name, double left, double top) {
    auto* f = new QFrame(window);
    f->setObjectName(name);
    f->setStyleSheet(QString::fromLatin1(kBarStyle));
    // The bar is 60 twips high and centred on the plate's middle: top + 127.5 − 30 puts it from
    // top + 97.5 to top + 157.5.
    Place(window, f, left, top + kPlateHeight / 2 - 30, 180, 60);
    f->hide();
    return f;
}

QLabel* MakeHeading(QWidget* window, const QString& text, double left, double top, double width) {
    // Headings are always children of the window itself, so their twips are window coordinates.
    QLabel* l = MakeLabel(window, window, QString(), text, left, top, width, 270);
    l->setStyleSheet(QString::fromLatin1(kHeadStyle));
    return l;
}

// A payout label knows two places: its own column, and the combination column of its row, where a
// void bet type's "不成立" stands instead.
QLabel* WithVoidPlace(QWidget* window, QLabel* payout, double comboLeft, double top, double comboWidth) {
    // This snapshots the geometry the label has now, so it must run after `MakeLabel` has placed
    // it.
    payout->setProperty(kPayoutPlace, payout->geometry());
    // The void place spans the plates and the payout. For 単勝式 at `firstLeft` 1240 that is 2940
    // wide, the 540 plate offset plus the payout's 2400.
    payout->setProperty(kVoidPlace, TwipsRect(comboLeft, top, comboWidth, 255, window));
    payout->setProperty(kPayoutAlignment, static_cast<int>(payout->alignment()));
    return payout;
}

}  // namespace

// The result is read before `QDialog` exists; `parent` is passed so reading has a window to relate
// to.
Form7::Form7(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : Form7(ReadRaceResult(store, platform, parent), parent) {}

Form7::Form7(const RaceResult& result, QWidget* parent)
    : QDialog(parent, FixedDialogFlags()),
      result_(result) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QString::fromUtf16(kResultWindowTitle));
    setModal(true);
    // `ShowRaceResultWindow` keeps the window on its stack, so closing must only hide it and never
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(TwipsSize(kWindowWidth, kWindowHeight, this));
    // `Draw` dereferences the members that `Build` creates, so this order is required.
    Build();
    Draw();
}

void Form7::Build() {
    BuildVenueAndRace();
    BuildFinishingOrder();
    BuildStartPicture();
    const double payoutsEnd = BuildPayouts();
    // With the rows above, the note starts at 6600 + 120 = 6720 and spans the window less 120
    // twips on each side.
    QLabel* note = MakeLabel(this, this, QString(), QString::fromUtf16(kResultsNote), 120, payoutsEnd + 120, kWindowWidth - 240);
    note->setAlignment(Qt::AlignCenter);
}

void Form7::BuildVenueAndRace() {
    Jyo = MakeLabel(this, this, QStringLiteral("Jyo"), QString(), 120, 160, 900, 300);
    MakeLabel(this, this, QString(), QStringLiteral("競艇場"), 1020, 160, 800, 300);
    Race = MakeLabel(this, this, QStringLiteral("Race"), QString(), 1860, 160, 900, 300);
    for (QLabel* l : {Jyo, Race}) {
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 1.3);
        f.setBold(true);
        l->setFont(f);
    }
    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // The button's right edge sits at 7800 + 1320 = 9120, which leaves a 120 margin inside the
    // 9240 width.
    Place(this, Command1, kWindowWidth - 1440, 120, 1320, 375);
    connect(Command1, &QPushButton::clicked, this, &Form7::Command1_Click);
}

void Form7::BuildFinishingOrder() {
    double x = kTableLeft;
    // Each `x +=` in an argument moves the next heading to the right by the width before it,
    // giving lefts of 120, 540, 1140 and 2840.
    MakeHeading(this, QStringLiteral("着"), x, kTableTop, kGoalWidth);
    MakeHeading(this, QStringLiteral("枠"), x += kGoalWidth, kTableTop, kChakuWidth);
    MakeHeading(this, QStringLiteral("選手名"), x += kChakuWidth, kTableTop, kNameWidth);
    MakeHeading(this, QStringLiteral("ﾚｰｽﾀｲﾑ"), x += kNameWidth, kTableTop, kTimeWidth);
    for (int i = 0; i < 6; ++i) {
        // Row 0 starts at 640 + 300 + 40 = 980; row 5 at 980 + 5·330 = 2630.
        const double top = kTableTop + kHeadHeight + kRowHeight * i + 40;
        x = kTableLeft;
        GOAL[i] = MakeLabel(this, this, QStringLiteral("GOAL_%1").arg(i), QString(), x + 60, top, kGoalWidth - 60);
        CHAKU[i] = MakePlate(this, this, QStringLiteral("CHAKU_%1").arg(i), x += kGoalWidth, top);
        N_Name[i] = MakeLabel(this, this, QStringLiteral("N_Name_%1").arg(i), QString(), x += kChakuWidth, top, kNameWidth);
        // Only the first three places get a race time label; `x` is reset for each row, so
        // skipping the step here does not shift later rows.
        if (i < 3) N_No[i] = MakeLabel(this, this, QStringLiteral("N_No_%1").arg(i), QString(), x += kNameWidth, top, kTimeWidth);
    }
}

// The start picture: the course rows, the start line, the boats and their timings.
void Form7::BuildStartPicture() {
    Picture1_4 = new QFrame(this);
    Picture1_4->setObjectName(QStringLiteral("Picture1_4"));
    // The selector limits the border and background to the frame itself, so its child labels do
    // not each draw a box.
    Picture1_4->setStyleSheet(QStringLiteral("QFrame#Picture1_4 { %1 }").arg(QString::fromLatin1(kPanelStyle)));
    Place(this, Picture1_4, kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);
    QLabel* title = MakeLabel(this, Picture1_4, QString(), QStringLiteral("スリットＣＧ"), 0, 0, kPictureWidth, 300);
    title->setStyleSheet(QString::fromLatin1(kHeadStyle));
    // Faint guides for the six course rows.
    for (int k = 1; k <= 6; ++k) {
        auto* guide = new QFrame(Picture1_4);
        guide->setStyleSheet(QStringLiteral("background: #e4edf7; border: none;"));
        // Each guide is 16 twips high and centred on the middle of a course row's boat.
        Place(this, guide, 0, CourseRowTop(k) + kStartBoatHeight / 2 - 8, kPictureWidth, 16);
    }
    Line1_2 = new QFrame(Picture1_4);
    Line1_2->setObjectName(QStringLiteral("Line1_2"));
    Line1_2->setStyleSheet(QStringLiteral("background: black; border: none;"));
    Place(this, Line1_2, kStartLineLeft, 360, 20, kPictureHeight - 400);
    for (int b = 0; b < 6; ++b) {
        Fune2[b] = MakeLabel(this, Picture1_4, QStringLiteral("Fune2_%1").arg(b), QString(), 0, 0, kStartBoatWidth, kStartBoatHeight);
        // Each boat's pixmap is set once here; `Draw` only moves and shows it.
        Fune2[b]->setPixmap(BoatPlate(b + 1, TwipsSize(kStartBoatWidth, kStartBoatHeight, this)));
        Fune2[b]->hide();
    }
    // The timing labels stand over a late boat, so they are made after the boats.
    for (int k = 0; k < 6; ++k) {
        Comment[k] = MakeLabel(this, Picture1_4, QStringLiteral("Comment_%1").arg(k), QString(), 30, CourseRowTop(k + 1), 700);
        Comment[k]->hide();
    }
    R_Msg = MakeLabel(this, Picture1_4, QStringLiteral("R_Msg"), QString(), kStartLineLeft + 120, 0, 1800);
    R_Msg->setStyleSheet(QStringLiteral("color: #0b2d5e; font-weight: bold;"));
    // `Draw` sets its text and top; its horizontal place stays at 120 past the start line.
    R_Msg->hide();
}

// One row per bet type, then the winning technique and the refunded boats; returns the top of the
// place below the last row.
double Form7::BuildPayouts() {
    // Column lefts: `firstLeft` = 120 + 1000 + 120 = 1240, `secondLeft` = 5200.
    const double captionLeft = 120, firstLeft = captionLeft + kCaptionWidth + 120, secondLeft = firstLeft + 3960;
    double y = kPayTop;
    QLabel* rowHeading = nullptr;
    // Records the row's heading in `rowHeading`, returns the row's top and moves `y` one row down.
    auto row = [&](const QString& caption) {
        rowHeading = MakeHeading(this, caption, captionLeft, y, kCaptionWidth);
        const double top = y;
        y += kPayRow;
        return top;
    };
    double top = row(QStringLiteral("単勝式"));
    T_Win1 = MakePlate(this, this, QStringLiteral("T_Win1"), firstLeft, top);
    R_Tan1 = WithVoidPlace(this, MakeLabel(this, this, QStringLiteral("R_Tan1"), QString(), firstLeft + 540, top, 2400), firstLeft, top, 2940);
    T_Win2 = MakePlate(this, this, QStringLiteral("T_Win2"), secondLeft, top);
    R_Tan2 = WithVoidPlace(this, MakeLabel(this, this, QStringLiteral("R_Tan2"), QString(), secondLeft + 540, top, 1500), secondLeft, top, 2040);

    top = row(QStringLiteral("複勝式"));
    for (int i = 0; i < 3; ++i) {
        // The three 複勝式 columns start at 1240, 3620 and 6000.
        const double left = firstLeft + 2380 * i;
        F_Win[i] = MakePlate(this, this, QStringLiteral("F_Win%1").arg(i + 1), left, top);
        R_Fuku[i] = WithVoidPlace(this, MakeLabel(this, this, QStringLiteral("R_Fuku%1").arg(i + 1), QString(), left + 540, top, 1800), left,
                             top, 2340);
    }

    auto pair = [&](double left, double top, const QString& a, const QString& yaName, const QString& b,
                    const QString& pay, const QString& ninki, QLabel*& first, QFrame*& ya, QLabel*& second,
                    QLabel*& payout, QLabel*& popularity) {
        first = MakePlate(this, this, a, left, top);
        ya = MakeBar(this, yaName, left + kPlateWidth + 30, top);
        // Plate from left to +420, bar from +450 to +630, second plate from +660.
        second = MakePlate(this, this, b, left + kPlateWidth + 240, top);
        // Payouts end at one right edge and the popularity starts at one column in every row.
        payout = WithVoidPlace(this, MakeLabel(this, this, pay, QString(), left + 1200, top, kPayoutEnd - 1200), left, top, kPayoutEnd);
        payout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // `WithVoidPlace` saved the alignment before it became right-aligned, so it is saved
        // again; without this a payout would fall back to left alignment.
        payout->setProperty(kPayoutAlignment, static_cast<int>(payout->alignment()));
        popularity = MakeLabel(this, this, ninki, QString(), left + kPopularityLeft, top, 1000);
    };
    top = row(QStringLiteral("連勝複式"));
    pair(firstLeft, top, QStringLiteral("Win1"), QStringLiteral("Ya"), QStringLiteral("Win2"), QStringLiteral("R_Rfuku1"),
         QStringLiteral("R_Rfninki1"), Win1, Ya, Win2, R_Rfuku1, R_Rfninki1);
    pair(secondLeft, top, QStringLiteral("Win3"), QStringLiteral("Ya1"), QStringLiteral("Win4"), QStringLiteral("R_Rfuku2"),
         QStringLiteral("R_Rfninki2"), Win3, Ya1, Win4, R_Rfuku2, R_Rfninki2);
    top = row(QStringLiteral("連勝単式"));
    pair(firstLeft, top, QStringLiteral("Win5"), QStringLiteral("Ya2"), QStringLiteral("Win6"), QStringLiteral("R_Rtan1"),
         QStringLiteral("R_Rtninki1"), Win5, Ya2, Win6, R_Rtan1, R_Rtninki1);
    pair(secondLeft, top, QStringLiteral("Win7"), QStringLiteral("Ya3"), QStringLiteral("Win8"), QStringLiteral("R_Rtan2"),
         QStringLiteral("R_Rtninki2"), Win7, Ya3, Win8, R_Rtan2, R_Rtninki2);
    auto triple = [&](double left, double top, const QString& name, TripleRowWidgets& w) {
        for (int i = 0; i < 3; ++i) {
            // Boats stand at +0, +660 and +1320, with a bar after each of the first two.
            w.Boats[i] = MakePlate(this, this, QStringLiteral("%1_Boat%2").arg(name).arg(i), left + 660 * i, top);
            if (i < 2) w.Bars[i] = MakeBar(this, QStringLiteral("%1_Ya%2").arg(name).arg(i), left + 660 * i + kPlateWidth + 30, top);
        }
        w.Payout = WithVoidPlace(this, MakeLabel(this, this, name, QString(), left + 1860, top, kPayoutEnd - 1860), left, top, kPayoutEnd);
        w.Payout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w.Payout->setProperty(kPayoutAlignment, static_cast<int>(w.Payout->alignment()));
        w.Popularity = MakeLabel(this, this, name + QStringLiteral("_ninki"), QString(), left + kPopularityLeft, top, 1000);
    };
    top = row(QStringLiteral("３連単"));
    // Captured at once, before the next `row` call overwrites it, so `Draw` can hide the heading
    // when a race has no triple rows.
    TrifectaHeading = rowHeading;
    triple(firstLeft, top, QStringLiteral("R_3Rtan1"), R_3Rtan[0]);
    triple(secondLeft, top, QStringLiteral("R_3Rtan2"), R_3Rtan[1]);
    top = row(QStringLiteral("３連複"));
    TrioHeading = rowHeading;
    triple(firstLeft, top, QStringLiteral("R_3Rfuku1"), R_3Rfuku[0]);
    triple(secondLeft, top, QStringLiteral("R_3Rfuku2"), R_3Rfuku[1]);
    top = row(QStringLiteral("決まり手"));
    Kimarite = MakeLabel(this, this, QStringLiteral("Kimarite"), QString(), firstLeft, top, 2400);
    top = row(QStringLiteral("返還"));
    for (int b = 0; b < 6; ++b) Henkan[b] = MakePlate(this, this, QStringLiteral("Henkan_%1").arg(b), firstLeft + 540 * b, top);
    return y;
}

void Form7::Draw() {
    const RaceResult& r = result_;
    const QSize plateSize = TwipsSize(kPlateWidth, kPlateHeight, this);
    // The pixmap is set even for a hidden plate; only `Visible` decides whether it shows.
    auto showBoat = [&](QLabel* l, const BoatImage& image) {
        l->setPixmap(BoatPlate(image.Boat, plateSize));
        l->setVisible(image.Visible);
    };

    Jyo->setText(Q(r.Jyo));
    Race->setText(Q(r.Race));

    for (int i = 0; i < 6; ++i) {
        const FinishRow& row = r.Rows[i];
        GOAL[i]->setText(Q(row.Goal));
        N_Name[i]->setText(Q(row.Name));
        GOAL[i]->setVisible(row.Visible);
        N_Name[i]->setVisible(row.Visible);
        showBoat(CHAKU[i], row.Chaku);
        if (i < 3) {
            N_No[i]->setText(Q(row.RaceTime));
            N_No[i]->setVisible(row.Visible);
        }
    }

    for (int b = 0; b < 6; ++b) {
        const StartBoat& boat = r.Fune2[b];
        // A hidden boat keeps its old geometry. The rectangle is in twips of the picture frame,
        // since the boat is that frame's child.
        if (boat.Visible)
            Fune2[b]->setGeometry(TwipsRect(boat.Left, boat.Top, kStartBoatWidth, kStartBoatHeight, this));
        Fune2[b]->setVisible(boat.Visible);
    }
    for (int k = 0; k < 6; ++k) {
        const TimingLabel& timing = r.Comment[k];
        Comment[k]->setText(Q(timing.Caption));
        Comment[k]->setStyleSheet(timing.Red ? QStringLiteral("color: rgb(255, 0, 0);") : QStringLiteral("color: black;"));
        Comment[k]->setVisible(timing.Visible);
    }
    R_Msg->setText(Q(r.Kimarite));
    // Only the top follows the result; the left stays where `BuildStartPicture` put it.
    R_Msg->move(R_Msg->x(), TwipsToPixels(r.R_MsgTop, this));
    R_Msg->setVisible(r.R_MsgVisible);
    // Raised so it stands over the boats and timing labels, which were created later and would
    // otherwise cover it.
    R_Msg->raise();

    showBoat(T_Win1, r.T_Win1);
    showBoat(T_Win2, r.T_Win2);
    ShowPayout(R_Tan1, r.R_Tan1);
    ShowPayout(R_Tan2, r.R_Tan2);
    for (int i = 0; i < 3; ++i) {
        showBoat(F_Win[i], r.F_Win[i]);
        ShowPayout(R_Fuku[i], r.R_Fuku[i]);
    }
    showBoat(Win1, r.Win1);
    showBoat(Win2, r.Win2);
    showBoat(Win3, r.Win3);
    showBoat(Win4, r.Win4);
    showBoat(Win5, r.Win5);
    showBoat(Win6, r.Win6);
    showBoat(Win7, r.Win7);
    showBoat(Win8, r.Win8);
    // The bars have their own flags, separate from the visibility of the plates on either side.
    Ya->setVisible(r.Ya);
    Ya1->setVisible(r.Ya1);
    Ya2->setVisible(r.Ya2);
    Ya3->setVisible(r.Ya3);
    ShowPayout(R_Rfuku1, r.R_Rfuku1);
    R_Rfninki1->setText(Q(r.R_Rfninki1));
    ShowPayout(R_Rfuku2, r.R_Rfuku2);
    R_Rfninki2->setText(Q(r.R_Rfninki2));
    ShowPayout(R_Rtan1, r.R_Rtan1);
    R_Rtninki1->setText(Q(r.R_Rtninki1));
    ShowPayout(R_Rtan2, r.R_Rtan2);
    R_Rtninki2->setText(Q(r.R_Rtninki2));
    TrifectaHeading->setVisible(r.TripleRows);
    TrioHeading->setVisible(r.TripleRows);
    for (int i = 0; i < 2; ++i) {
        // Each pass walks the trifecta then the trio, pairing the widgets with their row in the
        // result.
        for (const auto& [widgets, row] : {std::pair{&R_3Rtan[i], &r.R_3Rtan[i]}, {&R_3Rfuku[i], &r.R_3Rfuku[i]}}) {
            for (int b = 0; b < 3; ++b) showBoat(widgets->Boats[b], row->Boats[b]);
            // Both bars of a combination share one flag.
            for (QFrame* f : widgets->Bars) f->setVisible(row->Bars);
            ShowPayout(widgets->Payout, row->Payout);
            widgets->Popularity->setText(Q(row->Popularity));
        }
    }
    Kimarite->setText(Q(r.Kimarite));
    // Refund plates always show boat b+1; the result only decides whether each one is visible.
    for (int b = 0; b < 6; ++b) showBoat(Henkan[b], {b + 1, r.Henkan[b]});
}

// `close` only hides the dialog (delete on close is off), which ends `exec` in
// `ShowRaceResultWindow`.
void Form7::Command1_Click() { close(); }

RaceResult ShowRaceResultWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent) {
    // The guarded pointer goes null once the stack window is destroyed, so it is only set while a
    // window is open.
    static QPointer<Form7> open;
    // A second call while `exec` is still running refuses to open another window and returns what
    // the open one shows.
    if (open && open->isVisible()) {
        platform.ShowMessage(parent, kResultWindowShownMessage, MsgIcon::Error);
        return open->Result();
    }
    Form7 window(store, platform, parent);
    open = &window;
    const RaceResult result = window.Result();
    if (result.ResultsMissing) {
        // The main window's result frame is hidden only when `parent` is a `Form1` that has one.
        if (auto* main = qobject_cast<Form1*>(parent); main && main->ResultFrame) main->ResultFrame->hide();
    }
    // The failure box comes before `exec`, so it appears before the window, which then shows what
    // was read.
    if (result.Failure) platform.ShowMessage(parent, *result.Failure, MsgIcon::Error);
    window.exec();
    // A copy is returned because `window` is destroyed when this function returns.
    return result;
}

}  // namespace ap
