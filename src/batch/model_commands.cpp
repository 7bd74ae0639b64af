#include "batch/model_commands.h"

#include <cmath>
#include <filesystem>
#include <iomanip>

#include "core/errors.h"
#include "core/files.h"
#include "core/output_target.h"
#include "core/text.h"
#include "backtest/backtest.h"
#include "history/race_history.h"
#include "model/training.h"
#include "batch/batch.h"

namespace ap {
namespace {

std::string Resolve(const std::string& path, const std::string& current) {
    const std::filesystem::path p(path);
    if (p.is_absolute() || current.empty()) return path;
    return (std::filesystem::path(current) / p).string();
}

// How the messages of a command run in `current` name a file.
FileNamedAs NamedFromCurrent(const std::string& current) {
    const std::filesystem::path folder = current.empty() ? std::filesystem::current_path() : std::filesystem::path(current);
    return [folder](const std::filesystem::path& p) { return NamedFrom(folder, p); };
}

// yyyy-mm-dd of a day of the official files as yyyymmdd; 0 for anything else.
int ParseDate(const std::string& text) {
    const std::optional<CalendarDate> d = ParseFileDay(text, Today());
    return d ? DateNumber(*d) : 0;
}

std::string Percent(double share) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(2) << share * 100 << " %";
    return s.str();
}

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
    out << "  races: " << model.Races << "; log-loss below the baseline's by "
        << Percent(1 - model.WinnerLogLoss / base.WinnerLogLoss) << '\n';
}

}  // namespace

std::u16string HistoryTargetRefusal(const std::string& db, const std::string& current) {
    // A journal beside /dev/null or a link would be written where the user did not ask.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (std::u16string refusal = OutputRule(db + suffix, {}, NamedFromCurrent(current)).Refusal(); !refusal.empty())
            return refusal;
    return {};
}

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
            u = UpdateHistory(history, PathText(dir), {}, [] { return HistoryStopSignals::Requested(); });
        }
        out << "追加した日: " << u.DaysAdded << "（" << u.RacesAdded << " レース）、既にあった日: " << u.DaysPresent
            << "、読めなかった日: " << u.DaysUnreadable;
        if (u.DaysUnfinished) out << "、全レース終了前の日: " << u.DaysUnfinished;
        if (u.DaysRedone) out << "、ファイルが変わって読み直した日: " << u.DaysRedone;
        out << '\n';
        for (const std::u16string& note : u.Notes) out << ToUtf8(note) << '\n';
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

int RunTrainCommand(const std::map<std::string, std::string>& options, const std::string& current,
                    std::ostream& out, std::ostream& err) {
    const int from = ParseDate(options.at("--from")), to = ParseDate(options.at("--to"));
    const int validFrom = ParseDate(options.at("--valid-from")), validTo = ParseDate(options.at("--valid-to"));
    if (!from || !to || !validFrom || !validTo || from > to || validFrom > validTo) {
        err << "日付は yyyy-mm-dd で、期間の始めを終わり以前に指定してください。\n";
        return kBatchUsageError;
    }
    const bool refit = options.count("--refit") && options.at("--refit") != "no";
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

        const WinProbabilities base = BoatNumberBaseline(train);
        const std::vector<float> scores = trained.Model->Scores(valid.Features, valid.Rows());
        auto modelP = [&](std::size_t r) {
            std::array<double, kHistoryBoats> s{};
            for (int b = 0; b < kHistoryBoats; ++b) s[b] = scores[r * kHistoryBoats + b];
            return SoftmaxOfScores(s, trained.Temperature);
        };
        auto baseP = [&](std::size_t) { return base; };
        out << "validation " << validFrom << " to " << validTo << ":\n";
        PrintFigures(out, Judge(valid, modelP, trained.Powers), Judge(valid, baseP));
        const ValidationFigures harville = Judge(valid, modelP);
        out << "  with the Harville rule instead: top exacta hit " << Percent(harville.ExactaHit) << ", top trifecta hit "
            << Percent(harville.TrifectaHit) << ", top trio hit " << Percent(harville.TrioHit) << '\n';
        out << "  place log-loss, fitted powers / Harville: second " << std::setprecision(4)
            << PlaceLogLossOf(valid, modelP, 1, trained.Powers.Second) << " / " << PlaceLogLossOf(valid, modelP, 1, 1.0)
            << ", third " << PlaceLogLossOf(valid, modelP, 2, trained.Powers.Third) << " / "
            << PlaceLogLossOf(valid, modelP, 2, 1.0) << '\n' << std::setprecision(6);
        out << "reliability of the win probabilities (validation):\n";
        for (const ReliabilityBin& bin : ReliabilityTable(valid, modelP))
            out << "  " << std::fixed << std::setprecision(2) << bin.From << "-" << bin.To << ": boats " << bin.Boats
                << ", forecast " << std::setprecision(4) << bin.MeanForecast << ", won " << bin.WinShare << '\n';
        out.unsetf(std::ios::fixed);

        const BetChoice bets = ChooseBetThresholds(valid, *history, modelP, trained.Powers);
        out << "ways of buying at 100 yen a ticket (validation; every race / above the threshold):\n";
        for (ModelBet bet : kModelBets) {
            const int b = static_cast<int>(bet);
            out << "  " << ModelBetId(bet) << ": races " << bets.Every[b].Races << ", hits " << Percent(bets.Every[b].HitPercent() / 100)
                << ", return " << Percent(bets.Every[b].ReturnPercent() / 100) << " / threshold " << std::setprecision(4)
                << bets.Thresholds[b] << ": races " << bets.Above[b].Races << ", hits " << Percent(bets.Above[b].HitPercent() / 100)
                << ", return " << Percent(bets.Above[b].ReturnPercent() / 100) << '\n';
        }
        out << std::setprecision(6);
        trained.Model->SetThresholds(bets.Thresholds);

        if (refit) {
            const FeatureTable both = Slice(all, std::min(from, validFrom), std::max(to, validTo));
            out << "refit on " << both.Races.size() << " races with " << trained.Rounds << " rounds\n" << std::flush;
            const std::unique_ptr<WinModel> model = RefitWinModel(both, trained.Rounds, trained.Temperature, settings);
            model->SetPowers(trained.Powers);
            model->SetThresholds(bets.Thresholds);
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
