// Tab "舟券予想": the rows of the forecast table and the picks panel "本命舟券予想" with the picked
// boats, the exacta arrows and the verdict pictures.
#include <QGridLayout>
#include <QLabel>

#include "forecast/forecast.h"
#include "ui/forecast_view.h"
#include "ui/forecast_view_parts.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/twips.h"

namespace ap {

using namespace fview;

namespace {

// Grid rows are at least 420 twips tall, converted once to pixels of the table; the 320-twip
// plates fit inside them.
constexpr double kTableRowHeight = 420;
constexpr double kTablePlateSide = 320;

// The picks panel, in twips of its drawing area. The quinella block: the favourite tall at the left,
// its two partners stacked to its right. Below it, one row per exacta pick.
constexpr double kPicksWidth = 5040;
// Design height of the picks area; the last exacta row ends at 1980 + 2 × 500 + 480 = 3460, 20
// twips above its bottom.
constexpr double kPicksHeight = 3480;
constexpr double kMargin = 240;
constexpr double kWin1Side = 1200;
constexpr double kPartnerSide = 570;
constexpr double kPartnerLeft = 2040;
constexpr double kQuinellaTop = 420;
constexpr double kExactaHeadTop = 1680;
constexpr double kExactaTop = 1980;
constexpr double kExactaPitch = 500;
constexpr double kExactaSide = 480;
constexpr double kArrowWidth = 600;
constexpr double kArrowHeight = 300;
constexpr double kVerdictLeft = 2880;
constexpr double kVerdictTop = 60;
constexpr double kVerdictWidth = 2040;

// Geometry of Win1 … Win9 (element n-1): left, top, side.
struct Box {
    double left, top, side;
};
// Win2 and Win3 are stacked so Win3's bottom, 1050 + 570, meets Win1's at 1620. The exacta rows
// pair Win4/Win5, Win6/Win7 and Win8/Win9; each right box starts at 240 + 480 + 60 + 600 + 60 =
// 1440, room for an arrow with 60-twip gaps.
constexpr Box kWinBox[9] = {
    {kMargin, kQuinellaTop, kWin1Side},
    {kPartnerLeft, kQuinellaTop, kPartnerSide},
    {kPartnerLeft, kQuinellaTop + kWin1Side - kPartnerSide, kPartnerSide},
    {kMargin, kExactaTop, kExactaSide},
    {kMargin + kExactaSide + 60 + kArrowWidth + 60, kExactaTop, kExactaSide},
    {kMargin, kExactaTop + kExactaPitch, kExactaSide},
    {kMargin + kExactaSide + 60 + kArrowWidth + 60, kExactaTop + kExactaPitch, kExactaSide},
    {kMargin, kExactaTop + 2 * kExactaPitch, kExactaSide},
    {kMargin + kExactaSide + 60 + kArrowWidth + 60, kExactaTop + 2 * kExactaPitch, kExactaSide},
};

// The marks in their colours, selected by each cell's "mark"; any other in black.
QString MarkStyles() {
    // The empty key must lead: every rule carries two attribute selectors and weighs the same, so
    // each named mark's later rule overrides the black one; only cells given a "mark" property
    // match.
    const std::pair<const char*, const char*> colours[] = {{"", "#000000"},    {"◎", "#c00000"}, {"○", "#1040b0"},
                                                           {"▲", "#207020"}, {"△", "#7a5a00"}, {"×", "#555555"}};
    QString style;
    for (const auto& [mark, colour] : colours) {
        const QString selector = *mark ? QStringLiteral("QLabel[cell=\"data\"][mark=\"%1\"]").arg(QString::fromUtf8(mark))
                                       : QStringLiteral("QLabel[cell=\"data\"][mark]");
        style += QStringLiteral("%1 { color: %2; font-weight: bold; }").arg(selector, QLatin1String(colour));
    }
    return style;
}

// Every table cell gets the "cell" = "data" property once here, the half of each MarkStyles
// selector that ShowTable does not set.
QLabel* TableCell(QWidget* table, const QString& name, Qt::Alignment alignment) {
    QLabel* cell = MakeLabel(table, name, alignment);
    cell->setProperty("cell", "data");
    cell->setMargin(2);
    QFont font = cell->font();
    font.setPointSizeF(11);
    cell->setFont(font);
    return cell;
}

// An empty resource leaves the picture blank, which is how the Win boxes start.
QLabel* PicksPicture(QWidget* area, const QString& name, const QString& resource, double left, double top,
                     double width, double height) {
    QLabel* picture = MakeLabel(area, name);
    Place(picture, left, top, width, height);
    SetPicture(picture, resource);
    return picture;
}

}  // namespace

void ForecastView::BuildPicksTab(Form1& w) {
    QWidget* table = w.ForecastTable;
    table->setStyleSheet(MarkStyles());
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int b = 1; b <= 6; ++b) {
        const int i = b - 1;
        const QString n = QString::number(i);
        Waku[i] = TableCell(table, QStringLiteral("Waku_") + n, Qt::AlignCenter);
        // The plate is drawn once, at a pixel size fixed from 320 twips; neither ShowTable nor
        // ClearPicksTab touches Waku again.
        Waku[i]->setPixmap(BoatPlate(b, TwipsSize(kTablePlateSide, kTablePlateSide, table)));
        Ninki[i] = TableCell(table, QStringLiteral("Ninki_") + n, Qt::AlignCenter);
        QFont markFont = Ninki[i]->font();
        markFont.setPointSizeF(13);
        Ninki[i]->setFont(markFont);
        Y_Name[i] = TableCell(table, QStringLiteral("Y_Name_") + n, Qt::AlignLeft | Qt::AlignVCenter);
        QFont nameFont = Y_Name[i]->font();
        nameFont.setBold(true);
        Y_Name[i]->setFont(nameFont);
        Pow[i] = TableCell(table, QStringLiteral("Pow_") + n, right);
        Mt[i] = TableCell(table, QStringLiteral("Mt_") + n, right);
        St[i] = TableCell(table, QStringLiteral("St_") + n, right);
        Total[i] = TableCell(table, QStringLiteral("Total_") + n, right);
        Total[i]->setFont(nameFont);
        QLabel* row[7] = {Waku[i], Ninki[i], Y_Name[i], Pow[i], Mt[i], St[i], Total[i]};
        // Boat b fills grid row b, columns 0 to 6 in the order of `row`; row 0 is not filled here.
        for (int c = 0; c < 7; ++c) w.ForecastGrid->addWidget(row[c], b, c);
        w.ForecastGrid->setRowMinimumHeight(b, TwipsToPixels(kTableRowHeight, table));
    }

