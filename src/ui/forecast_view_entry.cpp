// Tab "進入予想": the formation with its inner and outer groups, the start picture and the
// development picture with the tactic of every course.
#include <QLabel>

#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "ui/forecast_view.h"
#include "ui/forecast_view_parts.h"
#include "ui/main_window.h"
#include "ui/twips.h"

namespace ap {

using namespace fview;

namespace {

// Design widths of the three water areas in twips; each area is RowTop(7) tall and its lanes span
// this full width.
constexpr double kFormationWidth = 2520;
constexpr double kStartWidth = 2880;
constexpr double kDevelopmentWidth = 3600;
// A boat's top edge is its row's top; the lanes are centred on the pictures.
constexpr double kLaneShift = (kRowPitch - kBoatIconHeight) / 2;

// The two vertical lines of the start picture; a better start places a boat nearer the right one.
constexpr double kStartPictureLeftLine = 480;
// The right start line, drawn red; the left one at 480 is drawn grey, so the two lines stand 2160
// twips apart.
constexpr double kStartPictureLine = 2640;

constexpr double kLineWidth = 30;
// The tactic column of the development picture: 2760 + 720 ends at 3480, 120 twips inside its
// 3600-twip area.
constexpr double kCommentLeft = 2760;
constexpr double kCommentWidth = 720;

// Builds a water-tinted drawing area of `width` by RowTop(7) twips, with one lane and one course
// number per row; they are made first, so later children of the area are drawn over them.
QWidget* WaterArea(QWidget* body, const char* name, double width) {
    QWidget* area = MakeArea(body, name, width, RowTop(7));
    // A plain widget draws no style-sheet background without this attribute, so the tint and
    // border would not show.
    area->setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the border and tint on the area itself; a bare QWidget rule
    // would also reach every child label.
    area->setStyleSheet(QStringLiteral("QWidget#%1 { background: #e6f1fa; border: 1px solid #b7cde0; }")
                            .arg(QLatin1String(name)));
    // Faint lanes, one per course row, so the eye follows a boat across.
    for (int p = 1; p <= 6; ++p) {
        auto* lane = new QWidget(area);
        lane->setAttribute(Qt::WA_StyledBackground, true);
        // Odd rows take the darker tint, striping courses 1, 3 and 5.
        lane->setStyleSheet(QStringLiteral("background: %1;").arg(p % 2 ? QStringLiteral("#d9e9f6")
                                                                           : QStringLiteral("#e6f1fa")));
        // The lane starts kLaneShift above the row top and is one pitch tall, so a boat picture
        // placed at RowTop(p) sits in its middle; at a pitch of 360 that leaves 30 twips above and
        // below.
        Place(lane, 0, RowTop(p) - kLaneShift, width, kRowPitch);
        QLabel* number = MakeLabel(area, QStringLiteral("%1Course_%2").arg(QLatin1String(name)).arg(p));
        number->setText(QString::number(p));
        number->setStyleSheet(QStringLiteral("color: #5f7590;"));
        Place(number, 60, RowTop(p) - kLaneShift, 240, kRowPitch);
    }
    return area;
}

// A bold blue caption in the heading row, shifted like the lanes; callers that toggle a caption
// keep the returned label.
QLabel* Heading(QWidget* area, const QString& name, const QString& text, double left, double width,
                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    QLabel* label = MakeLabel(area, name, alignment);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: #23467f; font-weight: bold;"));
    Place(label, left, RowTop(0) - kLaneShift, width, kRowPitch);
    return label;
}

// A thin bar from the top of the first lane, six rows tall and centred on `left`; it is kept
// nowhere and stays shown.
void VerticalLine(QWidget* area, const QString& name, double left, const QString& colour) {
    auto* line = new QWidget(area);
    line->setObjectName(name);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colour));
    Place(line, left - kLineWidth / 2, RowTop(1) - kLaneShift, kLineWidth, RowTop(7) - RowTop(1));
}

// The tactics in their colours, selected by each comment's "tactic"; any other tactic in grey.
QString TacticStyles() {
    // The empty key must come first: its `QLabel[tactic]` rule weighs the same as each named rule,
    // so a later named rule wins for its tactic and grey is left only for an unlisted one.
    const std::pair<const char*, const char*> colours[] = {
        {"", "#6b6b6b"}, {"逃げ", "#c62828"}, {"差し", "#1f5fbf"}, {"自在", "#2e7d32"}, {"捲り", "#d9730d"}};
    QString style;
    for (const auto& [tactic, colour] : colours) {
        const QString selector = *tactic ? QStringLiteral("QLabel[tactic=\"%1\"]").arg(QString::fromUtf8(tactic))
                                         : QStringLiteral("QLabel[tactic]");
        style += QStringLiteral("%1 { background: %2; color: #ffffff; font-weight: bold; border-radius: 3px; }")
                     .arg(selector, QLatin1String(colour));
    }
    return style;
}

