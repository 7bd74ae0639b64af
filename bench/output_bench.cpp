// An all-venue own-format output run over a full race day (24 venues of 12 races, every racer in
// the table), engine only: the writers into memory, and the whole run into a file through the
// scripted platform; beside the time DecodeCp932 takes to decode the day's entry file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/engine/entry_fixture.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/entry_file.h"
#include "input/racer_record.h"
#include "output/forecast_file.h"
#include "output/output_run.h"
#include "raceday/output_commands.h"
#include "raceday/race_day_store.h"

namespace {

namespace fs = std::filesystem;

const std::string& FullDayBytes() {
    static const std::string bytes = [] {
        std::vector<aptest::Lines> blocks;
        for (int v = 24; v >= 1; --v) blocks.push_back(aptest::VenueBlock(ap::TwoDigits(v), 12));
        return aptest::EntryBytes(aptest::EntryLines(blocks));
    }();
    return bytes;
}

// Every racer of the day (4001 ... 5106) with an ability index, starts per course and timings.
ap::RaceDayStore FullDayStore() {
    ap::RaceDayStore store;
    store.Day = ap::ReadEntryFile(FullDayBytes());
    store.Day.EntryFileName = u"B240401.TXT";
    for (int race = 0; race < 12; ++race) {
        for (int b = 1; b <= 6; ++b) {
            std::string bytes = std::to_string(4000 + 100 * race + b);
            bytes += ap::EncodeCp932Lenient(u"選手名前");
            bytes.resize(412, ' ');
            bytes.replace(79, 3, std::to_string(110 + 7 * b));   // average start timing digits
            bytes.replace(170, 4, std::to_string(4000 + 300 * b + 17 * race));  // ability index
            for (int c = 1; c <= 6; ++c) bytes.replace(82 + 13 * (c - 1), 3, std::to_string(10 + (b * c) % 40));
            store.RacerTable.emplace_back(bytes);
        }
    }
    store.RacerCount = static_cast<int>(store.RacerTable.size());
    return store;
}

void BM_OwnFormatAllVenuesInMemory(benchmark::State& state) {
    ap::RaceDayStore store = FullDayStore();
    size_t bytes = 0;
    for (auto _ : state) {
        ap::ByteSink sink;
        const ap::ForecastSource source{store.Day, store.Racers()};
        ap::WriteOwnHeader(source.Version, sink);
        for (int venue = 24; venue >= 1; --venue) ap::WriteOwnVenueBlock(source, sink, venue);
        bytes = sink.bytes.size();
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    state.counters["races"] = 24 * 12;
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OwnFormatAllVenuesInMemory)->Unit(benchmark::kMillisecond);

// The run as the entry window starts it: chooser, file created, reopened per venue, messages.
void BM_AllVenueRunToFile(benchmark::State& state) {
    ap::RaceDayStore store = FullDayStore();
    const fs::path folder = fs::temp_directory_path() / "aq-output-bench";
    fs::create_directories(folder);
    const std::u16string path = ap::FromUtf8((folder / "AP240401.TXT").string());
    for (auto _ : state) {
        ap::ScriptedPlatform platform;
        platform.files.push_back(path);
        const ap::OutputRunResult r = ap::RunAllVenueOutput(store, platform, nullptr);
        if (r.end != ap::OutputRunEnd::Completed || r.racesWritten != 24 * 12)
            throw std::runtime_error("the run did not write the whole day");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_AllVenueRunToFile)->Unit(benchmark::kMillisecond);

void BM_DecodeEntryFile(benchmark::State& state) {
    const std::string& bytes = FullDayBytes();
    for (auto _ : state) {
        std::u16string text = ap::DecodeCp932(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeEntryFile)->Unit(benchmark::kMillisecond);

}  // namespace
