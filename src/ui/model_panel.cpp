#include "ui/model_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "forecast/course_entry.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "ui/forecast_view_parts.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {
namespace {

constexpr double kStripHeightTwips = 270;  // the bar of the six boats' shares
constexpr double kRowHeightTwips = 250;    // a line of exactas or trifectas
constexpr double kCaptionWidthTwips = 760;

// The six win probabilities as one bar across the panel's width: each boat a segment in its
// colour (outlined, so boat 1's white reads as a segment), as long as its share of the whole,
// its percentage inside when it fits. The segments follow the strip's width.
class WinStrip : public QWidget {
public:
    WinStrip(QWidget* parent, std::array<QLabel*, 6>& bars, std::array<QLabel*, 6>& percents)
        : QWidget(parent), bars_(bars), percents_(percents) {
        setObjectName(QStringLiteral("ModelStrip"));
        // Its least height on a small screen; taller, up to twice, where the window has the room.
        setMinimumHeight(TwipsToPixels(kStripHeightTwips, this));
        setMaximumHeight(TwipsToPixels(kStripHeightTwips * 2, this));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        for (int b = 1; b <= 6; ++b) {
            bars_[b - 1] = new QLabel(this);
            bars_[b - 1]->setObjectName(QStringLiteral("ModelBar_%1").arg(b - 1));
            bars_[b - 1]->setStyleSheet(fview::BoatColourStyle(b));
            percents_[b - 1] = new QLabel(this);
            percents_[b - 1]->setObjectName(QStringLiteral("ModelPercent_%1").arg(b - 1));
            percents_[b - 1]->setAlignment(Qt::AlignCenter);
            const ColourPair colour = BoatColour(b);
            percents_[b - 1]->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: %1; }")
                                                .arg(QColor(colour.Text.Red, colour.Text.Green, colour.Text.Blue).name()));
            percents_[b - 1]->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The size of the other panels' figures on bars, so a share of a few percent still shows its text.
            QFont small = percents_[b - 1]->font();
            small.setPointSizeF(8);
            percents_[b - 1]->setFont(small);
        }
    }

    void SetShares(const WinProbabilities& win) {
        win_ = win;
        Relayout();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        Relayout();
    }

private:
    void Relayout() {
        double total = 0;
        for (double p : win_) total += std::max(0.0, p);
        double before = 0;
        for (int b = 0; b < 6; ++b) {
            const double share = total > 0 ? std::max(0.0, win_[b]) / total : 0;
            // Edges rounded from the running sum, so the segments meet without gaps.
            const int left = static_cast<int>(std::lround(width() * before));
            before += share;
            const int right = static_cast<int>(std::lround(width() * before));
            const QRect segment(left, 0, right - left, height());
            bars_[b]->setGeometry(segment);
            bars_[b]->setVisible(segment.width() > 0);
            percents_[b]->setGeometry(segment);
            const int needed = percents_[b]->fontMetrics().horizontalAdvance(percents_[b]->text()) + 4;
            percents_[b]->setVisible(segment.width() >= needed);
        }
    }

    std::array<QLabel*, 6>& bars_;
    std::array<QLabel*, 6>& percents_;
    WinProbabilities win_{};
};

QLabel* Caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMinimumWidth(TwipsToPixels(kCaptionWidthTwips, parent));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// Combinations on one line, "1-2　18.4％　　1-3　12.0％ ...", and where the model file holds the
// public model what the tickets together are estimated to return ("　　推定回収率 108％"): a line
// of a ticket's return each would not fit a 1366 wide window.
QString OneLine(const std::vector<Combination>& list, const std::vector<double>& returns) {
    QString line = Q(CombinationLines(list)).replace(QLatin1Char('\n'), QStringLiteral("　　"));
    if (!returns.empty()) line += QStringLiteral("　　") + Q(EstimatedReturnText(returns));
    return line;
}

}  // namespace

