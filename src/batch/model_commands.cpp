/*
 * Carries out the history, train and evaluate commands for the batch program. Each one resolves
 * relative paths against the given current folder and checks its inputs. Each also refuses a bad
 * output target through OutputRule before any long work starts. Reports go to `out`, faults go to
 * `err`, and the result is one of the batch status codes. Training builds one feature table over
 * both spans and slices it. It learns the win model, then keeps the place rule with the lowest
 * validation trifecta log-loss, then chooses the bet thresholds and the public payout model. It
 * may refit on both spans before saving. Evaluation loads a model, judges it on a span, prints the
 * figures and can also write them as JSON.
 */
#include "batch/model_commands.h"

#include <cmath>
#include <filesystem>
#include <iomanip>
#include <nlohmann/json.hpp>

#include "core/calendar.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/text.h"
#include "backtest/backtest.h"
#include "history/race_history.h"
#include "model/evaluate.h"
#include "model/model_forecast.h"
#include "model/public_model.h"
#include "model/training.h"
#include "batch/batch.h"

namespace ap {
namespace {

// An absolute path, or any path when no current folder is given, is returned unchanged. Otherwise
// it is joined to the folder: "h.db" with "/work" gives "/work/h.db".
std::string Resolve(const std::string& path, const std::string& current) {
    const std::filesystem::path p(path);
    if (p.is_absolute() || current.empty()) return path;
    return (std::filesystem::path(current) / p).string();
}

// How the messages of a command run in `current` name a file.
FileNamedAs NamedFromCurrent(const std::string& current) {
    // The process's current folder is taken once, here, when `current` is empty, and the returned
    // function keeps that folder for naming files in messages.
    const std::filesystem::path folder = current.empty() ? std::filesystem::current_path() : std::filesystem::path(current);
    return [folder](const std::filesystem::path& p) { return NamedFrom(folder, p); };
}

// yyyy-mm-dd of a day of the official files as yyyymmdd; 0 for anything else.
int ParseDate(const std::string& text) {
    // The range of days accepted is judged against today. "2023-06-01" gives 20230601. Callers
    // treat the 0 of a bad date as a usage fault.
    const std::optional<CalendarDate> d = ParseFileDay(text, Today());
    return d ? DateNumber(*d) : 0;
}

// The share is multiplied by 100 and given two decimals, so 0.1234 gives "12.34 %".
std::string Percent(double share) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << share * 100 << " %";
    return s.str();
}

// Prints one row per figure, with the model's value and the baseline's side by side. Log-loss is
// shown to four decimals and the hit rates as percentages.
void PrintFigures(std::ostream& out, const ValidationFigures& model, const ValidationFigures& base) {
    auto row = [&](const char* name, double m, double b, bool percent) {
        out << "  " << std::left << std::setw(22) << name << std::right << std::setw(12)
            << (percent ? Percent(m) : (std::ostringstream() << std::fixed << std::setprecision(4) << m).str())
            << std::setw(12)
            << (percent ? Percent(b) : (std::ostringstream() << std::fixed << std::setprecision(4) << b).str()) << '\n';
    };
    out << "  " << std::left << std::setw(22) << "" << std::right << std::setw(12) << "model" << std::setw(12) << "baseline"
        << '\n';
    row("winner log-loss", model.WinnerLogLoss, base.WinnerLogLoss, false);
    row("top-1 winner accuracy", model.WinnerAccuracy, base.WinnerAccuracy, true);
    row("top exacta hit", model.ExactaHit, base.ExactaHit, true);
    row("top trifecta hit", model.TrifectaHit, base.TrifectaHit, true);
    row("top trio hit", model.TrioHit, base.TrioHit, true);
    // The gain is 1 minus the model's log-loss over the baseline's. A model at 0.95 against a
    // baseline at 1.00 gives 5.00 %.
    out << "  races: " << model.Races << "; log-loss below the baseline's by "
        << Percent(1 - model.WinnerLogLoss / base.WinnerLogLoss) << '\n';
}

// "2023-06-01" of 20230601; "2023-06" of 202306.
std::string DateText(int date) {
    // An eight-digit number is a day. A shorter one is a year and month, printed as the first day
    // of that month cut to seven characters: 202306 gives "2023-06-01", then "2023-06".
    if (date > 999999) return IsoDateText(*DateOfNumber(date));
    return IsoDateText({date / 100, date % 100, 1}).substr(0, 7);
}

std::string Fixed(double value, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << value;
    return s.str();
}

// Each log-loss is written as its mean together with the number of races it covers. The second and
// later places, exacta and trifecta are counted apart from the winner, since their race counts can
// differ.
nlohmann::json FiguresJson(const EvaluationFigures& f) {
    return {{"races", f.Races},
            {"winner_log_loss", f.Winner.Mean()},
            {"baseline_winner_log_loss", f.BaselineWinner.Mean()},
            {"winner_gain", f.WinnerGain()},
            {"top1_accuracy", f.Top1Share()},
            {"baseline_top1_accuracy", f.BaselineTop1Share()},
            {"second_log_loss", f.Second.Mean()},
            {"second_races", f.Second.Races},
            {"third_log_loss", f.Third.Mean()},
            {"third_races", f.Third.Races},
            {"exacta_log_loss", f.Exacta.Mean()},
            {"exacta_races", f.Exacta.Races},
            {"trifecta_log_loss", f.Trifecta.Mean()},
            {"trifecta_races", f.Trifecta.Races}};
}

// Holds the span, the model's name, the boat-number baseline, the totals, the reliability bins and
// one entry per month, with each month's figures tagged by its "yyyy-mm". It is dumped with a
// one-space indent and ends with a newline.
std::string EvaluationJson(const Evaluation& e, const std::string& model) {
    nlohmann::json reliability = nlohmann::json::array();
    for (const ReliabilityBin& bin : e.Reliability)
        reliability.push_back({{"from", bin.From}, {"to", bin.To}, {"boats", bin.Boats}, {"mean_forecast", bin.MeanForecast},
                               {"win_share", bin.WinShare}});
    nlohmann::json months = nlohmann::json::array();
    for (const MonthEvaluation& m : e.Months) {
        nlohmann::json f = FiguresJson(m.Figures);
        f["month"] = DateText(m.Month);
        months.push_back(std::move(f));
    }
    const nlohmann::json j = {{"from", DateText(e.From)},
                              {"to", DateText(e.To)},
                              {"model", model},
                              {"baseline", {{"races", e.BaselineRaces}, {"win_shares", e.Baseline}}},
                              {"total", FiguresJson(e.Total)},
                              {"reliability", std::move(reliability)},
                              {"months", std::move(months)}};
    return j.dump(1) + "\n";
}

void PrintEvaluation(std::ostream& out, const Evaluation& e) {
    const EvaluationFigures& t = e.Total;
    out << "races " << DateText(e.From) << " to " << DateText(e.To) << ": " << t.Races << '\n';
    out << "baseline (each boat number's share of the wins, " << e.BaselineRaces << " races of the year before):";
    // Boat numbers are printed from 1, while the baseline's shares are indexed from 0.
    for (int b = 0; b < kHistoryBoats; ++b) out << ' ' << b + 1 << ": " << Percent(e.Baseline[b]);
    out << '\n';
    out << "  " << std::left << std::setw(38) << "" << std::right << std::setw(10) << "model" << std::setw(10)
        << "baseline" << std::setw(10) << "races" << '\n';
    auto row = [&](const char* name, const std::string& model, const std::string& base, long long races) {
        out << "  " << std::left << std::setw(38) << name << std::right << std::setw(10) << model << std::setw(10) << base
            << std::setw(10) << races << '\n';
    };
    row("winner log-loss", Fixed(t.Winner.Mean(), 4), Fixed(t.BaselineWinner.Mean(), 4), t.Races);
    row("top-1 accuracy", Percent(t.Top1Share()), Percent(t.BaselineTop1Share()), t.Races);
    // The places after the first have no baseline, so their baseline column is left empty.
    row("second place log-loss (given first)", Fixed(t.Second.Mean(), 4), "", t.Second.Races);
    row("third place log-loss (given two)", Fixed(t.Third.Mean(), 4), "", t.Third.Races);
    row("exacta log-loss (the winning one)", Fixed(t.Exacta.Mean(), 4), "", t.Exacta.Races);
    row("trifecta log-loss (the winning one)", Fixed(t.Trifecta.Mean(), 4), "", t.Trifecta.Races);
    out << "  winner log-loss below the baseline's by " << Percent(t.WinnerGain()) << '\n';
    out << "reliability of the win probabilities:\n";
    for (const ReliabilityBin& bin : e.Reliability)
        out << "  " << Fixed(bin.From, 1) << "-" << Fixed(bin.To, 1) << ": boats " << bin.Boats << ", forecast "
            << Fixed(bin.MeanForecast, 4) << ", won " << Fixed(bin.WinShare, 4) << '\n';
    out << "by month:\n  month     races  winner  baseline    gain   top-1  second   third  exacta trifecta\n";
    for (const MonthEvaluation& m : e.Months) {
        const EvaluationFigures& f = m.Figures;
        out << "  " << DateText(m.Month) << std::setw(8) << f.Races;
        for (double v : {f.Winner.Mean(), f.BaselineWinner.Mean()}) out << std::setw(8) << Fixed(v, 4);
        // The monthly top-1 column is a bare percentage with one decimal, with no "%" sign, to fit
        // its eight characters.
        out << std::setw(10) << Percent(f.WinnerGain()) << std::setw(8) << Fixed(f.Top1Share() * 100, 1);
        for (double v : {f.Second.Mean(), f.Third.Mean(), f.Exacta.Mean()}) out << std::setw(8) << Fixed(v, 4);
        out << std::setw(9) << Fixed(f.Trifecta.Mean(), 4) << '\n';
    }
}

// Prints one line per public kind: the number of races, the error, correlation and bias of the log
// payout estimates, and the return of buying every combination.
void PrintPublicFit(std::ostream& out, const char* span, const std::array<PublicFitFigures, kPublicKindCount>& figures) {
    out << "  " << span << ": log payout of the winning combination, estimated against paid\n";
    for (PublicKind kind : kPublicKinds) {
        const PublicFitFigures& f = figures[static_cast<int>(kind)];
        out << "    " << ToUtf8(PublicKindName(kind)) << ": " << f.Observations << " races, mean absolute error "
            << Fixed(f.MeanAbsLogError, 3) << ", correlation " << Fixed(f.Correlation, 3) << ", bias " << Fixed(f.MeanLogError, 3)
            << "; every combination returned " << Percent(f.EveryCombinationReturn) << '\n';
    }
}

// The public model fitted on the training races, judged on both spans, and the thresholds of the
// ways by estimated return chosen on the validation races.
PublicModel FitAndChoosePublic(std::ostream& out, const FeatureTable& train, const FeatureTable& valid,
                               const RaceHistory& history,
                               const std::function<RaceProbabilities(std::size_t)>& probabilities) {
    // Flushed so the heading shows before the fitting, which can take a while.
    out << "public model of the payouts (fitted on the training races):\n" << std::flush;
    const PublicTable fitOn = BuildPublicTable(train, history);
    PublicModel model = FitPublicModel(fitOn);
    for (PublicKind kind : kPublicKinds) {
        const PublicKindParams& k = model.Kinds[static_cast<int>(kind)];
        // The payback is stored as a logarithm and printed as a percentage: a LogPayback of -0.3
        // gives 74.1 %. The spread is printed as its square root.
        out << "  " << ToUtf8(PublicKindName(kind)) << ": paid back " << Fixed(std::exp(k.LogPayback) * 100, 1)
            << " %, temperature " << Fixed(k.Temperature, 3) << ", powers " << Fixed(k.Second, 3) << " " << Fixed(k.Third, 3)
            << ", spread " << Fixed(std::sqrt(k.Spread), 3) << '\n';
    }
    PrintPublicFit(out, "training", JudgePublicModel(model, fitOn));
    PrintPublicFit(out, "validation", JudgePublicModel(model, BuildPublicTable(valid, history)));
    // The thresholds and calibrations are chosen on the validation races with the given
    // combination probabilities, and are written into the model. Each bet's calibration is stored
    // on the public kind it belongs to.
    const ValueChoice choice = ChooseValueThresholds(valid, history, probabilities, model);
    model.Thresholds = choice.Thresholds;
    for (ValueBet bet : kValueBets)
        model.Kinds[static_cast<int>(PublicKindOf(bet))].Calibration = choice.Calibration[static_cast<int>(bet)];
    out << "ways by estimated return (validation; tickets above the threshold, return; estimates calibrated by";
    for (ValueBet bet : kValueBets) out << ' ' << ValueBetId(bet) << ' ' << Fixed(choice.Calibration[static_cast<int>(bet)], 3);
    out << "):\n";
    for (ValueBet bet : kValueBets) {
        const int b = static_cast<int>(bet);
        out << "  " << ValueBetId(bet) << " (threshold " << Fixed(choice.Thresholds[b], 2) << "):";
        // Shows five fixed thresholds and the chosen one. For each, it gives the tickets above it,
        // the actual return over the stake, and the mean estimate per ticket, with "-" where there
        // is nothing to divide by.
        for (double t : {0.8, 1.0, 1.2, 1.5, 2.0, choice.Thresholds[b]}) {
            const ValueTally above = TallyAbove(choice.Candidates[b], t);
            out << "  >" << Fixed(t, 2) << " " << above.Tickets << " / "
                << (above.Stake ? Percent(double(above.Return) / above.Stake) : "-") << " (est. "
                << (above.Tickets ? Percent(above.Estimated / above.Tickets) : "-") << ")";
        }
        out << '\n';
    }
    return model;
}

}  // namespace