std::array<QLabel*, 6> BoatIcons(QWidget* area, const char* name) {
    std::array<QLabel*, 6> icons{};
    for (int b = 1; b <= 6; ++b) {
        icons[b - 1] = MakeLabel(area, QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(b - 1));
        Place(icons[b - 1], 0, 0, kBoatIconWidth, kBoatIconHeight);
        SetPicture(icons[b - 1], BoatIconResource(b));
    }
    return icons;
}

}  // namespace

void ForecastView::BuildEntryTab(Form1& w) {
    FormationArea = WaterArea(w.EntryForecastPanel, "FormationArea", kFormationWidth);
    StartArea = WaterArea(w.StartForecastPanel, "StartArea", kStartWidth);
    DevelopmentArea = WaterArea(w.DevelopmentPanel, "DevelopmentArea", kDevelopmentWidth);

    DashCaption = Heading(FormationArea, QStringLiteral("DashCaption"), QStringLiteral("ダッシュ"), kDashLeft, 900);
    SlowCaption = Heading(FormationArea, QStringLiteral("SlowCaption"), QStringLiteral("スロー"), kSlowLeft, 900);
    FixedEntryCaption = Heading(FormationArea, QStringLiteral("FixedEntryCaption"), QStringLiteral("進入固定"),
                                kDashLeft, 1560);
    FixedEntryCaption->setStyleSheet(QStringLiteral("color: #b01010; font-weight: bold;"));

    VerticalLine(StartArea, QStringLiteral("StartLineLeft"), kStartPictureLeftLine, QStringLiteral("#8a96a8"));
    VerticalLine(StartArea, QStringLiteral("StartLineRight"), kStartPictureLine, QStringLiteral("#d03030"));
    // Appended, not set, so the area keeps the water background rule WaterArea gave it.
    DevelopmentArea->setStyleSheet(DevelopmentArea->styleSheet() + TacticStyles());
    Heading(DevelopmentArea, QStringLiteral("CommentHeading"), QStringLiteral("戦法"), kCommentLeft, kCommentWidth,
            Qt::AlignCenter);

    Fune1 = BoatIcons(FormationArea, "Fune1");
    Fune2 = BoatIcons(StartArea, "Fune2");
    Fune3 = BoatIcons(DevelopmentArea, "Fune3");
    for (int p = 1; p <= 6; ++p) {
        // The tactic of course row p sits at that row's top with a boat picture's height, level
        // with the pictures of row p.
        Comment[p - 1] = MakeLabel(DevelopmentArea, QStringLiteral("Comment_%1").arg(p - 1));
        Place(Comment[p - 1], kCommentLeft, RowTop(p), kCommentWidth, kBoatIconHeight);
    }
}

void ForecastView::ShowFormation(const Forecast& f, const RaceCard& card) {
    bool slowGroup = false;
    for (int i = 0; i < 6; ++i) {
        const double top = f.Formation.FuneTop[i];
        const double left = f.Formation.Fune1Left[i];
        // The formation has a slow group once any boat stands exactly at kSlowLeft; then both
        // group headings show, otherwise neither.
        slowGroup = slowGroup || left == kSlowLeft;
        Place(Fune1[i], left, top, kBoatIconWidth, kBoatIconHeight);
        const QString name = Q(card.N_Name[i]).trimmed();
        // All three pictures of a boat are shown here, so ShowStartAndDevelopment only has to move
        // them.
        for (QLabel* icon : {Fune1[i], Fune2[i], Fune3[i]}) {
            icon->setToolTip(QStringLiteral("%1号艇 %2").arg(i + 1).arg(name));
            icon->show();
        }
    }
    DashCaption->setVisible(slowGroup);
    SlowCaption->setVisible(slowGroup);
    FixedEntryCaption->setVisible(f.FixedEntry);
}

void ForecastView::ShowStartAndDevelopment(const Forecast& f) {
    // The formation set the rows; the pictures move the boats along them.
    for (int i = 0; i < 6; ++i) {
        const double top = f.Formation.FuneTop[i];
        Place(Fune2[i], f.Development.Fune2Left[i], top, kBoatIconWidth, kBoatIconHeight);
        Place(Fune3[i], f.Development.Fune3Left[i], top, kBoatIconWidth, kBoatIconHeight);
    }
    // Indexed by course row, not by boat; an empty tactic hides its label, and the property set
    // here picks its colour from TacticStyles.
    for (int p = 0; p < 6; ++p) {
        const QString tactic = Q(f.Development.Comment[p]);
        Comment[p]->setText(tactic);
        SetStyleClass(Comment[p], "tactic", tactic);
        Comment[p]->setVisible(!tactic.isEmpty());
    }
}

// Only hides: positions and tooltips stay until the next ShowFormation and ShowStartAndDevelopment
// set them again.
void ForecastView::ClearEntryTab() {
    for (int i = 0; i < 6; ++i) {
        for (QLabel* icon : {Fune1[i], Fune2[i], Fune3[i]}) icon->hide();
        Comment[i]->clear();
        Comment[i]->hide();
    }
    DashCaption->hide();
    SlowCaption->hide();
    FixedEntryCaption->hide();
}

}  // namespace ap
