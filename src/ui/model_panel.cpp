#include "ui/model_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "core/settings.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "ui/forecast_view_parts.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {
namespace {

constexpr double kBarFullTwips = 2400;  // a bar of 100 %
constexpr double kBarHeightTwips = 220;


}  // namespace

ModelPanel::ModelPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ModelFrame"));
    setProperty("panel", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(Q(kModelPanelTitle), this);
    title->setProperty("panelHead", true);
    layout->addWidget(title);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("ModelPanel"));
    auto* bodyLayout = new QVBoxLayout(body);
    const int gap = TwipsToPixels(60, this);
    bodyLayout->setContentsMargins(gap, gap, gap, gap);
    ModelMessage = new QLabel(body);
    ModelMessage->setObjectName(QStringLiteral("ModelMessage"));
    ModelMessage->setWordWrap(true);
    bodyLayout->addWidget(ModelMessage);

    figures_ = new QWidget(body);
    auto* grid = new QGridLayout(figures_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(TwipsToPixels(90, this));
    grid->setVerticalSpacing(TwipsToPixels(30, this));
    const QSize plate = TwipsSize(300, kBarHeightTwips, this);
    for (int b = 1; b <= 6; ++b) {
        auto* number = new QLabel(figures_);
        number->setPixmap(fview::Picture(fview::BlogoResource(b), plate, this));
        grid->addWidget(number, b - 1, 0);
        auto* track = new QWidget(figures_);
        track->setFixedSize(TwipsSize(kBarFullTwips, kBarHeightTwips, this));
        // The track shows the whole 100 %, so a bar reads as a share of it.
        track->setObjectName(QStringLiteral("ModelTrack_%1").arg(b - 1));
        track->setAttribute(Qt::WA_StyledBackground, true);
        track->setStyleSheet(QStringLiteral("QWidget#ModelTrack_%1 { background: #eef3f8; }").arg(b - 1));
        ModelBar[b - 1] = new QLabel(track);
        ModelBar[b - 1]->setObjectName(QStringLiteral("ModelBar_%1").arg(b - 1));
        ModelBar[b - 1]->setStyleSheet(fview::BoatColourStyle(b));
        grid->addWidget(track, b - 1, 1);
        ModelPercent[b - 1] = new QLabel(figures_);
        ModelPercent[b - 1]->setObjectName(QStringLiteral("ModelPercent_%1").arg(b - 1));
        ModelPercent[b - 1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ModelPercent[b - 1]->setMinimumWidth(TwipsToPixels(700, this));
        grid->addWidget(ModelPercent[b - 1], b - 1, 2);
    }
    auto* exactaHead = new QLabel(QStringLiteral("２連単"), figures_);
    auto* trifectaHead = new QLabel(QStringLiteral("３連単"), figures_);
    ModelExactas = new QLabel(figures_);
    ModelExactas->setObjectName(QStringLiteral("ModelExactas"));
    ModelTrifectas = new QLabel(figures_);
    ModelTrifectas->setObjectName(QStringLiteral("ModelTrifectas"));
    for (QLabel* l : {exactaHead, trifectaHead, ModelExactas, ModelTrifectas}) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(exactaHead, 0, 3);
    grid->addWidget(ModelExactas, 1, 3, 5, 1);
    grid->addWidget(trifectaHead, 0, 4);
    grid->addWidget(ModelTrifectas, 1, 4, 5, 1);
    grid->setColumnMinimumWidth(3, TwipsToPixels(1500, this));
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    bodyLayout->addWidget(figures_);
    bodyLayout->addStretch(1);
    layout->addWidget(body, 1);
    Clear();
}

ModelPanel::~ModelPanel() = default;

void ModelPanel::ShowRace(const RaceDayStore& store) {
    if (!sources_) {
        const ModelPaths paths = ModelPathsOfSettings(store.AppFolder);
        sources_ = std::make_unique<ModelSources>(OpenModelSources(paths.Model, paths.History));
    }
    Show(ForecastWithModel(*sources_, store.Day, store.WK_RCnt, store.WK_Race, store.Day.EntryFileName));
}

void ModelPanel::Show(const ModelForecast& f) {
    ModelMessage->setVisible(!f.Available);
    ModelMessage->setText(Q(f.Unavailable));
    figures_->setVisible(f.Available);
    if (!f.Available) return;
    for (int b = 0; b < 6; ++b) {
        const int width = TwipsToPixels(kBarFullTwips * f.Win[b], this);
        ModelBar[b]->setGeometry(0, 0, width, TwipsToPixels(kBarHeightTwips, this));
        ModelBar[b]->setVisible(width > 0);
        ModelPercent[b]->setText(Q(ProbabilityText(f.Win[b])));
    }
    ModelExactas->setText(Q(CombinationLines(f.TopExactas)));
    ModelTrifectas->setText(Q(CombinationLines(f.TopTrifectas)));
}

void ModelPanel::Clear() {
    ModelMessage->clear();
    ModelMessage->hide();
    figures_->hide();
}

}  // namespace ap