// Checks the database name and the same name with "-journal", "-wal" and "-shm" added. The first
// refusal is returned, and an empty text means every name was accepted.
std::u16string HistoryTargetRefusal(const std::string& db, const std::string& current) {
    // A journal beside /dev/null or a link would be written where the user did not ask.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (std::u16string refusal = OutputRule(db + suffix, {}, NamedFromCurrent(current)).Refusal(); !refusal.empty())
            return refusal;
    return {};
}

// The option "-o" must be present, since `at` throws without it. The folder must exist before any
// database is created or opened.
int RunHistoryCommand(const std::string& folder, const std::map<std::string, std::string>& options,
                      const std::string& current, std::ostream& out, std::ostream& err) {
    const std::string dir = Resolve(folder, current);
    const std::string db = Resolve(options.at("-o"), current);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        err << "フォルダ「" << dir << "」が見つかりません。\n";
        return kBatchInputFault;
    }
    if (const std::u16string refusal = HistoryTargetRefusal(db, current); !refusal.empty()) {
        err << PathBytes(refusal) << '\n';
        return kBatchInputFault;
    }
    // Ctrl+C or a TERM ends the run after the day being added, with the database closed whole.
    const HistoryStopSignals signals;
    try {
        HistoryUpdate u;
        {
            RaceHistory history(db);
            // The stop callback is polled while days are added. A stop leaves every day added so
            // far in the database.
            u = UpdateHistory(history, PathText(dir), {}, [] { return HistoryStopSignals::Requested(); });
        }
        out << "追加した日: " << u.DaysAdded << "（" << u.RacesAdded << " レース）、既にあった日: " << u.DaysPresent
            << "、読めなかった日: " << u.DaysUnreadable;
        if (u.DaysUnfinished) out << "、全レース終了前の日: " << u.DaysUnfinished;
        if (u.DaysRedone) out << "、ファイルが変わって読み直した日: " << u.DaysRedone;
        out << '\n';
        for (const std::u16string& note : u.Notes) out << ToUtf8(note) << '\n';
        // An interrupted run still prints its counts, but it returns the input fault status so
        // that a caller can tell it did not finish.
        if (u.Stopped) {
            err << "中断しました。追加した日はレース履歴のデータベース「" << db << "」に入っています。\n";
            return kBatchInputFault;
        }
    } catch (const AppError& e) {
        err << "フォルダ「" << dir << "」を読めませんでした: " << ToUtf8(e.description()) << '\n';
        return kBatchInputFault;
    } catch (const std::exception& e) {
        err << "レース履歴のデータベース「" << db << "」を作成・更新できませんでした: " << ToUtf8(ExceptionText(e)) << '\n';
        return kBatchInputFault;
    }
    return kBatchSuccess;
}

