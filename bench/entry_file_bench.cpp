// Loading the entry file of a full race day (24 venues of 12 races) and building race 1's card,
// beside the cost of decoding the same bytes with DecodeCp932 (whole, and line by line as the
// reader does) and with a bare iconv CP932 -> UTF-16LE conversion.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/engine/entry_fixture.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/racer_record.h"
#include "forecast/race_card.h"
#include "raceday/entry_load.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"

namespace {

namespace fs = std::filesystem;

// Built once and shared by every benchmark here; the venue blocks go from 24 down to 1, each of 12
// races.
const std::string& FullDay() {
    static const std::string bytes = [] {
        std::vector<aptest::Lines> blocks;
        for (int v = 24; v >= 1; --v) blocks.push_back(aptest::VenueBlock(ap::TwoDigits(v), 12));
        return aptest::EntryBytes(aptest::EntryLines(blocks));
    }();
    return bytes;
}

// A racer table at its full capacity, so the card's scans cover every slot.
std::vector<ap::RacerRecord> FullRacerTable() {
    // Each record is the number 3000 + k (3000 for k = 0) followed by the encoded name, then
    // padded with spaces, or cut, to 412 bytes.
    std::vector<ap::RacerRecord> table;
    for (int k = 0; k < ap::kMaxRacers; ++k) {
        std::string bytes = std::to_string(3000 + k);
        bytes += ap::EncodeCp932Lenient(u"選手名前");
        bytes.resize(412, ' ');
        table.emplace_back(bytes);
    }
    return table;
}

void BM_ReadEntryFile(benchmark::State& state) {
    const std::string& bytes = FullDay();
    for (auto _ : state) {
        ap::RaceDay day = ap::ReadEntryFile(bytes);
        benchmark::DoNotOptimize(day.VenueCount);
    }
    // Counting the bytes over all iterations lets the report show a throughput for the whole file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadEntryFile)->Unit(benchmark::kMillisecond);

// Constructing an empty RaceDay alone, the part of BM_ReadEntryFile's cost that is not reading.
void BM_EmptyRaceDay(benchmark::State& state) {
    for (auto _ : state) {
        ap::RaceDay day;
        benchmark::DoNotOptimize(day.VenueCount);
    }
}
BENCHMARK(BM_EmptyRaceDay)->Unit(benchmark::kMillisecond);

// The whole load from a file (settings write included) and the card of race 1 of the first venue.
void BM_LoadEntryFileAndFirstCard(benchmark::State& state) {
    fs::path folder = fs::temp_directory_path() / "aq-entry-bench";
    fs::create_directories(folder);
    fs::path file = folder / "B240401.TXT";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the first load reads it.
    std::ofstream(file, std::ios::binary) << FullDay();

    ap::RaceDayStore store;
    store.AppFolder = ap::FromUtf8(folder.string());
    store.RacerTable = FullRacerTable();
    // The count matches the table's size, kMaxRacers records.
    store.RacerCount = ap::kMaxRacers;
    ap::ScriptedPlatform platform;
    for (auto _ : state) {
        ap::EntryLoadResult result = ap::LoadEntryFile(store, platform, nullptr, ap::FromUtf8(file.string()));
        // A failed load throws and ends the run rather than timing a load that did nothing.
        if (!result.loaded) throw std::runtime_error("entry file did not load");
        // The first block that FullDay builds is the one for v = 24.
        ap::ChooseVenue(store, platform, nullptr, 24);
        ap::RaceCard card = ap::ReadRaceCard(store.Day, store.Racers(), {store.WK_RCnt, store.WK_Race});
        benchmark::DoNotOptimize(card.N_Name[0].data());
    }
    // The folder has a fixed name and is removed once timing ends.
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadEntryFileAndFirstCard)->Unit(benchmark::kMillisecond);

// The card alone, from a day decoded once before the loop, with WK_RCnt and WK_Race both set to 1
// by hand instead of through ChooseVenue.
void BM_ShowRaceCard(benchmark::State& state) {
    ap::RaceDayStore store;
    store.Day = ap::ReadEntryFile(FullDay());
    store.RacerTable = FullRacerTable();
    store.RacerCount = ap::kMaxRacers;
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    for (auto _ : state) {
        ap::RaceCard card = ap::ReadRaceCard(store.Day, store.Racers(), {store.WK_RCnt, store.WK_Race});
        benchmark::DoNotOptimize(card.N_Name[0].data());
    }
}
BENCHMARK(BM_ShowRaceCard)->Unit(benchmark::kMicrosecond);

void BM_DecodeCp932Whole(benchmark::State& state) {
    const std::string& bytes = FullDay();
    for (auto _ : state) {
        std::u16string text = ap::DecodeCp932(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCp932Whole)->Unit(benchmark::kMillisecond);

void BM_DecodeCp932PerLine(benchmark::State& state) {
    const std::string& bytes = FullDay();
    for (auto _ : state) {
        size_t units = 0;
        // Decodes each line from SplitLines separately, so the difference from BM_DecodeCp932Whole
        // is the per-call cost; summing the lengths keeps the work from being optimised away.
        for (std::string_view line : ap::SplitLines(bytes)) units += ap::DecodeCp932(line).size();
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCp932PerLine)->Unit(benchmark::kMillisecond);

void BM_IconvRaw(benchmark::State& state) {
    const std::string& bytes = FullDay();
    // Two output bytes per input byte suffice for UTF-16LE, since one or two CP932 bytes give one
    // 16-bit unit; the 16 extra bytes are slack.
    std::vector<char> out(bytes.size() * 2 + 16);
    for (auto _ : state) {
        // Opening and closing the converter inside the loop counts their cost in each iteration;
        // iconv_open returns (iconv_t)-1 when it cannot convert between the two encodings.
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        iconv_close(cd);
        benchmark::DoNotOptimize(outLeft);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_IconvRaw)->Unit(benchmark::kMillisecond);

}  // namespace
