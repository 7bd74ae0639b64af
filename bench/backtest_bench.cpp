// The back-test over a month of generated days (12 venues a day, the entry and results files as
// LZH archives, one racer file of 1,600 records), beside unpacking and decoding the same archives.
// The peak resident memory of the process after the runs is reported as a counter (MiB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../tools/gen/files.h"
#include "../tools/gen/lzh.h"
#include "core/files.h"
#include "core/text.h"
#include "backtest/backtest.h"

namespace {

namespace fs = std::filesystem;

// Also the last day of the range in BM_BacktestMonth and the "days" counter; June has 30 days, so
// a larger value would name dates past the end of the month.
constexpr int kDays = 30;

// Paths of the generated month; the destructor removes the folder with the error_code overload, so
// a failed removal at program exit throws nothing.
struct Month {
    fs::path folder;
    std::u16string fan;
    std::vector<std::u16string> archives;
    ~Month() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void Store(const fs::path& path, const std::string& bytes) { ap::WriteFileAtomically(ap::FromFsPath(path), bytes); }

// Generates the files on the first call only, as a function-local static, before either timed loop
// starts, and both benchmarks read the same folder.
const Month& TheMonth() {
    static const Month month = [] {
        Month m;
        // The process id in the folder name keeps separate runs from writing into or removing each
        // other's files.
        m.folder = fs::temp_directory_path() / ("aq_backtest_bench_" + std::to_string(::getpid()));
        fs::create_directories(m.folder);
        for (int d = 1; d <= kDays; ++d) {
            const gen::RaceDay day = gen::MakeRaceDay(100 + d, 12, 2024, 6, d, /*allFinished=*/true);
            char date[8];
            // Eight bytes hold the six-character date and its terminator: d = 5 gives "240605".
            std::snprintf(date, sizeof date, "2406%02d", d);
            // The names inside the archives start with capital B and K, while the archive files
            // themselves start with lower-case b and k.
            const std::string b = std::string("B") + date + ".TXT", k = std::string("K") + date + ".TXT";
            const fs::path entry = m.folder / (std::string("b") + date + ".lzh");
            const fs::path results = m.folder / (std::string("k") + date + ".lzh");
            Store(entry, gen::LzhStoredArchive(b, gen::WriteEntryFile(day), 0));
            Store(results, gen::LzhStoredArchive(k, gen::WriteResultsFile(day), 0));
            m.archives.push_back(ap::FromFsPath(entry));
            m.archives.push_back(ap::FromFsPath(results));
            // A single racer file, written from the first day, serves the whole month.
            if (d == 1) {
                Store(m.folder / "fan2404.txt", gen::WriteRacerFile(day));
                m.fan = ap::FromFsPath(m.folder / "fan2404.txt");
            }
        }
        return m;
    }();
    return month;
}

void BM_BacktestMonth(benchmark::State& state) {
    const Month& m = TheMonth();
    ap::BacktestOptions o;
    o.Folder = ap::FromFsPath(m.folder);
    o.From = {2024, 6, 1};
    o.To = {2024, 6, kDays};
    o.RacerFile = m.fan;
    // Only the last iteration's race count is kept, and it is reported after the loop.
    long long races = 0;
    for (auto _ : state) {
        const ap::BacktestResult r = ap::RunBacktest(o);
        races = r.Total.Races;
        benchmark::DoNotOptimize(r.Total.Return);
    }
    // Read after the loop, so the counter is the peak of the whole process so far, including the
    // month's generation; ru_maxrss is in kilobytes on Linux, hence the division by 1024.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["days"] = kDays;
    state.counters["races"] = static_cast<double>(races);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BacktestMonth)->Unit(benchmark::kMillisecond);

// Reads and decodes all 60 archives, two per day, with no back-test work around them.
void BM_DecodeMonthFiles(benchmark::State& state) {
    const Month& m = TheMonth();
    for (auto _ : state) {
        for (const std::u16string& path : m.archives) {
            const std::u16string text = ap::DecodeCp932(ap::ReadRaceFileBytes(path));
            benchmark::DoNotOptimize(text.data());
        }
    }
}
BENCHMARK(BM_DecodeMonthFiles)->Unit(benchmark::kMillisecond);

}  // namespace
