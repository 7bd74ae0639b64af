// Loading a full racer statistics file (3000 records of 412 bytes), beside the cost of decoding the
// same bytes in one piece with DecodeCp932 and with a bare iconv CP932 -> UTF-16LE conversion.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "input/racer_file.h"
#include "raceday/race_day_store.h"

namespace {

namespace fs = std::filesystem;

// Goes through UTF-16 to produce the CP932 bytes the records hold, so the sample names are stored
// as the real file stores them.
std::string Sjis(const char* utf8) { return ap::EncodeCp932Lenient(ap::FromUtf8(utf8)); }

// Draws a value in [0, max] and zero-pads it on the left to `width` bytes, so 37 at width 4 gives
// "0037"; max must have no more digits than width, or the padding count underflows.
std::string Digits(std::mt19937& rng, int width, int max) {
    std::string s = std::to_string(std::uniform_int_distribution<int>(0, max)(rng));
    return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

// A field padded with blanks (or cut) to exactly `width` bytes.
std::string Fixed(std::string bytes, size_t width) {
    // Pads with ASCII blanks when shorter and cuts when longer, so every field lands at a fixed
    // offset.
    bytes.resize(width, ' ');
    return bytes;
}

// Records shaped like the real handbook data: kanji names padded with ideographic blanks,
// half-width kana, a prefecture in kanji, zero-padded digits everywhere else.
std::string MakeRacerFile(int records) {
    const std::vector<std::string> family = {Sjis("田中"), Sjis("佐藤"), Sjis("鈴木"), Sjis("高橋"), Sjis("渡邉"),
                                             Sjis("山﨑"), Sjis("石川"), Sjis("中村")};
    const std::vector<std::string> given = {Sjis("太郎"), Sjis("健一"), Sjis("翔"), Sjis("美咲"), Sjis("大輔"),
                                            Sjis("優子")};
    const std::vector<std::string> kana = {Sjis("ﾀﾅｶ ﾀﾛｳ"), Sjis("ｻﾄｳ ｹﾝｲﾁ"), Sjis("ｽｽﾞｷ ｼｮｳ"),
                                           Sjis("ﾀｶﾊｼ ﾐｻｷ")};
    const std::vector<std::string> prefectures = {Sjis("静岡"), Sjis("福岡"), Sjis("東京"), Sjis("大阪"),
                                                  Sjis("香川"), Sjis("愛知")};
    const std::vector<std::string> classes = {"A1", "A2", "B1", "B2"};
    // The ideographic blank is two bytes in CP932, which is why name padding below steps in twos.
    const std::string wide = Sjis("　");
    // A fixed seed makes every run build the same file, so timings compare across runs.
    std::mt19937 rng(20240401);
    // Uniform index over the whole vector; each call advances the shared generator.
    auto pick = [&rng](const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    };

    std::string file;
    // One allocation for the whole file: records times the fixed record size.
    file.reserve(static_cast<size_t>(records) * ap::kRacerRecordBytes);
    for (int k = 0; k < records; ++k) {
        // The registration number opens each record and is four digits while k stays below 7000.
        std::string r = std::to_string(3000 + k);
        std::string name = pick(family) + wide + pick(given);
        while (name.size() + 2 <= 16) name += wide;
        r += Fixed(name, 16) + Fixed(pick(kana), 15) + Fixed(pick(prefectures), 4) + pick(classes);
        r += "S" + Digits(rng, 6, 999999) + "1" + Digits(rng, 2, 60) + Digits(rng, 3, 180) + Digits(rng, 2, 60);
        r += "O ";
        r += Digits(rng, 4, 899) + Digits(rng, 4, 700) + Digits(rng, 3, 99) + Digits(rng, 3, 99) +
             Digits(rng, 3, 200) + Digits(rng, 2, 12) + Digits(rng, 2, 5) + Digits(rng, 3, 25);
        for (int c = 0; c < 6; ++c)
            r += Digits(rng, 3, 60) + Digits(rng, 4, 900) + Digits(rng, 3, 30) + Digits(rng, 3, 600);
        r += pick(classes) + pick(classes) + pick(classes) + Digits(rng, 4, 800) + Digits(rng, 4, 800) + "00000" +
             "20230501" + "20231031" + Digits(rng, 3, 130);
        for (int c = 0; c < 6; ++c) r += Digits(rng, 3, 40) + Digits(rng, 3, 40) + std::string(28, '0');
        r += Fixed(pick(family), 8) + Fixed("", 2);
        // Every field above has a fixed width, so a length other than kRacerRecordBytes means the
        // layout drifted; throwing stops the benchmark from timing malformed data.
        if (r.size() != static_cast<size_t>(ap::kRacerRecordBytes)) throw std::logic_error("record layout");
        file += r;
    }
    return file;
}

// The file on disk for the whole run, removed at exit.
struct RacerFileOnDisk {
    // Members initialise in declaration order, so the bytes exist before the constructor writes
    // them.
    std::string bytes = MakeRacerFile(ap::kMaxRacers);
    // The process id in the name keeps parallel runs from sharing one file.
    fs::path path = fs::temp_directory_path() / ("aqbench-fan-" + std::to_string(::getpid()) + ".txt");
    RacerFileOnDisk() { std::ofstream(path, std::ios::binary) << bytes; }
    ~RacerFileOnDisk() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

// Built on first call only, so generation and the disk write happen once, outside any timed loop;
// the static's destructor removes the file at exit.
const RacerFileOnDisk& File() {
    static RacerFileOnDisk file;
    return file;
}

void BM_LoadRacerFile(benchmark::State& state) {
    const auto& file = File();
    const std::u16string path = ap::FromUtf8(file.path.string());
    for (auto _ : state) {
        // A fresh store each iteration, so every load starts from an empty race day.
        ap::RaceDayStore store;
        ap::LoadRacerFile(store, path);
        benchmark::DoNotOptimize(store.RacerCount);
    }
    // Reports throughput as file bytes per iteration, comparable with the two whole-buffer decode
    // benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes.size()));
}
BENCHMARK(BM_LoadRacerFile)->Unit(benchmark::kMicrosecond);

// Every named field of every record decoded once, as a full member list would.
void BM_DecodeEveryField(benchmark::State& state) {
    // Records are cut once outside the loop, so only the field accessors are timed.
    const auto records = ap::ParseRacerRecords(File().bytes);
    for (auto _ : state) {
        size_t n = 0;
        double sum = 0;
        for (const auto& r : records) {
            n += r.NameKanji().size() + r.NameKana().size() + r.HomePrefecture().size() + r.Class().size();
            sum += r.WinRate() + r.TopTwoRate() + r.AverageStart() + r.CurrentAbility();
            for (int c = 1; c <= 6; ++c) sum += r.CourseStarts(c) + r.CourseAverageStart(c) + r.CourseFirsts(c);
        }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DecodeEveryField)->Unit(benchmark::kMicrosecond);

void BM_DecodeCp932WholeBuffer(benchmark::State& state) {
    const std::string& bytes = File().bytes;
    for (auto _ : state) {
        std::u16string text = ap::DecodeCp932(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCp932WholeBuffer)->Unit(benchmark::kMicrosecond);

// The bare conversion for reference: one handle, one call over the whole buffer.
void BM_IconvWholeBuffer(benchmark::State& state) {
    const std::string& bytes = File().bytes;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // iconv_open signals an unknown encoding by returning (iconv_t)-1 rather than null.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("iconv has no CP932");
        return;
    }
    // Each CP932 character, one or two bytes, becomes one UTF-16 unit of two bytes, so twice the
    // input is enough.
    std::vector<char> out(bytes.size() * 2 + 16);
    for (auto _ : state) {
        // Null arguments reset the shift state, so each iteration converts from the initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // POSIX iconv takes a non-const char**, though it only reads the input.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_IconvWholeBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
