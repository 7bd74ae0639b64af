// gen_raceday: a synthetic race day for tests, benchmarks and the demo.
//
//   gen_raceday --seed N --out FOLDER [--venues K] [--date YYMMDD] [--finished] [--history-days D]
//
// Writes into FOLDER (created when missing), all from the seed alone (same seed, same bytes):
//   fanYYMM.txt  racer statistics file, 1600 records of 412 bytes, no line ends (the file of the
//                period in force: fan2404 for a day from April to September 2024, fan2410 from
//                October 2024 to March 2025)
//   BYYMMDD.TXT  entry file          KYYMMDD.TXT  results file of the same day
//   fanYYMM.lzh, bYYMMDD.lzh, kYYMMDD.lzh  the same files stored (-lh0-, level 0 header) in LZH
//                archives, members named fanYYMM.txt, BYYMMDD.TXT, KYYMMDD.TXT
// Text files are code page 932 with CR LF line ends. Defaults: 8 venues (6 to 24), date 240401.
// With --history-days D (1 to 1500), FOLDER/history/ gets the D days before the day as the official
// archives only (bYYMMDD.lzh, kYYMMDD.lzh, every venue finished, as a race history is built from),
// each day with races of its own ridden by the same racers, and the racer archive of each period
// they fall in (fanYYMM.lzh).
// Only errors are printed (exit status 1; 2 for a wrong command line).
//
// The day. Venue blocks stand in descending venue number, in the same order in both files. By
// their place in the entry file (block 1 is the first):
//   block 1  normal venue.  1R: fixed entry ("進入固定"); boat 3 rides the racer whose registration
//            number has two records in the racer file (the second with another name); boat 5 rides
//            a newcomer missing from the racer file (number 53xx). Every venue has one newcomer.
//            2R: boat with a flying start, finish code "F ", start "F0.0x" (refund).
//            3R: dead heat for second ("01","02","02"): place line with three boats, exacta and
//                quinella each with a continuation line (blank bet type).
//            5R: void race: line H+10 "レース不成立", the next race's header on the line after it.
//            9R: exacta and quinella void: one finisher, the others "F ","F ","F ","L ","K ";
//                place line "不成立"; the first pair line ends in "不成立", the next header follows.
//   block 2  meeting cancelled in the results file (line 27 of its block is "jjKEND"); a full
//            programme in the entry file.
//   block 3  no data in the entry file (7 lines, line 2 empty); in the results file the 8-line
//            placeholder block of a venue whose results are not in (line 1 empty).
//   block 4  11 races.  2R: an empty line between the place line and the first pair line.
//            4R: dead heat for first ("01","01"): two win boats (at 14 and 30), exacta both ways
//                (the second as a continuation line), one quinella line.
//            6R: late start, finish code "L ", start "L1.xx".  7R: absent boat, finish code "K ",
//                no course, no start.  8R: the third finishing line is shifted one column right
//                from 39 on (blank at 39, course at 40).  10R: no winning technique under the
//                header; it stands at 50-59 of the exacta line.  11R: win line "特払い" 70 yen.
//   block 5  results not finished: line 1 of its results block empty, sections of 1R-8R only
//            (with --finished: a normal venue, so the day's results are all in).
//   others   normal venues with 12 races.
// Bet types after the closing time: 1R "連複" (quinella lines only in the results), 2R "連単"
// (exacta lines only), the rest "連単連複" (exacta lines, then quinella lines). Other races take a
// fixed entry now and then; racers who ride twice carry the other race's number as 早見. A race
// section ends with its pair lines and two empty lines; the results file opens with "STARTK" and
// ends with "FINALK", the entry file opens with "STARTB" and ends with "FINALB".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "gen/files.h"
#include "gen/lzh.h"
#include "gen/model.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    std::uint64_t seed = 1;
    fs::path out;
    int venues = 8;
    std::string date = "240401";
    bool allFinished = false;
    int historyDays = 0;
};

bool ParseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

