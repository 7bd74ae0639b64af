// The forecast check of a full 24-venue race day: the own-format forecasts of every venue with
// races checked against the day's results file, the walk alone on lines in memory and with the
// decoding of both files, beside decoding the results file alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../tools/gen/files.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "output/forecast_file.h"
#include "results/forecast_check.h"
#include "results/results_file.h"
#include "raceday/race_day_store.h"

namespace {

// Bytes for the check, built once; raceLines is the sum of what WriteOwnVenueBlock returned,
// reported as the "races" counter.
struct CheckDay {
    std::string forecast;  // own-format forecast file, code page 932
    std::string results;   // results file of the same day
    int raceLines = 0;
};

const CheckDay& Day() {
    static const CheckDay day = [] {
        CheckDay d;
        // A generated day of 24 venues on 2024-04-01; its results file is kept as bytes.
        const gen::RaceDay raceDay = gen::MakeRaceDay(11, 24, 2024, 4, 1);
        d.results = gen::WriteResultsFile(raceDay);

        ap::RaceDayStore store;
        // The racer file goes through a temporary file because LoadRacerFile takes a path; the
        // file is removed once loaded.
        const std::filesystem::path racers = std::filesystem::temp_directory_path() / "aq_check_bench_fan.txt";
        ap::WriteFileAtomically(ap::FromFsPath(racers), gen::WriteRacerFile(raceDay));
        ap::LoadRacerFile(store, ap::FromFsPath(racers));
        std::filesystem::remove(racers);
        // The entry file is read from bytes rather than from a file, so its file name is set by
        // hand.
        store.Day = ap::ReadEntryFile(gen::WriteEntryFile(raceDay));
        store.Day.EntryFileName = u"B240401.TXT";

        ap::ByteSink sink;
        const ap::ForecastSource source{store.Day, store.Racers()};
        ap::WriteOwnHeader(source.Version, sink);
        // Venues go from 24 down to 1; a venue with no slot (0) or no race 1 gets no block.
        for (int venue = 24; venue >= 1; --venue) {
            const int slot = store.Day.SlotOfVenue(venue);
            if (slot == 0 || !store.Day.RaceExists(slot, 1)) continue;  // not in the results file
            d.raceLines += ap::WriteOwnVenueBlock(source, sink, venue);
        }
        d.forecast = sink.bytes;
        return d;
    }();
    return day;
}

void BM_CheckWalk(benchmark::State& state) {
    const CheckDay& day = Day();
    // Decoded once before the loop, so the timed part is only the copies and the walk.
    const ap::ResultsFile forecast = ap::ResultsFileFromBytes(day.forecast);
    const ap::ResultsFile results = ap::ResultsFileFromBytes(day.results);
    for (auto _ : state) {
        // Fresh copies each iteration, so every walk starts from the same decoded files.
        ap::ResultsFile f = forecast, r = results;
        ap::CheckReport report;
        ap::CheckForecast(f, r, report);
        benchmark::DoNotOptimize(report.Lines.data());
    }
    state.counters["races"] = day.raceLines;
}
BENCHMARK(BM_CheckWalk)->Unit(benchmark::kMicrosecond);

// Decoding both files, the walk, and encoding the report lines back to code page 932 with CRLF
// endings; the bytes processed count the two inputs only.
void BM_CheckWithDecoding(benchmark::State& state) {
    const CheckDay& day = Day();
    for (auto _ : state) {
        ap::ResultsFile f = ap::ResultsFileFromBytes(day.forecast);
        ap::ResultsFile r = ap::ResultsFileFromBytes(day.results);
        ap::CheckReport report;
        ap::CheckForecast(f, r, report);
        std::string bytes;
        for (const auto& line : report.Lines) bytes += ap::EncodeCp932Lenient(line) + "\r\n";
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(day.forecast.size() + day.results.size()));
}
BENCHMARK(BM_CheckWithDecoding)->Unit(benchmark::kMicrosecond);

// Decoding the results file alone, to set against the decoding share of BM_CheckWithDecoding.
void BM_DecodeResultsFile(benchmark::State& state) {
    const CheckDay& day = Day();
    for (auto _ : state) {
        ap::ResultsFile r = ap::ResultsFileFromBytes(day.results);
        benchmark::DoNotOptimize(r.Lines.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(day.results.size()));
}
BENCHMARK(BM_DecodeResultsFile)->Unit(benchmark::kMicrosecond);

}  // namespace
