/*
 * Opens the model file and the history database into a ModelSources, turning each failure into the
 * one line the panel shows. A race's forecast comes from its racers' past: feature rows, then the
 * model's prediction, then the first exactas and trifectas for display, with estimated returns
 * when the model holds a public model. Races of an entry file go through ForecastOfEntryRace,
 * which checks the sources and the file name's date and turns a thrown error into kModelFailed.
 * DayModelForecasts keeps one day's past so that only a race it does not cover reads the history
 * again.
 */
#include "model/model_forecast.h"

#include <filesystem>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/program_files.h"
#include "core/text.h"
#include "input/race_day.h"
#include "model/model_bets.h"

namespace ap {

ModelSources OpenModelSources(const std::string& modelPath, const std::string& historyPath) {
    ModelSources s;
    std::error_code ec;
    // The error_code form returns false instead of throwing, so an unreadable path, a folder or an
    // empty setting all end in "見つかりません".
    if (!modelPath.empty() && std::filesystem::is_regular_file(modelPath, ec)) {
        try {
            s.Model = WinModel::Load(modelPath);
        } catch (const ModelError& e) {
            s.Problem = kModelFailed;
            s.ModelReason = e.what();
        }
    } else {
        s.ModelReason = "見つかりません";
    }
    // The model's line is set first, and the history's line is set only while Problem is still
    // empty, so when both files are missing the model's line is the one shown.
    if (!s.Model && s.Problem.empty()) s.Problem = kNoModelFile;
    if (historyPath.empty() || !std::filesystem::is_regular_file(historyPath, ec)) {
        s.HistoryKind = HistoryFault::Missing;
        s.HistoryReason = "見つかりません";
    } else {
        try {
            s.History = RaceHistory::OpenExisting(historyPath);
        } catch (const HistoryError& e) {
            s.HistoryKind = e.Fault();
            s.HistoryReason = e.what();
        }
    }
    // Each HistoryFault maps to its own line; a history that is missing because the path is empty
    // or not a file comes here as Missing.
    if (!s.History && s.Problem.empty()) {
        switch (s.HistoryKind) {
        case HistoryFault::Missing: s.Problem = kNoHistoryDatabase; break;
        case HistoryFault::Locked: s.Problem = kHistoryLocked; break;
        case HistoryFault::Damaged: s.Problem = kHistoryDamaged; break;
        case HistoryFault::Other: s.Problem = kHistoryUnusable; break;
        }
    }
    return s;
}

ModelForecast ForecastWithModel(const WinModel& model, const RaceHistory& history, const HistoryRace& race) {
    return ForecastWithModel(model, PastOfRace(history, race), race);
}

ModelForecast ForecastWithModel(const WinModel& model, const RacerPast& past, const HistoryRace& race) {
    ModelForecast f;
    const RaceFeatureRows rows = RaceFeatures(race, past);
    const RaceProbabilities p = model.PredictRace(rows);
    f.Available = true;
    f.Win = p.Win;
    // Takes the first 3 exactas and the first 5 trifectas of the model's lists, so those lists
    // must hold at least that many.
    f.TopExactas.assign(p.Exacta.begin(), p.Exacta.begin() + kShownExactas);
    f.TopTrifectas.assign(p.Trifecta.begin(), p.Trifecta.begin() + kShownTrifectas);
    f.Probabilities = p;
    if (const std::optional<PublicModel>& m = model.Public()) {
        // Estimates are made for the tickets in the order of TopExactas and TopTrifectas, so
        // ExactaReturns[i] belongs to TopExactas[i], which is the pairing CombinationLines
        // expects.
        for (const ValuedTicket& v : EstimatedReturnsOf(PublicKind::Exacta, *m, rows, f.TopExactas)) f.ExactaReturns.push_back(v.Return);
        for (const ValuedTicket& v : EstimatedReturnsOf(PublicKind::Trifecta, *m, rows, f.TopTrifectas))
            f.TrifectaReturns.push_back(v.Return);
    }
    return f;
}

namespace {

// The forecast of one race of a race day, or the line saying why there is none; `predict` gives
// the forecast of the race in its history form.
template <typename Predict>
ModelForecast ForecastOfEntryRace(const ModelSources& sources, const RaceDay& day, int slot, int race,
                                  std::u16string_view entryFileName, Predict predict) {
    ModelForecast f;
    if (!sources.Model || !sources.History) {
        f.Unavailable = sources.Problem;
        return f;
    }
    const std::optional<int> date = DateOfRaceFileName(entryFileName);
    if (!date) {
        f.Unavailable = kNoRaceDate;
        return f;
    }
    // Only AppError, HistoryError and ModelError are caught, and all three give the same
    // kModelFailed line; any other exception leaves the function.
    try {
        return predict(EntryRace(day, slot, race, *date), *date);
    } catch (const AppError&) {
    } catch (const HistoryError&) {
    } catch (const ModelError&) {
    }
    f.Unavailable = kModelFailed;
    return f;
}

}  // namespace

ModelForecast ForecastWithModel(const ModelSources& sources, const RaceDay& day, int slot, int race,
                                std::u16string_view entryFileName) {
    // Ignores the date and reads the history for this one race on every call.
    return ForecastOfEntryRace(sources, day, slot, race, entryFileName, [&](const HistoryRace& r, int) {
        return ForecastWithModel(*sources.Model, *sources.History, r);
    });
}

ModelForecast DayModelForecasts::Forecast(const ModelSources& sources, const RaceDay& day, int slot, int race,
                                          std::u16string_view entryFileName) {
    return ForecastOfEntryRace(sources, day, slot, race, entryFileName, [&](const HistoryRace& r, int date) {
        // Reads the whole day only when the kept past does not cover this race; e.g. the first
        // race asked for reads, and a later race of the same date whose racers were all read
        // reuses past_.
        if (!Holds(r)) ReadDay(*sources.History, day, date);
        return ForecastWithModel(*sources.Model, past_, r);
    });
}

bool DayModelForecasts::Holds(const HistoryRace& race) const {
    // reads_ == 0 marks an empty cache, so a date_ of 0 is never taken for a day that was read.
    if (reads_ == 0 || race.Date != date_) return false;
    // A boat with Racer 0 is not looked up, matching ReadDay, which never inserts 0.
    for (const HistoryBoat& b : race.Boats)
        if (b.Racer != 0 && !racers_.contains(b.Racer)) return false;
    return true;
}

void DayModelForecasts::ReadDay(const RaceHistory& history, const RaceDay& day, int date) {
    std::unordered_set<int> racers;
    // Venue slots and race numbers both count from 1.
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race) {
            try {
                for (const HistoryBoat& b : EntryRace(day, slot, race, date).Boats)
                    if (b.Racer != 0) racers.insert(b.Racer);
            } catch (const AppError&) {
                // A race that cannot be read has no forecast of its own; the others still do.
            }
        }
    }
    // Kept only once read whole: a failed read leaves nothing half-read to be taken for the day.
    RacerPast past = PastOfDay(history, date, racers);
    past_ = std::move(past);
    racers_ = std::move(racers);
    date_ = date;
    ++reads_;
}

