// The panel "学習モデル予想" of the 舟券予想 tab: the learned model's win probabilities as one bar
// across the panel, a segment per boat in its colour (outlined) as long as its share, with its
// percentage; below it the three most likely exactas and the five most likely trifectas, a line
// each; or one line saying why there is none. Three rows, short on a small screen (the tab keeps
// the height it has without the model), spread out and with a taller bar where the window gives
// room. It sits beside the forecast of the fixed recipe and changes nothing of it.
//
// The model file and the history database are those the settings name ("ModelFile", "HistoryDB"
// in section "PATH"), by default in the program's data folder; they are opened once, when the
// first race is shown. What the model needs of the history is read once per race day, when its
// first race is shown; a race change then only predicts.
#pragma once

#include <QFrame>
#include <array>
#include <memory>
#include <optional>

#include "model/win_model.h"

class QLabel;

namespace ap {

struct RaceDayStore;
struct ModelForecast;
struct ModelSources;
class DayModelForecasts;

class ModelPanel : public QFrame {
    Q_OBJECT
public:
    explicit ModelPanel(QWidget* parent = nullptr);
    ~ModelPanel() override;

    // The forecast of the store's current race.
    void ShowRace(const RaceDayStore& store);
    void Show(const ModelForecast& forecast);
    void Clear();

    QLabel* ModelMessage = nullptr;           // the line shown when there is no forecast
    std::array<QLabel*, 6> ModelBar{};        // ModelBar_0 .. ModelBar_5, boat b at b-1
    std::array<QLabel*, 6> ModelPercent{};    // "53.2%"
    QLabel* ModelExactas = nullptr;           // three lines "1-2　18.4%"
    QLabel* ModelTrifectas = nullptr;         // five lines

    // The model file and the history are opened again at the next race shown (a history just built).
    void ReopenSources();

    // How many times the history has been read for the races shown.
    int HistoryReads() const;
    // The model's probabilities of every combination of the race shown; none when it shows none.
    const std::optional<RaceProbabilities>& Probabilities() const { return probabilities_; }

private:
    QWidget* figures_ = nullptr;
    QWidget* strip_ = nullptr;
    std::unique_ptr<ModelSources> sources_;
    std::unique_ptr<DayModelForecasts> day_;
    std::optional<RaceProbabilities> probabilities_;
};

}  // namespace ap