ModelPanel::ModelPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ModelFrame"));
    setProperty("panel", true);
    // The heading stands as a band at the left, in the colours of the other panels' headings: the
    // three rows of figures then cost the tab no heading line of their own.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(Q(kModelPanelTitle).insert(5, QLatin1Char('\n')), this);
    title->setObjectName(QStringLiteral("ModelTitle"));
    title->setProperty("panelHead", true);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("ModelPanel"));
    auto* bodyLayout = new QVBoxLayout(body);
    const int gap = TwipsToPixels(30, this);
    bodyLayout->setContentsMargins(gap * 2, gap, gap * 2, gap);
    bodyLayout->setSpacing(0);
    ModelMessage = new QLabel(body);
    ModelMessage->setObjectName(QStringLiteral("ModelMessage"));
    ModelMessage->setWordWrap(true);
    bodyLayout->addWidget(ModelMessage);

    figures_ = new QWidget(body);
    auto* grid = new QGridLayout(figures_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(TwipsToPixels(60, this));
    grid->setVerticalSpacing(0);
    grid->addWidget(Caption(figures_, QStringLiteral("勝率")), 0, 0);
    strip_ = new WinStrip(figures_, ModelBar, ModelPercent);
    grid->addWidget(strip_, 0, 1);
    grid->addWidget(Caption(figures_, QStringLiteral("２連単")), 1, 0);
    grid->addWidget(Caption(figures_, QStringLiteral("３連単")), 2, 0);
    ModelExactas = new QLabel(figures_);
    ModelExactas->setObjectName(QStringLiteral("ModelExactas"));
    ModelTrifectas = new QLabel(figures_);
    ModelTrifectas->setObjectName(QStringLiteral("ModelTrifectas"));
    for (QLabel* l : {ModelExactas, ModelTrifectas}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setMinimumHeight(TwipsToPixels(kRowHeightTwips, this));
        l->setMaximumHeight(TwipsToPixels(kRowHeightTwips * 2, this));
    }
    grid->addWidget(ModelExactas, 1, 1);
    grid->addWidget(ModelTrifectas, 2, 1);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < 3; ++row) grid->setRowStretch(row, 1);
    bodyLayout->addWidget(figures_, 1);
    layout->addWidget(body, 1);
    // Growing stops at twice the rows' least height: the room beyond stays below the panel.
    setMaximumHeight(TwipsToPixels(2 * (kStripHeightTwips + 2 * kRowHeightTwips) + 2 * 30, this) + 2 * frameWidth());
    Clear();
}

ModelPanel::~ModelPanel() = default;

void ModelPanel::ShowRace(const RaceDayStore& store) {
    if (!sources_) {
        const ModelPaths paths = ModelPathsOfSettings(store.AppFolder);
        sources_ = std::make_unique<ModelSources>(OpenModelSources(paths.Model, paths.History));
        day_ = std::make_unique<DayModelForecasts>();
    }
    Show(day_->Forecast(*sources_, store.Day, store.WK_RCnt, store.WK_Race, store.Day.EntryFileName));
}

void ModelPanel::ReopenSources() {
    sources_.reset();
    day_.reset();
}

int ModelPanel::HistoryReads() const { return day_ ? day_->HistoryReads() : 0; }

void ModelPanel::Show(const ModelForecast& f) {
    ModelMessage->setVisible(!f.Available);
    ModelMessage->setText(Q(f.Unavailable));
    figures_->setVisible(f.Available);
    probabilities_.reset();
    if (!f.Available) return;
    // The combinations as the model's own prediction shares them out (its place model or powers).
    probabilities_ = f.Probabilities;
    for (int b = 0; b < 6; ++b) {
        const QString percent = Q(ProbabilityText(f.Win[b]));
        ModelPercent[b]->setText(percent);
        ModelBar[b]->setToolTip(QStringLiteral("%1号艇　").arg(b + 1) + percent);
    }
    static_cast<WinStrip*>(strip_)->SetShares(f.Win);
    // With the estimated return the lines are longer: in the size of the bar's figures they ask
    // the tab for no more width than without it.
    const bool returns = !f.ExactaReturns.empty() || !f.TrifectaReturns.empty();
    for (QLabel* l : {ModelExactas, ModelTrifectas}) {
        QFont size = font();
        if (returns) size.setPointSizeF(8);
        l->setFont(size);
    }
    ModelExactas->setText(OneLine(f.TopExactas, f.ExactaReturns));
    ModelTrifectas->setText(OneLine(f.TopTrifectas, f.TrifectaReturns));
    // Each ticket's own estimated return, a line each, when the pointer rests on the row.
    ModelExactas->setToolTip(Q(CombinationLines(f.TopExactas, f.ExactaReturns)));
    ModelTrifectas->setToolTip(Q(CombinationLines(f.TopTrifectas, f.TrifectaReturns)));
}

void ModelPanel::Clear() {
    ModelMessage->clear();
    ModelMessage->hide();
    figures_->hide();
    probabilities_.reset();
}

}  // namespace ap