// All four dates, "--history" and "-o" must be present. A date that fails to parse, or a span that
// ends before it starts, is a usage error, while a missing history is an input fault.
int RunTrainCommand(const std::map<std::string, std::string>& options, const std::string& current,
                    std::ostream& out, std::ostream& err) {
    const int from = ParseDate(options.at("--from")), to = ParseDate(options.at("--to"));
    const int validFrom = ParseDate(options.at("--valid-from")), validTo = ParseDate(options.at("--valid-to"));
    if (!from || !to || !validFrom || !validTo || from > to || validFrom > validTo) {
        err << "日付は yyyy-mm-dd で、期間の始めを終わり以前に指定してください。\n";
        return kBatchUsageError;
    }
    // A flag given has the value "yes". Any value other than "no" turns the choice on.
    const bool refit = options.count("--refit") && options.at("--refit") != "no";
    const bool placeWithWin = options.count("--place-with-win") && options.at("--place-with-win") != "no";
    const std::string dbPath = Resolve(options.at("--history"), current);
    const std::string target = Resolve(options.at("-o"), current);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dbPath, ec)) {
        err << "レース履歴のデータベース「" << dbPath << "」が見つかりません。\n";
        return kBatchInputFault;
    }
    // The model never replaces the history it is learned from, nor anything but a regular file.
    const OutputRule rule(target, {dbPath}, NamedFromCurrent(current));
    if (const std::u16string refusal = rule.Refusal(); !refusal.empty()) {
        err << PathBytes(refusal) << '\n';
        return kBatchInputFault;
    }
    try {
        const std::unique_ptr<RaceHistory> history = RaceHistory::OpenExisting(dbPath);
        out << "features of " << std::min(from, validFrom) << " to " << std::max(to, validTo) << " ...\n" << std::flush;
        // Features are built once over the union of both spans and then sliced. Training
        // 20220101–20221231 with validation 20230101–20230630 builds 20220101–20230630.
        const FeatureTable all = BuildFeatureTable(*history, std::min(from, validFrom), std::max(to, validTo));
        const FeatureTable train = Slice(all, from, to);
        const FeatureTable valid = Slice(all, validFrom, validTo);
        out << "training races: " << train.Races.size() << ", validation races: " << valid.Races.size() << '\n';
        if (train.Races.empty() || valid.Races.empty()) {
            err << "学習または検証の期間にレースがありません。\n";
            return kBatchInputFault;
        }
        const TrainSettings settings;
        TrainOutcome trained = TrainWinModel(train, valid, settings, out);
        out << "rounds kept: " << trained.Rounds << ", softmax temperature: " << trained.Temperature
            << ", place powers: second " << trained.Powers.Second << ", third " << trained.Powers.Third << '\n';

        // The baseline learned from the training races gives every validation race the same win
        // probabilities.
        const WinProbabilities base = BoatNumberBaseline(train);
        const std::vector<WinProbabilities> validWin = WinProbabilitiesOf(*trained.Model, valid);
        auto modelP = [&](std::size_t r) { return validWin[r]; };
        auto baseP = [&](std::size_t) { return base; };

        // The places after the first: the powers against the place model of the race features and,
        // when asked for, the one with the win probabilities among its features; the lowest trifecta
        // log-loss on the validation races is kept. The one with the win probabilities learns from
        // the win model's in-sample probabilities (sharper than those of later races, and those of
        // another model after a refit): it replaces the one of the race features alone only when
        // clearly better, and is not learned by default (on 2023 it was within 0.002 of the other).
        constexpr double kWinFeaturesMargin = 0.005;
        // The place models learn from the win model's probabilities on the training races, and are
        // judged with those of the validation races.
        const std::vector<WinProbabilities> trainWin = WinProbabilitiesOf(*trained.Model, train);
        out << "winner log-loss in the training races " << std::setprecision(4)
            << Judge(train, [&](std::size_t r) { return trainWin[r]; }).WinnerLogLoss << " (validation "
            << Judge(valid, modelP).WinnerLogLoss << ")\n" << std::setprecision(6);
        auto placeRow = [&](const char* name, const PlaceFigures& f) {
            out << "  " << std::left << std::setw(34) << name << std::right << std::fixed << std::setprecision(4)
                << std::setw(9) << f.Second << std::setw(9) << f.Third << std::setw(10) << f.Trifecta << '\n';
            out.unsetf(std::ios::fixed);
            out << std::setprecision(6);
        };
        auto byPowers = [&](const PlacePowers& powers) {
            return JudgePlaces(valid, modelP, [&](std::size_t r) { return PowerPlaceChances(validWin[r], powers); });
        };
        // Both use the win model's validation probabilities. The default powers are the row
        // labelled Harville, and the trained powers are the bar that any learned place model must
        // beat.
        const PlaceFigures harvillePlaces = byPowers({}), powerPlaces = byPowers(trained.Powers);
        std::unique_ptr<PlaceModel> places;
        PlaceFigures chosenPlaces = powerPlaces;
        int placeRounds = 0;
        std::vector<PlaceChances> placeChances;  // of the validation races, by the place model kept
        std::vector<std::pair<std::string, PlaceFigures>> learned;
        // The place model of the race features alone is always tried. The one with the win
        // probabilities is added only when asked for.
        for (bool usesWin : placeWithWin ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            out << "place model " << (usesWin ? "with" : "without") << " the win probabilities ...\n" << std::flush;
            PlaceTrainOutcome p = TrainPlaceModel(train, trainWin, valid, validWin, usesWin, settings, out);
            std::vector<PlaceChances> chances(valid.Races.size());
            for (std::size_t r = 0; r < chances.size(); ++r) chances[r] = p.Model->Chances(valid.RowsOf(r), validWin[r]);
            const PlaceFigures f = JudgePlaces(valid, modelP, [&](std::size_t r) { return chances[r]; });
            out << "  rounds kept: " << p.Rounds << '\n';
            learned.emplace_back(usesWin ? "place model, win probabilities" : "place model, race features only", f);
            // A learned model is kept when its trifecta log-loss is below the one kept so far. The
            // one with the win probabilities must win by 0.005 when a features-only model was
            // already kept. For example, against a features-only 1.230, a score of 1.227 is not
            // enough, since it would need under 1.225.
            if (f.Trifecta < chosenPlaces.Trifecta - (usesWin && places ? kWinFeaturesMargin : 0.0)) {
                chosenPlaces = f;
                places = std::move(p.Model);
                placeRounds = p.Rounds;
                placeChances = std::move(chances);
            }
        }
        out << "places after the first (validation log-loss):\n  " << std::left << std::setw(34) << "" << std::right
            << std::setw(9) << "second" << std::setw(9) << "third" << std::setw(10) << "trifecta" << '\n';
        placeRow("Harville", harvillePlaces);
        placeRow("place powers", powerPlaces);
        for (const auto& [name, f] : learned) placeRow(name.c_str(), f);
        out << "  kept: "
            << (places ? (places->UsesWinProbabilities() ? "the place model with the win probabilities"
                                                         : "the place model of the race features")
                       : "the place powers")
            << '\n';
        // Read before `places` is moved into the model, because the moved-from pointer no longer
        // answers.
        const bool placesUseWin = places && places->UsesWinProbabilities();
        trained.Model->SetPlaces(std::move(places));
        const WinModel& chosen = *trained.Model;
        // With a place model kept, the combinations are chained from its chances on the validation
        // races. Otherwise they come from the trained powers.
        auto racesP = [&](std::size_t r) {
            return chosen.Places() ? ChainProbabilities(validWin[r], placeChances[r])
                                   : CombinationProbabilities(validWin[r], trained.Powers);
        };

        out << "validation " << validFrom << " to " << validTo << ":\n";
        PrintFigures(out, JudgeRaces(valid, racesP), Judge(valid, baseP));
        const ValidationFigures harville = Judge(valid, modelP);
        out << "  with the Harville rule instead: top exacta hit " << Percent(harville.ExactaHit) << ", top trifecta hit "
            << Percent(harville.TrifectaHit) << ", top trio hit " << Percent(harville.TrioHit) << '\n';
        if (chosen.Places()) {
            const ValidationFigures powered = Judge(valid, modelP, trained.Powers);
            out << "  with the place powers instead: top exacta hit " << Percent(powered.ExactaHit) << ", top trifecta hit "
                << Percent(powered.TrifectaHit) << ", top trio hit " << Percent(powered.TrioHit) << '\n';
        }
        out << "reliability of the win probabilities (validation):\n";
        for (const ReliabilityBin& bin : ReliabilityTable(valid, modelP))
            out << "  " << std::fixed << std::setprecision(2) << bin.From << "-" << bin.To << ": boats " << bin.Boats
                << ", forecast " << std::setprecision(4) << bin.MeanForecast << ", won " << bin.WinShare << '\n';
        out.unsetf(std::ios::fixed);

        // The bet thresholds are chosen on the validation races with the combination probabilities
        // of the place rule just kept.
        const BetChoice bets = ChooseBetThresholds(valid, *history, std::function<RaceProbabilities(std::size_t)>(racesP));
        out << "ways of buying at 100 yen a ticket (validation; every race / above the threshold):\n";
        for (ModelBet bet : kModelBets) {
            const int b = static_cast<int>(bet);
            out << "  " << ModelBetId(bet) << ": races " << bets.Every[b].Races << ", hits " << Percent(bets.Every[b].HitPercent() / 100)
                << ", return " << Percent(bets.Every[b].ReturnPercent() / 100) << " / threshold " << std::setprecision(4)
                << bets.Thresholds[b] << ": races " << bets.Above[b].Races << ", hits " << Percent(bets.Above[b].HitPercent() / 100)
                << ", return " << Percent(bets.Above[b].ReturnPercent() / 100) << '\n';
        }
        // Puts back the stream's default precision, which was changed for the thresholds above.
        out << std::setprecision(6);
        trained.Model->SetThresholds(bets.Thresholds);
        const PublicModel publicModel = FitAndChoosePublic(out, train, valid, *history, std::function<RaceProbabilities(std::size_t)>(racesP));
        trained.Model->SetPublic(publicModel);

        // The refit learns on both spans with the rounds and temperature found in training. The
        // powers, bet thresholds and public model are carried over unchanged. The place model is
        // refitted too when one was kept, fed the refitted model's own win probabilities when it
        // uses them.
        if (refit) {
            const FeatureTable both = Slice(all, std::min(from, validFrom), std::max(to, validTo));
            out << "refit on " << both.Races.size() << " races with " << trained.Rounds << " rounds\n" << std::flush;
            const std::unique_ptr<WinModel> model = RefitWinModel(both, trained.Rounds, trained.Temperature, settings);
            model->SetPowers(trained.Powers);
            model->SetThresholds(bets.Thresholds);
            if (chosen.Places()) {
                out << "refit of the place model with " << placeRounds << " rounds\n" << std::flush;
                model->SetPlaces(RefitPlaceModel(both, placesUseWin ? WinProbabilitiesOf(*model, both) : std::vector<WinProbabilities>{},
                                                 placesUseWin, placeRounds, settings));
            }
            model->SetPublic(publicModel);
            model->Save(target, &rule);
        } else {
            trained.Model->Save(target, &rule);
        }
        out << "model written: " << target << '\n';
    } catch (const OutputRefused& e) {
        err << PathBytes(e.description()) << '\n';
        return kBatchInputFault;
    } catch (const std::exception& e) {
        err << "学習モデルを作成できませんでした: " << ToUtf8(ExceptionText(e)) << '\n';
        return kBatchInputFault;
    }
    return kBatchSuccess;
}

}  // namespace ap