bool ValidDate(const std::string& date) {
    std::uint64_t v = 0;
    if (date.size() != 6 || !ParseNumber(date, v)) return false;
    const int month = std::stoi(date.substr(2, 2)), day = std::stoi(date.substr(4, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    bool haveOut = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--finished") {
            options.allFinished = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        std::uint64_t n = 0;
        if (arg == "--seed") {
            if (!ParseNumber(value, n)) return false;
            options.seed = n;
        } else if (arg == "--out") {
            if (value.empty()) return false;
            options.out = value;
            haveOut = true;
        } else if (arg == "--venues") {
            if (!ParseNumber(value, n) || n < 6 || n > 24) return false;
            options.venues = static_cast<int>(n);
        } else if (arg == "--history-days") {
            if (!ParseNumber(value, n) || n < 1 || n > 1500) return false;
            options.historyDays = static_cast<int>(n);
        } else if (arg == "--date") {
            if (!ValidDate(value)) return false;
            options.date = value;
        } else {
            return false;
        }
    }
    return haveOut;
}

void Store(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The plain file and its archive.
void StoreWithArchive(const fs::path& folder, const std::string& plainName, const std::string& archiveName,
                      const std::string& bytes, std::uint32_t dosTime) {
    Store(folder / plainName, bytes);
    Store(folder / archiveName, gen::LzhStoredArchive(plainName, bytes, dosTime));
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The days before `day`: archives only, all finished, the racers of the seed, races of each date.
void WriteHistoryDays(const Options& options, const std::chrono::year_month_day& day) {
    const fs::path folder = options.out / "history";
    fs::create_directories(folder);
    std::set<std::string> racerFiles;
    for (int back = options.historyDays; back >= 1; --back) {
        const std::chrono::year_month_day d{std::chrono::sys_days{day} - std::chrono::days{back}};
        const int year = static_cast<int>(d.year()), month = static_cast<int>(static_cast<unsigned>(d.month())),
                  dom = static_cast<int>(static_cast<unsigned>(d.day()));
        const std::uint64_t raceSeed = options.seed * 1000003u + static_cast<std::uint64_t>(year * 10000 + month * 100 + dom);
        const gen::RaceDay raceDay = gen::MakeRaceDay(options.seed, options.venues, year, month, dom, true, raceSeed);
        const std::string yymmdd = TwoDigits(year % 100) + TwoDigits(month) + TwoDigits(dom);
        const std::uint32_t dosTime = gen::DosTimestamp(year, month, dom, 6, 0);
        Store(folder / ("b" + yymmdd + ".lzh"), gen::LzhStoredArchive("B" + yymmdd + ".TXT", gen::WriteEntryFile(raceDay), dosTime));
        Store(folder / ("k" + yymmdd + ".lzh"),
              gen::LzhStoredArchive("K" + yymmdd + ".TXT", gen::WriteResultsFile(raceDay), dosTime));
        const std::string fan = gen::RacerFileStem(raceDay);
        if (racerFiles.insert(fan).second)
            Store(folder / (fan + ".lzh"), gen::LzhStoredArchive(fan + ".txt", gen::WriteRacerFile(raceDay), dosTime));
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: gen_raceday --seed N --out FOLDER [--venues K (6-24)] [--date YYMMDD] [--finished]"
                     " [--history-days D (1-1500)]\n");
        return 2;
    }
    try {
        const int yy = std::stoi(options.date.substr(0, 2));
        const int month = std::stoi(options.date.substr(2, 2));
        const int day = std::stoi(options.date.substr(4, 2));
        const gen::RaceDay raceDay = gen::MakeRaceDay(options.seed, options.venues, 2000 + yy, month, day, options.allFinished);

        fs::create_directories(options.out);
        const std::uint32_t dosTime = gen::DosTimestamp(2000 + yy, month, day, 6, 0);
        const std::string fan = gen::RacerFileStem(raceDay);
        StoreWithArchive(options.out, fan + ".txt", fan + ".lzh", gen::WriteRacerFile(raceDay), dosTime);
        StoreWithArchive(options.out, "B" + options.date + ".TXT", "b" + options.date + ".lzh",
                         gen::WriteEntryFile(raceDay), dosTime);
        StoreWithArchive(options.out, "K" + options.date + ".TXT", "k" + options.date + ".lzh",
                         gen::WriteResultsFile(raceDay), dosTime);
        if (options.historyDays > 0)
            WriteHistoryDays(options, std::chrono::year_month_day{std::chrono::year{2000 + yy}, std::chrono::month{static_cast<unsigned>(month)},
                                                                  std::chrono::day{static_cast<unsigned>(day)}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_raceday: %s\n", e.what());
        return 1;
    }
    return 0;
}
