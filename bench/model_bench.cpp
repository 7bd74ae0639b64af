// The learned model on one race: the features from a racer's year of runs, and the prediction of
// the six win probabilities with every exacta, quinella, trifecta and trio (the shipped model; and
// the model file that AQ_BENCH_MODEL names, such as one with its learned places, when given).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "model/features.h"
#include "model/model_forecast.h"
#include "model/win_model.h"

namespace {

using namespace ap;

// A race on 2023-07-01 whose six racers each raced about 200 times in the year before.
struct SampleRace {
    HistoryRace race;
    RacerPast past;
    SampleRace() {
        std::mt19937 random(19);
        race.Date = 20230701;
        race.Venue = 12;
        race.Race = 8;
        for (int b = 0; b < kHistoryBoats; ++b) {
            HistoryBoat& boat = race.Boats[b];
            boat.Boat = b + 1;
            boat.Racer = 4000 + b;
            boat.EntryKnown = true;
            boat.Class = b % 2 ? u"B1" : u"A1";
            boat.Age = 30 + b;
            boat.Weight = 52;
            boat.NationalWin = 4.0 + b * 0.5;
            boat.NationalTop2 = 30;
            boat.LocalWin = 5;
            boat.LocalTop2 = 35;
            boat.MotorTop2 = 33;
            boat.BoatTop2 = 31;
            boat.Meeting = u"1 3 2 4     ";
        }
        for (int day = DayNumber(20220701); day < DayNumber(race.Date); day += 2) {
            HistoryRace r;
            r.Date = DateOfDayNumber(day);
            for (int b = 0; b < kHistoryBoats; ++b) {
                HistoryBoat& x = r.Boats[b];
                x.Boat = b + 1;
                x.Racer = 4000 + static_cast<int>((b + random()) % kHistoryBoats);
                x.Course = b + 1;
                x.Place = static_cast<int>(random() % 6) + 1;
                x.StartTiming = 0.1 + (random() % 20) / 100.0;
            }
            past.Add(r);
        }
    }
};

void BM_RaceFeatures(benchmark::State& state) {
    const SampleRace s;
    for (auto _ : state) benchmark::DoNotOptimize(RaceFeatures(s.race, s.past));
}
BENCHMARK(BM_RaceFeatures)->Unit(benchmark::kMicrosecond);

void BM_PredictRace(benchmark::State& state) {
    std::unique_ptr<WinModel> model;
    try {
        model = WinModel::Load(ShippedModelPath());
    } catch (const ModelError& e) {
        state.SkipWithError(e.what());
        return;
    }
    const SampleRace s;
    const RaceFeatureRows rows = RaceFeatures(s.race, s.past);
    for (auto _ : state) benchmark::DoNotOptimize(model->PredictRace(rows));
}
BENCHMARK(BM_PredictRace)->Unit(benchmark::kMicrosecond);

void BM_PredictRaceOfNamedModel(benchmark::State& state) {
    const char* path = std::getenv("AQ_BENCH_MODEL");
    if (!path || !*path) {
        state.SkipWithError("AQ_BENCH_MODEL names no model file");
        return;
    }
    std::unique_ptr<WinModel> model;
    try {
        model = WinModel::Load(path);
    } catch (const ModelError& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetLabel(model->Places() ? "learned places" : "place powers");
    const SampleRace s;
    const RaceFeatureRows rows = RaceFeatures(s.race, s.past);
    for (auto _ : state) benchmark::DoNotOptimize(model->PredictRace(rows));
}
BENCHMARK(BM_PredictRaceOfNamedModel)->Unit(benchmark::kMicrosecond);

}  // namespace
