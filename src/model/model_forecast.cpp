#include "model/model_forecast.h"

#include <filesystem>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

#ifndef AQ_SHIPPED_MODEL
#define AQ_SHIPPED_MODEL "models/win_model.ubj"
#endif

namespace ap {

ModelSources OpenModelSources(const std::string& modelPath, const std::string& historyPath) {
    ModelSources s;
    std::error_code ec;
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
    ModelForecast f;
    const RaceProbabilities p = model.PredictRace(RaceFeatures(race, PastOfRace(history, race)));
    f.Available = true;
    f.Win = p.Win;
    f.TopExactas.assign(p.Exacta.begin(), p.Exacta.begin() + kShownExactas);
    f.TopTrifectas.assign(p.Trifecta.begin(), p.Trifecta.begin() + kShownTrifectas);
    return f;
}

ModelForecast ForecastWithModel(const ModelSources& sources, const RaceDay& day, int slot, int race,
                                std::u16string_view entryFileName) {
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
    try {
        return ForecastWithModel(*sources.Model, *sources.History, EntryRace(day, slot, race, *date));
    } catch (const AppError&) {
    } catch (const HistoryError&) {
    } catch (const ModelError&) {
    }
    f.Unavailable = kModelFailed;
    return f;
}

std::u16string ProbabilityText(double probability) { return FormatNumber(probability * 100, u"#0.0") + u"％"; }

std::u16string CombinationLines(const std::vector<Combination>& list) {
    std::u16string lines;
    for (const Combination& c : list) {
        if (!lines.empty()) lines += u'\n';
        lines += FromUtf8(CombinationText(c)) + u"　" + ProbabilityText(c.Probability);
    }
    return lines;
}

ModelPaths ModelPathsOfSettings(std::u16string_view appFolder) {
    const AppSettings settings = ReadAppSettings(appFolder);
    return ModelPathsOf(settings.ModelFile, settings.HistoryDb, appFolder);
}

std::string ShippedModelPath() { return AQ_SHIPPED_MODEL; }

ModelPaths ModelPathsOf(std::u16string_view modelSetting, std::u16string_view historySetting,
                        std::u16string_view appFolder) {
    ModelPaths paths;
    const std::u16string model = Trim(modelSetting), history = Trim(historySetting);
    std::error_code ec;
    if (!model.empty()) {
        paths.Model = ToUtf8(model);
    } else {
        paths.Model = ToUtf8(JoinPath(appFolder, kModelFileName));
        if (!std::filesystem::exists(ToFsPath(FromUtf8(paths.Model)), ec)) paths.Model = ShippedModelPath();
    }
    paths.History = ToUtf8(history.empty() ? JoinPath(appFolder, kHistoryFileName) : history);
    return paths;
}

}  // namespace ap