    // Anchored top-left, so extra room goes right and below; the verdict pictures follow the right
    // edge through PlaceTopRight.
    PicksArea = MakeArea(w.PicksPanel, "PicksArea", kPicksWidth, kPicksHeight, Qt::AlignTop | Qt::AlignLeft);
    auto heading = [this](const QString& name, const QString& text, double top) {
        QLabel* label = MakeLabel(PicksArea, name, Qt::AlignLeft | Qt::AlignVCenter);
        label->setText(text);
        label->setStyleSheet(QStringLiteral("QLabel { color: #23467f; font-weight: bold; }"));
        Place(label, kMargin, top, kPartnerLeft + kPartnerSide - kMargin, 300);
        return label;
    };
    // Placed at 60, just above the boxes at 420; unlike the exacta heading it is not kept and
    // stays shown.
    heading(QStringLiteral("QuinellaHeading"), QStringLiteral("連複"), kQuinellaTop - 360);
    exactaHeading_ = heading(QStringLiteral("ExactaHeading"), QStringLiteral("連単"), kExactaHeadTop);

    for (int n = 0; n < 9; ++n) {
        const Box& box = kWinBox[n];
        Win[n] = PicksPicture(PicksArea, QStringLiteral("Win%1").arg(n + 1), QString(), box.left, box.top, box.side,
                              box.side);
    }
    // The favourite pairs with each partner either way round.
    for (int k = 0; k < 2; ++k) {
        const Box& partner = kWinBox[1 + k];
        const double middle = partner.top + partner.side / 2;
        // Each double arrow fills the gap from 60 past Win1's right edge, 1500, to the partner's
        // left edge at 2040, centred on that partner: Win2's middle is 420 + 285 = 705, so its
        // arrow's top is 555.
        quinellaArrows_[k] = PicksPicture(PicksArea, QStringLiteral("QuinellaArrow_%1").arg(k), QStringLiteral(":/arrow_both.svg"),
                     kMargin + kWin1Side + 60, middle - kArrowHeight / 2, kArrowWidth - 60, kArrowHeight);
    }
    for (int k = 0; k < 3; ++k) {
        const Box& first = kWinBox[3 + 2 * k];
        // Osae k sits between exacta boxes 3+2k and 4+2k, 60 twips after the left box and 90 twips
        // below its top, centred on its height.
        Osae[k] = PicksPicture(PicksArea, QStringLiteral("Osae_%1").arg(k), QStringLiteral(":/arrow.svg"),
                               first.left + first.side + 60, first.top + (first.side - kArrowHeight) / 2, kArrowWidth,
                               kArrowHeight);
    }

