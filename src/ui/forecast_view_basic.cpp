// Tab "基本データ": start-timing captions and bars, motor and boat bars, course-share bars.
#include <QLabel>
#include <QStringList>
#include <algorithm>

#include "forecast/forecast.h"
#include "ui/forecast_view.h"
#include "ui/forecast_view_parts.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/twips.h"

namespace ap {

using namespace fview;

namespace {

constexpr double kPlateLeft = 120;
constexpr double kPlateSide = 300;
constexpr double kBarInset = 30;   // bars sit inside their 360-twip row
constexpr double kBarHeight = 300;

// Start timing: caption column, then bars from one fixed left edge.
// The caption column is wide enough for "データなし" as well as a timing.
constexpr double kAStartLeft = 480;
constexpr double kAStartWidth = 1140;
constexpr double kStartBarLeft = 1740;
constexpr double kStartBarHeight = 240;

// Motor and boat bars start right of the plates; the boat bar continues the motor bar.
constexpr double kMoterLeft = 480;
constexpr double kZeroRateGap = 90;  // after the text of a rate of 0.00

const QString kStartBarStyle = QStringLiteral(
    "QLabel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b9bd5, stop:1 #2e6aa8);"
    " border: 1px solid #23508a; }");
// A racer without a record: his bar (the longest, from a start of 0.00) in grey.
const QString kNoRecordBarStyle = QStringLiteral("QLabel { background: #c4c4c4; border: 1px solid #a0a0a0; }");
// A rate of 0.00 draws no bar, only its text.
const QString kZeroRateStyle = QStringLiteral("QLabel { background: transparent; color: #4a4a4a; border: none; }");
const QString kStartTrackStyle = QStringLiteral("QLabel { background: #e4e8ef; border: 1px solid #c3cad6; }");
const QString kMoterStyle = QStringLiteral("QLabel { background: #f6b26b; color: #2b1800; border: 1px solid #b86e1e; }");
const QString kBoratStyle = QStringLiteral("QLabel { background: #9fc5e8; color: #0c2440; border: 1px solid #4f7fae; }");

QLabel* Plate(QWidget* area, int boat, const char* name) {
    QLabel* plate = MakeLabel(area, QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(boat - 1));
    Place(plate, kPlateLeft, RowTop(boat) + kBarInset, kPlateSide, kPlateSide);
    SetPicture(plate, BlogoResource(boat));
    return plate;
}

// A small swatch with its caption, for the legends in the heading row.
void Legend(QWidget* area, const QString& name, double left, const QString& style, const QString& swatchText,
            const QString& caption, double captionWidth) {
    QLabel* swatch = MakeLabel(area, name);
    swatch->setStyleSheet(style);
    swatch->setText(swatchText);
    QFont small = swatch->font();
    small.setPointSizeF(7.5);
    swatch->setFont(small);
    Place(swatch, left, RowTop(0) + 60, 240, 240);
    if (!caption.isEmpty()) {
        QLabel* text = MakeLabel(area, name + QStringLiteral("Caption"), Qt::AlignLeft | Qt::AlignVCenter);
        text->setText(caption);
        Place(text, left + 300, RowTop(0) + 30, captionWidth, 300);
    }
}

}  // namespace

void ForecastView::BuildBasicTab(Form1& w) {
    StartTimingArea = MakeArea(w.StartTimingPanel, "StartTimingArea", kStartBarLeft + kStartBarFull + 120, RowTop(7));
    MotorBoatArea = MakeArea(w.MotorBoatPanel, "MotorBoatArea", 3600, RowTop(7));
    EntryDataArea = MakeArea(w.EntryDataPanel, "EntryDataArea", 3300, RowTop(7));
    QString shareStyles;
    for (int k = 0; k <= 6; ++k) shareStyles += BoatColourStyle(k, QStringLiteral("QLabel[course=\"%1\"]").arg(k));
    EntryDataArea->setStyleSheet(shareStyles);

    QFont figures = StartTimingArea->font();
    figures.setPointSizeF(10);
    QFont barFont = StartTimingArea->font();
    barFont.setPointSizeF(8);

    Legend(MotorBoatArea, QStringLiteral("MoterLegend"), kMoterLeft, kMoterStyle, QString(),
           QStringLiteral("モーター"), 1000);
    Legend(MotorBoatArea, QStringLiteral("BoratLegend"), kMoterLeft + 1400, kBoratStyle, QString(),
           QStringLiteral("ボート"), 1000);
    QLabel* courses = MakeLabel(EntryDataArea, QStringLiteral("CourseLegend"), Qt::AlignLeft | Qt::AlignVCenter);
    courses->setText(QStringLiteral("コース"));
    Place(courses, kPlateLeft, RowTop(0) + 30, 600, 300);
    for (int k = 1; k <= 6; ++k)
        Legend(EntryDataArea, QStringLiteral("CourseLegend_%1").arg(k), kShareBarLeft + 400 * (k - 1),
               BoatColourStyle(k), QString::number(k), QString(), 0);

    for (int b = 1; b <= 6; ++b) {
        const int i = b - 1;
        const QString n = QString::number(i);
        Plate(StartTimingArea, b, "StartTimingPlate");
        Plate(MotorBoatArea, b, "MotorBoatPlate");
        Plate(EntryDataArea, b, "EntryDataPlate");

        A_Start[i] = MakeLabel(StartTimingArea, QStringLiteral("A_Start_") + n, Qt::AlignRight | Qt::AlignVCenter);
        A_Start[i]->setFont(figures);
        Place(A_Start[i], kAStartLeft, RowTop(b), kAStartWidth, kRowPitch);
        // The track shows the full length a perfect start would take, so a bar reads as a share of it.
        QLabel* track = MakeLabel(StartTimingArea, QStringLiteral("A_STTrack_") + n);
        track->setStyleSheet(kStartTrackStyle);
        Place(track, kStartBarLeft, RowTop(b) + (kRowPitch - kStartBarHeight) / 2, kStartBarFull, kStartBarHeight);
        A_STBar[i] = MakeLabel(StartTimingArea, QStringLiteral("A_STBar_") + n);
        A_STBar[i]->setStyleSheet(kStartBarStyle);

        Moter[i] = MakeLabel(MotorBoatArea, QStringLiteral("Moter_") + n);
        Moter[i]->setStyleSheet(kMoterStyle);
        Moter[i]->setFont(barFont);
        Borat[i] = MakeLabel(MotorBoatArea, QStringLiteral("Borat_") + n);
        Borat[i]->setStyleSheet(kBoratStyle);
        Borat[i]->setFont(barFont);

        for (int r = 0; r < 6; ++r) {
            Coce[i][r] = MakeLabel(EntryDataArea, QStringLiteral("Coce%1_%2").arg(b).arg(r));
            Coce[i][r]->setFont(barFont);
        }
    }
}

void ForecastView::ShowStartTiming(const Forecast& f) {
    for (int i = 0; i < 6; ++i) {
        const RacerJoin& racer = f.Racers[i];
        // The bar of a racer without a record, or without a start in it, keeps its computed length
        // but cannot pass for a real start: grey, with "データなし" in place of the timing.
        const bool noRecord = !racer.HasStartRecord();
        A_Start[i]->setText(StartMark(racer, Q(racer.A_Start)));
        const QString tip = StartTip(racer);
        A_Start[i]->setToolTip(tip);
        A_STBar[i]->setToolTip(tip);
        SetStyle(A_STBar[i], noRecord ? kNoRecordBarStyle : kStartBarStyle);
        const int b = i + 1;
        Place(A_STBar[i], kStartBarLeft, RowTop(b) + (kRowPitch - kStartBarHeight) / 2, racer.A_STBar,
              kStartBarHeight);
        // A start of 0.31 s or slower leaves no bar.
        A_STBar[i]->setVisible(racer.A_STBar > 0);
    }
}

void ForecastView::ShowMotorBoat(const Forecast& f) {
    // A rate of 0.00 draws no bar: its text stands alone, as wide as it needs, and the next bar
    // starts after it, so two such texts never run together.
    auto drawn = [](QLabel* label, const std::u16string& caption, double width, const QString& style) {
        const bool zero = width <= kRateBarBase;
        label->setText(Q(caption));
        SetStyle(label, zero ? kZeroRateStyle : style);
        label->setAlignment(zero ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        return zero ? std::max(width, TextTwips(label) + kZeroRateGap) : width;
    };
    for (int i = 0; i < 6; ++i) {
        const RateBars& bars = f.Bars[i];
        const double top = RowTop(i + 1) + kBarInset;
        const double moter = drawn(Moter[i], bars.MoterCaption, bars.MoterWidth, kMoterStyle);
        Place(Moter[i], kMoterLeft, top, moter, kBarHeight);
        Moter[i]->show();
        const double borat = drawn(Borat[i], bars.BoratCaption, bars.BoratWidth, kBoratStyle);
        Place(Borat[i], kMoterLeft + moter, top, borat, kBarHeight);
        Borat[i]->show();
    }
}

void ForecastView::ShowEntryData(const Forecast& f) {
    for (int i = 0; i < 6; ++i) {
        const double top = RowTop(i + 1) + kBarInset;
        // Every segment tells the whole row, so a share too narrow for its number is still read.
        QStringList shares;
        for (const ShareSegment& segment : f.Coce[i]) {
            if (segment.Visible) shares << QStringLiteral("%1コース %2％").arg(segment.Course).arg(Q(segment.Caption).trimmed());
        }
        const QString tip = shares.join(QStringLiteral("　"));
        for (int r = 0; r < 6; ++r) {
            const ShareSegment& segment = f.Coce[i][r];
            QLabel* label = Coce[i][r];
            Place(label, segment.Left, top, segment.Width, kBarHeight);
            SetStyleClass(label, "course", QString::number(segment.Course));
            SetFittingText(label, Q(segment.Caption));
            label->setToolTip(tip);
            label->setVisible(segment.Visible);
        }
    }
}

void ForecastView::ClearBasicTab() {
    for (int i = 0; i < 6; ++i) {
        A_Start[i]->clear();
        A_Start[i]->setToolTip(QString());
        A_STBar[i]->hide();
        Moter[i]->clear();
        Moter[i]->hide();
        Borat[i]->clear();
        Borat[i]->hide();
        for (QLabel* segment : Coce[i]) {
            SetFittingText(segment, QString());
            segment->hide();
        }
    }
}

}  // namespace ap
