// The learned model's work over a real race history: AQ_BENCH_HISTORY names the database (for
// example one built by `aquaprog-batch history` from the archives of 2020-2023) and
// AQ_BENCH_DAYS the folder of the day files of 2023 for the back-test; a benchmark whose file is
// not given is skipped. Measured, with the shipped model (or the model file AQ_BENCH_MODEL names,
// such as one with its learned places):
//   - a year of the racers' past from the database: every column of every race read a day at a
//     time (how the model's back-test read it) or a month at a time (how the panel read a day's
//     past) beside the results alone in one query;
//   - the back-test of one month (2023-06) with the model's ways of buying riding along;
//   - the model's forecast of one race of 2023-06-15 as the card gives it (its racers' past read
//     for it), and as the panel gives it once the day's past is read (a race change);
//   - evaluate over nine months (2023-01-01 to 2023-09-30).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/text.h"
#include "model/evaluate.h"
#include "model/model_backtest.h"
#include "model/model_forecast.h"

namespace {

using namespace ap;

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// AQ_BENCH_MODEL, when set, names a model file to use instead of the shipped one (a model of
// another feature list than the shipped file's, before it is trained again).
std::string ModelPath() {
    const char* model = Env("AQ_BENCH_MODEL");
    return model ? model : ShippedModelPath();
}

// The database and the shipped model, opened once; empty (and the reason given) when missing.
struct Sources {
    std::unique_ptr<RaceHistory> history;
    std::unique_ptr<WinModel> model;
    std::string problem;
};

const Sources& TheSources() {
    // Kept to the end of the process: the model is not freed after XGBoost's own state is gone.
    static const Sources& s = *[] {
        auto* made = new Sources;
        Sources& s = *made;
        const char* db = Env("AQ_BENCH_HISTORY");
        if (!db) {
            s.problem = "AQ_BENCH_HISTORY (a race history database) is not set";
            return made;
        }
        try {
            s.history = RaceHistory::OpenExisting(db);
            s.model = WinModel::Load(ModelPath());
        } catch (const std::exception& e) {
            s.problem = e.what();
        }
        return made;
    }();
    return s;
}

bool Ready(benchmark::State& state) {
    if (TheSources().problem.empty()) return true;
    state.SkipWithError(TheSources().problem.c_str());
    return false;
}

constexpr int kDay = 20230615;

void BM_YearOfPastEveryColumnByDay(benchmark::State& state) {
    if (!Ready(state)) return;
    const RaceHistory& h = *TheSources().history;
    for (auto _ : state) {
        RacerPast past;
        for (int date : h.Days())
            if (date >= 20220615 && date < kDay)
                for (const HistoryRace& r : h.Races(date, date)) past.Add(r);
        benchmark::DoNotOptimize(past);
    }
}
BENCHMARK(BM_YearOfPastEveryColumnByDay)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_YearOfPastEveryColumnByMonth(benchmark::State& state) {
    if (!Ready(state)) return;
    const RaceHistory& h = *TheSources().history;
    for (auto _ : state) {
        RacerPast past;
        for (int day = DayNumber(20220615); day < DayNumber(kDay); day += 31)
            for (const HistoryRace& r : h.Races(DateOfDayNumber(day), DateOfDayNumber(std::min(day + 31, DayNumber(kDay)) - 1)))
                past.Add(r);
        benchmark::DoNotOptimize(past);
    }
}
BENCHMARK(BM_YearOfPastEveryColumnByMonth)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_YearOfPastResultsInOneQuery(benchmark::State& state) {
    if (!Ready(state)) return;
    const RaceHistory& h = *TheSources().history;
    for (auto _ : state) {
        RacerPast past;
        h.ReadRaceResults(20220615, kDay - 1, [&](const HistoryRace& r) { past.Add(r); });
        benchmark::DoNotOptimize(past);
    }
}
BENCHMARK(BM_YearOfPastResultsInOneQuery)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ModelBacktestOfAMonth(benchmark::State& state) {
    if (!Ready(state)) return;
    const char* days = Env("AQ_BENCH_DAYS");
    if (!days) {
        state.SkipWithError("AQ_BENCH_DAYS (a folder of the day files of 2023) is not set");
        return;
    }
    // As the back-test command opens them (kept to the end of the process, as above).
    static ModelSources& sources = *new ModelSources;
    if (!sources.Model) {
        sources.History = RaceHistory::OpenExisting(Env("AQ_BENCH_HISTORY"));
        sources.Model = WinModel::Load(ModelPath());
    }
    for (auto _ : state) {
        BacktestOptions o;
        o.Folder = FromUtf8(days);
        o.From = {2023, 6, 1};
        o.To = {2023, 6, 30};
        const BacktestWithModel run = RunBacktestWithModel(o, sources);
        if (run.Strategies.empty() || run.Result.DaysChecked == 0) state.SkipWithError("no day of 2023-06 was checked");
        benchmark::DoNotOptimize(run);
    }
}
BENCHMARK(BM_ModelBacktestOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(2);

// A race of the day with its entry fields, as the card and the panel forecast it.
HistoryRace RaceOfTheDay() {
    const std::vector<HistoryRace> races = TheSources().history->Races(kDay, kDay);
    return races.empty() ? HistoryRace{} : races[races.size() / 2];
}

void BM_CardModelForecastOfARace(benchmark::State& state) {
    if (!Ready(state)) return;
    const HistoryRace race = RaceOfTheDay();
    for (auto _ : state) benchmark::DoNotOptimize(ForecastWithModel(*TheSources().model, *TheSources().history, race));
}
BENCHMARK(BM_CardModelForecastOfARace)->Unit(benchmark::kMillisecond);

void BM_PanelReadOfTheDay(benchmark::State& state) {
    if (!Ready(state)) return;
    std::unordered_set<int> racers;
    for (const HistoryRace& r : TheSources().history->Races(kDay, kDay))
        for (const HistoryBoat& b : r.Boats) racers.insert(b.Racer);
    for (auto _ : state) benchmark::DoNotOptimize(PastOfDay(*TheSources().history, kDay, racers));
}
BENCHMARK(BM_PanelReadOfTheDay)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PanelRaceChange(benchmark::State& state) {
    if (!Ready(state)) return;
    const HistoryRace race = RaceOfTheDay();
    std::unordered_set<int> racers;
    for (const HistoryBoat& b : race.Boats) racers.insert(b.Racer);
    const RacerPast past = PastOfDay(*TheSources().history, kDay, racers);
    for (auto _ : state) benchmark::DoNotOptimize(ForecastWithModel(*TheSources().model, past, race));
}
BENCHMARK(BM_PanelRaceChange)->Unit(benchmark::kMicrosecond);

void BM_EvaluateNineMonths(benchmark::State& state) {
    if (!Ready(state)) return;
    for (auto _ : state) {
        const Evaluation e = Evaluate(*TheSources().history, 20230101, 20230930, *TheSources().model);
        state.counters["races"] = static_cast<double>(e.Total.Races);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_EvaluateNineMonths)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