std::u16string ProbabilityText(double probability) { return FormatNumber(probability * 100, u"#0.0") + u"％"; }

namespace {
// An estimated return as a whole percentage: "108％".
std::u16string ReturnPercentText(double ratio) { return FormatNumber(ratio * 100, u"0") + u"％"; }
}  // namespace

std::u16string EstimatedReturnText(const std::vector<double>& returns) {
    double sum = 0;
    for (double r : returns) sum += r;
    // The mean of the returns, e.g. 1.20 and 0.96 give 1.08, "推定回収率 108％"; with no returns it
    // shows 0％.
    return u"推定回収率 " + ReturnPercentText(returns.empty() ? 0 : sum / static_cast<double>(returns.size()));
}

std::u16string CombinationLines(const std::vector<Combination>& list, const std::vector<double>& returns) {
    std::u16string lines;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!lines.empty()) lines += u'\n';
        lines += FromUtf8(CombinationText(list[i])) + u"　" + ProbabilityText(list[i].Probability);
        // When `returns` is shorter than `list`, the lines past its end get no return.
        if (i < returns.size()) lines += u"　回収" + ReturnPercentText(returns[i]);
    }
    return lines;
}

ModelPaths ModelPathsOfSettings(std::u16string_view appFolder) {
    const AppSettings settings = ReadAppSettings(appFolder);
    return ModelPathsOf(settings.ModelFile, settings.HistoryDb, appFolder);
}

std::string ShippedModelPath() { return ShippedDataFile(RunningProgramFolders(), ToUtf8(kModelFileName)).string(); }

ModelPaths ModelPathsOf(std::u16string_view modelSetting, std::u16string_view historySetting,
                        std::u16string_view appFolder) {
    ModelPaths paths;
    // The settings are trimmed, so a value of spaces only counts as unset.
    const std::u16string model = Trim(modelSetting), history = Trim(historySetting);
    std::error_code ec;
    if (!model.empty()) {
        paths.Model = ToUtf8(model);
    } else {
        paths.Model = ToUtf8(JoinPath(appFolder, kModelFileName));
        // Only the model falls back to the shipped copy, and only when the default file in
        // appFolder does not exist; a failed existence check also counts as absent.
        if (!std::filesystem::exists(ToFsPath(FromUtf8(paths.Model)), ec)) paths.Model = ShippedModelPath();
    }
    paths.History = ToUtf8(history.empty() ? JoinPath(appFolder, kHistoryFileName) : history);
    return paths;
}

}  // namespace ap
