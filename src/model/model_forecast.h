// The learned model's forecast of one race of the loaded race day, as the 舟券予想 tab and the
// card JSON show it: each boat's win probability, the three most likely exactas and the five most
// likely trifectas; or the one line that says why there is none (no model file, no history
// database, or a race day whose date cannot be told). Also where the model file and the history
// database are looked for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/features.h"
#include "model/win_model.h"

namespace ap {

class RaceDay;

inline constexpr char16_t kModelPanelTitle[] = u"学習モデル予想";
inline constexpr char16_t kNoModelFile[] = u"学習モデルのファイルがないため、学習モデル予想はありません。";
inline constexpr char16_t kNoHistoryDatabase[] = u"レース履歴のデータベースがないため、学習モデル予想はありません。";
inline constexpr char16_t kNoRaceDate[] = u"出走表ファイルの名前から日付がわからないため、学習モデル予想はありません。";
inline constexpr char16_t kModelFailed[] = u"学習モデル予想を計算できませんでした。";
inline constexpr char16_t kHistoryLocked[] = u"レース履歴のデータベースがほかのプログラムで使用中のため、学習モデル予想はありません。";
inline constexpr char16_t kHistoryDamaged[] = u"レース履歴のデータベースが壊れているため、学習モデル予想はありません。";
inline constexpr char16_t kHistoryUnusable[] = u"レース履歴のデータベースを開けないため、学習モデル予想はありません。";

inline constexpr int kShownExactas = 3;
inline constexpr int kShownTrifectas = 5;

struct ModelForecast {
    bool Available = false;
    std::u16string Unavailable{};          // the one line shown instead when not available
    WinProbabilities Win{};
    std::vector<Combination> TopExactas{};    // kShownExactas, most likely first
    std::vector<Combination> TopTrifectas{};  // kShownTrifectas
    RaceProbabilities Probabilities{};        // every combination, as the model shares them out
    // Where the model file holds the public model: each ticket's estimated return (probability ×
    // estimated payout / 100), in the order of the tickets; empty otherwise.
    std::vector<double> ExactaReturns{}, TrifectaReturns{};
};

// The model file and the history database in use, opened once and kept (either may be missing).
struct ModelSources {
    std::unique_ptr<WinModel> Model;
    std::unique_ptr<RaceHistory> History;
    std::u16string Problem;  // the line to show when one of them could not be opened
    // Why each one could not be opened (UTF-8, empty when it was): the loader's reason, for a
    // command that names the file to say; the history's kind of fault beside it.
    std::string ModelReason, HistoryReason;
    HistoryFault HistoryKind = HistoryFault::Other;
};

// Opens what exists of the two files; a missing or broken file leaves its member empty and the
// matching line in `Problem` (the model's first): a missing history database, one in use by
// another program and a damaged one each have their own line.
ModelSources OpenModelSources(const std::string& modelPath, const std::string& historyPath);

// The forecast of race `race` of venue slot `slot` of the race day named `entryFileName`.
ModelForecast ForecastWithModel(const ModelSources& sources, const RaceDay& day, int slot, int race,
                                std::u16string_view entryFileName);
// The same for a race already in its history form (its date set).
ModelForecast ForecastWithModel(const WinModel& model, const RaceHistory& history, const HistoryRace& race);
// The same with the racers' past already read (it must hold the race's racers and venue).
ModelForecast ForecastWithModel(const WinModel& model, const RacerPast& past, const HistoryRace& race);

// The forecasts of a race day shown race after race (the 舟券予想 panel). The history is read once
// for the whole day, when its first race is asked for (PastOfDay with every racer of the day);
// after that a race change only computes the race's features and predicts. The past read depends
// only on the date and the racers, so it is kept while the races asked for are of that date and
// their racers among those read; another day is read anew. Gives what ForecastWithModel of
// `sources` gives.
class DayModelForecasts {
public:
    ModelForecast Forecast(const ModelSources& sources, const RaceDay& day, int slot, int race,
                           std::u16string_view entryFileName);
    // How many times the history has been read.
    int HistoryReads() const { return reads_; }

private:
    bool Holds(const HistoryRace& race) const;
    void ReadDay(const RaceHistory& history, const RaceDay& day, int date);
    int date_ = 0;
    int reads_ = 0;
    std::unordered_set<int> racers_;
    RacerPast past_;
};

// A probability as the panel shows it: "53.2％".
std::u16string ProbabilityText(double probability);
// What tickets of these estimated returns return together, 100 yen each: "推定回収率 108％".
std::u16string EstimatedReturnText(const std::vector<double>& returns);
// "1-2-3　 4.5％" lines of a list of combinations, one per line; with `returns` (one per
// combination) each line ends in its estimated return, "1-2-3　 4.5％　回収 92％".
std::u16string CombinationLines(const std::vector<Combination>& list, const std::vector<double>& returns = {});

// The model file shipped with the program (core/program_files.h finds it: the build folder's copy,
// or the installed one).
std::string ShippedModelPath();
// Default names in the program's data folder.
inline constexpr char16_t kModelFileName[] = u"win_model.ubj";
inline constexpr char16_t kHistoryFileName[] = u"history.db";

struct ModelPaths {
    std::string Model, History;  // UTF-8 paths
};
// The files the windows use, given the settings' values (empty when the key is missing): a value
// wins; else the file of the default name in the program's data folder `appFolder`; for the model,
// when that does not exist either, the shipped model.
ModelPaths ModelPathsOf(std::u16string_view modelSetting, std::u16string_view historySetting,
                        std::u16string_view appFolder);
// The same with the values of the settings file in `appFolder`.
ModelPaths ModelPathsOfSettings(std::u16string_view appFolder);

}  // namespace ap