namespace ap {

// Both dates and "--history" must be present. Without "--model", the model shipped with the
// program is judged.
int RunEvaluateCommand(const std::map<std::string, std::string>& options, const std::string& current,
                       std::ostream& out, std::ostream& err) {
    const int from = ParseDate(options.at("--from")), to = ParseDate(options.at("--to"));
    if (!from || !to || from > to) {
        err << "日付は yyyy-mm-dd で、期間の始めを終わり以前に指定してください。\n";
        return kBatchUsageError;
    }
    const std::string dbPath = Resolve(options.at("--history"), current);
    const std::string modelPath = options.count("--model") ? Resolve(options.at("--model"), current) : ShippedModelPath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(dbPath, ec)) {
        err << "レース履歴のデータベース「" << dbPath << "」が見つかりません。\n";
        return kBatchInputFault;
    }
    // The figures never replace the history or the model they are taken from, nor anything but a
    // regular file.
    std::optional<OutputRule> rule;
    if (options.count("--json")) {
        rule.emplace(Resolve(options.at("--json"), current), std::vector<std::filesystem::path>{dbPath, modelPath},
                     NamedFromCurrent(current));
        if (const std::u16string refusal = rule->Refusal(); !refusal.empty()) {
            err << PathBytes(refusal) << '\n';
            return kBatchInputFault;
        }
    }
    std::unique_ptr<WinModel> model;
    try {
        model = WinModel::Load(modelPath);
    } catch (const ModelError& e) {
        err << "学習モデルのファイル「" << modelPath << "」を読めません: " << e.what() << '\n';
        return kBatchInputFault;
    }
    Evaluation evaluation;
    try {
        const std::unique_ptr<RaceHistory> history = RaceHistory::OpenExisting(dbPath);
        evaluation = Evaluate(*history, from, to, *model);
    } catch (const HistoryError& e) {
        err << "レース履歴のデータベース「" << dbPath << "」を読めません: " << e.what() << '\n';
        return kBatchInputFault;
    } catch (const ModelError& e) {
        err << "学習モデルで予想できませんでした: " << e.what() << '\n';
        return kBatchInputFault;
    }
    // A span with no races in the history is an input fault. The dates are printed as days, which
    // ParseDate has already shown to be valid.
    if (evaluation.Total.Races == 0) {
        err << "期間 " << ToUtf8(SlashDateText(*DateOfNumber(from))) << " ～ " << ToUtf8(SlashDateText(*DateOfNumber(to)))
            << " のレースがレース履歴のデータベース「" << dbPath << "」にありません。\n";
        return kBatchInputFault;
    }
    PrintEvaluation(out, evaluation);
    // Which rule gave the places after the first (and so the place, exacta and trifecta figures).
    if (model->Places())
        out << "places after the first: the model file's place model"
            << (model->Places()->UsesWinProbabilities() ? " (with the win probabilities)" : "") << '\n';
    else
        out << "places after the first: the place powers (second " << model->Powers().Second << ", third "
            << model->Powers().Third << ")\n";
    // The JSON is written after the text report, so a failed write still leaves the report on
    // `out` but returns the input fault status.
    if (rule) {
        try {
            WriteFileAtomically(FromFsPath(rule->target()), EvaluationJson(evaluation, ToUtf8(PathText(modelPath))), &*rule);
        } catch (const OutputRefused& e) {
            err << PathBytes(e.description()) << '\n';
            return kBatchInputFault;
        } catch (const AppError& e) {
            err << "評価を書き出せませんでした（" << ToUtf8(e.description()) << "）: " << rule->target().string() << '\n';
            return kBatchInputFault;
        }
    }
    return kBatchSuccess;
}

}  // namespace ap