    // The verdict stands in the top right corner of the panel, however wide the panel grows.
    auto verdict = [this](const char* name, const char* resource, double top, double height) {
        QLabel* picture = PicksPicture(PicksArea, QLatin1String(name), QLatin1String(resource), kVerdictLeft, top,
                                       kVerdictWidth, height);
        // This second placement anchors the picture to the top-right corner and is the one that
        // holds; the first, from PicksPicture, is overwritten.
        PlaceTopRight(picture, kVerdictLeft, top, kVerdictWidth, height);
        return picture;
    };
    // Only Msg_B 2, 3 and 5 are made, and ShowPicks and ClearPicksTab touch only those; they and
    // Tokuhou share one box, so the flags decide which shows.
    Msg_B[2] = verdict("Msg_B_2", ":/verdict_jiku.svg", kVerdictTop, 900);
    Msg_B[3] = verdict("Msg_B_3", ":/verdict_tomoe.svg", kVerdictTop, 900);
    Msg_B[5] = verdict("Msg_B_5", ":/verdict_ikki.svg", kVerdictTop, 900);
    Tokuhou = verdict("Tokuhou", ":/verdict_tokuhou.svg", kVerdictTop, 900);
    Jisin = verdict("Jisin", ":/verdict_jisin.svg", kVerdictTop + 960, 600);
}

void ForecastView::ShowTable(const Forecast& f) {
    const ScoreTable& s = f.Scores;
    for (int i = 0; i < 6; ++i) {
        const QString mark = Q(s.Ninki[i]);
        Ninki[i]->setText(mark);
        // The mark property selects the mark's colour from MarkStyles; an unlisted mark is black.
        SetStyleClass(Ninki[i], "mark", mark);
        Y_Name[i]->setText(Q(s.Y_Name[i]));
        Pow[i]->setText(Q(s.Pow[i]));
        Mt[i]->setText(Q(s.Mt[i]));
        // The score of a racer without a record (or without a start) counts as computed; only its
        // start is not his.
        St[i]->setText(StartMark(f.Racers[i], Q(s.St[i])));
        // The same tooltip goes on the name so the reason is found from either cell; an empty tip
        // clears one left by an earlier race.
        const QString tip = StartTip(f.Racers[i]);
        St[i]->setToolTip(tip);
        Y_Name[i]->setToolTip(tip);
        Total[i]->setText(Q(s.Total[i]));
    }
}

void ForecastView::ShowPicks(const Forecast& f) {
    const BetPicks& picks = f.Picks;
    for (int n = 0; n < 9; ++n) {
        // An empty resource name clears the picture; the tooltip names only a positive boat
        // number.
        SetPicture(Win[n], BlogoResource(picks.Win[n]));
        Win[n]->setToolTip(picks.Win[n] > 0 ? QStringLiteral("%1号艇").arg(picks.Win[n]) : QString());
        Win[n]->setVisible(picks.WinVisible[n]);
    }
    for (int k = 0; k < 3; ++k) Osae[k]->setVisible(picks.OsaeVisible[k]);
    // The exacta heading shows while any exacta arrow does, so it goes with the last exacta row.
    exactaHeading_->setVisible(picks.OsaeVisible[0] || picks.OsaeVisible[1] || picks.OsaeVisible[2]);
    for (int e : {2, 3, 5}) Msg_B[e]->setVisible(picks.Msg_BVisible[e]);
    Tokuhou->setVisible(picks.TokuhouVisible);
    Jisin->setVisible(picks.JisinVisible);
    // The quinella arrows show with every drawn race and are hidden only by ClearPicksTab.
    for (QLabel* arrow : quinellaArrows_) arrow->show();
}

void ForecastView::ClearPicksTab() {
    for (int i = 0; i < 6; ++i) {
        // Waku keeps its plate; the other six cells and the two tooltips are emptied.
        for (QLabel* cell : {Ninki[i], Y_Name[i], Pow[i], Mt[i], St[i], Total[i]}) cell->clear();
        St[i]->setToolTip(QString());
        Y_Name[i]->setToolTip(QString());
    }
    for (QLabel* picture : Win) {
        SetPicture(picture, QString());
        picture->hide();
    }
    for (QLabel* arrow : Osae) arrow->hide();
    exactaHeading_->hide();
    for (int e : {2, 3, 5}) Msg_B[e]->hide();
    Tokuhou->hide();
    Jisin->hide();
    for (QLabel* arrow : quinellaArrows_) arrow->hide();
}

}  // namespace ap
