// The synthetic race-day generator: determinism, the file layouts the readers rely on, the
// special cases of the results file, agreement between entry and results, and the archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "history/race_history.h"
#include "input/archive.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::RunGenerator;
using aptest::TempDir;

// The six files one generated day produces: a racer file, an entry file and a results file, each
// as plain text and as an archive. Their names carry the day the default options give.
const std::vector<std::string> kDayFiles = {"fan2404.txt", "fan2404.lzh", "B240401.TXT",
                                            "b240401.lzh", "K240401.TXT", "k240401.lzh"};

// One generated day (seed 7, default options) shared by the tests of this file.
const TempDir& Day() {
    // These are static, so the generator runs once per test binary and every test reads the same
    // files. The status check repeats on each call, but the run does not.
    static TempDir dir;
    static int status = RunGenerator(dir.path(), 7);
    EXPECT_EQ(status, 0);
    return dir;
}

// Splits the raw bytes into lines and decodes each line from CP932.
std::vector<std::u16string> DecodedLines(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<std::u16string> lines;
    for (std::string_view line : ap::SplitLines(bytes)) lines.push_back(ap::DecodeCp932(line));
    return lines;
}

bool AllDigits(std::u16string_view text) {
    // An empty field does not count as all digits, so a blank number fails every check that uses
    // this.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::set<std::string> RacerNumbers(const std::string& racerFile) {
    std::set<std::string> numbers;
    // Racer records are 412 bytes each, with the number in the first four. A trailing partial
    // record is ignored.
    for (std::size_t i = 0; i + 412 <= racerFile.size(); i += 412) numbers.insert(racerFile.substr(i, 4));
    return numbers;
}

struct EntryRace {
    std::u16string header;
    std::vector<std::u16string> boats;
};
struct EntryBlock {
    int venue = 0;
    // hasData becomes false for a block whose second line is empty, which is a venue listed
    // without races.
    bool hasData = true;
    std::vector<EntryRace> races;
};

// Walks the entry file the way the loader does; fails the test on a layout it cannot follow.
std::vector<EntryBlock> ReadEntryBlocks(const std::vector<std::u16string>& lines) {
    std::vector<EntryBlock> blocks;
    std::size_t i = 1;  // line 1 is skipped
    // When the lines run out, next() records a failure and returns a shared empty string. A
    // truncated file therefore ends the walk with failures instead of indexing past the end.
    auto next = [&]() -> const std::u16string& {
        static const std::u16string empty;
        if (i >= lines.size()) {
            ADD_FAILURE() << "entry file ends inside a block";
            return empty;
        }
        return lines[i++];
    };
    while (i < lines.size()) {
        const std::u16string head = next();
        // FINALB closes the file, so it must be the last line.
        if (head == u"FINALB") {
            EXPECT_EQ(i, lines.size()) << "FINALB is not the last line";
            break;
        }
        EntryBlock block;
        // A block head is the two-digit venue followed by BBGN. Left and Mid take 1-based columns.
        EXPECT_EQ(ap::Mid(head, 3, 4), u"BBGN");
        block.venue = static_cast<int>(ap::ReadInteger(ap::Left(head, 2)));
        // An empty second line marks a venue without data, which is followed by five more lines
        // and no races.
        if (next().empty()) {
            block.hasData = false;
            for (int k = 0; k < 5; ++k) next();
            blocks.push_back(block);
            continue;
        }
        for (int k = 0; k < 9; ++k) next();
        std::u16string current = next();  // line 12
        // Each race is a separator line (checked for BEND), then its header, four skipped lines
        // and six boat lines. The 99-race cap and the end-of-file check stop a walk that never
        // finds BEND.
        while (!ap::EndsWith(current, u"BEND") && i < lines.size() && block.races.size() < 99) {
            EntryRace race;
            race.header = next();
            for (int k = 0; k < 4; ++k) next();
            for (int b = 0; b < 6; ++b) race.boats.push_back(next());
            block.races.push_back(race);
            current = next();
        }
        blocks.push_back(block);
    }
    EXPECT_FALSE(lines.empty() || lines.back() != u"FINALB") << "last line is not FINALB";
    return blocks;
}

TEST(Generator, SameSeedGivesTheSameBytesAndAnotherSeedOthers) {
    TempDir again, other;
    // A second run with seed 7 must match the shared day byte for byte. Seed 8 must differ in
    // every file, archives included.
    ASSERT_EQ(RunGenerator(again.path(), 7), 0);
    ASSERT_EQ(RunGenerator(other.path(), 8), 0);
    for (const std::string& name : kDayFiles) {
        ASSERT_TRUE(fs::is_regular_file(Day() / name)) << name;
        EXPECT_EQ(ReadBytes(Day() / name), ReadBytes(again / name)) << name;
        EXPECT_NE(ReadBytes(Day() / name), ReadBytes(other / name)) << name;
    }
    EXPECT_NE(RunGenerator(other.path(), 7, "--venues 5 2>/dev/null"), 0);  // too few venues for every special case
}

TEST(Generator, RacerFileHoldsWholeRecordsWithOneNumberTwice) {
    const std::string file = ReadBytes(Day() / "fan2404.txt");
    // Only whole records are allowed: the size must be a multiple of 412.
    ASSERT_EQ(file.size() % 412, 0u);
    const std::size_t count = file.size() / 412;
    EXPECT_GE(count, 1500u);
    EXPECT_LE(count, 1700u);

    std::map<std::string, std::vector<std::string>> namesByNumber;
    std::set<std::string> classes;
    int withoutCourseData = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string record = file.substr(i * 412, 412);
        // Offsets here are 0-based. The number is bytes 0–3, the name 4–19, the class 39–40, the
        // win rate 58–61 in hundredths, and the six 13-byte course fields 82–159.
        ASSERT_TRUE(AllDigits(ap::DecodeCp932(record.substr(0, 4)))) << "record " << i + 1;
        namesByNumber[record.substr(0, 4)].push_back(record.substr(4, 16));
        classes.insert(record.substr(39, 2));
        const double winRate = ap::ReadNumber(ap::DecodeCp932(record.substr(58, 4))) / 100;
        EXPECT_TRUE(winRate >= 0 && winRate <= 8.5) << "record " << i + 1;
        // A record blank over all six course fields has no course data, and at least one such
        // record must exist.
        if (record.substr(82, 78) == std::string(78, ' ')) ++withoutCourseData;
    }
    EXPECT_EQ(classes, (std::set<std::string>{"A1", "A2", "B1", "B2"}));
    EXPECT_GT(withoutCourseData, 0);
    // Exactly one number may occur twice, and its two records must carry different names.
    int twice = 0;
    for (const auto& [number, names] : namesByNumber)
        if (names.size() > 1) {
            ++twice;
            EXPECT_EQ(names.size(), 2u);
            EXPECT_NE(names[0], names[1]) << number;
        }
    EXPECT_EQ(twice, 1);
}

TEST(Generator, EntryFileFollowsTheColumnLayout) {
    const std::vector<EntryBlock> blocks = ReadEntryBlocks(DecodedLines(Day() / "B240401.TXT"));
    // Eight blocks: six with 12 races, one with 11, and one without data, as checked below.
    ASSERT_EQ(blocks.size(), 8u);
    const std::set<std::string> known = RacerNumbers(ReadBytes(Day() / "fan2404.txt"));

    std::set<int> venues;
    std::multiset<std::size_t> raceCounts;
    std::set<std::u16string> betTypes;
    int withoutData = 0, fixedEntries = 0, found = 0, missing = 0, hayami = 0;
    for (const EntryBlock& block : blocks) {
        EXPECT_TRUE(block.venue >= 1 && block.venue <= 24);
        EXPECT_TRUE(venues.insert(block.venue).second) << "venue twice: " << block.venue;
        if (!block.hasData) {
            ++withoutData;
            continue;
        }
        raceCounts.insert(block.races.size());
        for (const EntryRace& race : block.races) {
            // The header's full-width colon anchors its fields, and p is its 1-based column. The
            // time is the five characters starting two before the colon, with the hour's first
            // digit a full-width 0 to 2.
            const std::size_t colon = race.header.find(u'：');
            ASSERT_NE(colon, std::u16string::npos) << ap::ToUtf8(race.header);
            const int p = static_cast<int>(colon) + 1;
            const std::u16string time = ap::Mid(race.header, p - 2, 5);
            EXPECT_TRUE(time[0] >= u'０' && time[0] <= u'２' && time[4] >= u'０' && time[4] <= u'９') << ap::ToUtf8(time);
            // The bet types sold start three columns after the colon, past the two minute digits.
            betTypes.insert(ap::Trim(ap::Mid(race.header, p + 3, 10)));
            // Column 13 holds the fixed-entry mark when the race has one.
            if (ap::Trim(ap::Mid(race.header, 13, 4)) == u"進入固定") ++fixedEntries;
            for (const std::u16string& boat : race.boats) {
                // The racer number is columns 3–6 of a boat line. Numbers absent from the racer
                // file are counted, so the test can require both kinds below.
                const std::u16string number = ap::Mid(boat, 3, 4);
                ASSERT_TRUE(AllDigits(number)) << ap::ToUtf8(boat);
                (known.count(ap::ToUtf8(number)) ? found : missing)++;
                EXPECT_EQ(ap::Mid(boat, 7, 4).size(), 4u);
                // Columns 21 and 47 hold the decimal points of two rate fields, so a shifted
                // column fails this check.
                EXPECT_EQ(ap::Mid(boat, 21, 1) + ap::Mid(boat, 47, 1), u"..") << ap::ToUtf8(boat);  // rates
                // Columns 72–73, when not blank, name another race of the same venue. The value
                // must therefore lie between 1 and the venue's race count.
                const std::u16string other = ap::Trim(ap::Mid(boat, 72, 2));
                if (!other.empty()) {
                    ++hayami;
                    const long long r = ap::ReadInteger(other);
                    EXPECT_TRUE(r >= 1 && r <= static_cast<long long>(block.races.size())) << ap::ToUtf8(boat);
                }
            }
        }
    }
    EXPECT_EQ(withoutData, 1);
    EXPECT_EQ(raceCounts.count(11), 1u);
    EXPECT_EQ(raceCounts.count(12), 6u);
    EXPECT_EQ(betTypes, (std::set<std::u16string>{u"連複", u"連単", u"連単連複"}));
    EXPECT_GT(fixedEntries, 0);
    EXPECT_GT(hayami, 0);
    // Unknown racers must occur but stay rare, with more than twenty found for each one missing.
    EXPECT_GT(missing, 0);
    EXPECT_GT(found, 20 * missing);

    TempDir all;
    // A run with all 24 venues and another date names its racer file after that date's month and
    // yields 24 blocks.
    ASSERT_EQ(RunGenerator(all.path(), 3, "--venues 24 --date 241015"), 0);
    EXPECT_TRUE(fs::is_regular_file(all / "fan2410.txt"));
    EXPECT_EQ(ReadEntryBlocks(DecodedLines(all / "B241015.TXT")).size(), 24u);
}

// The results file read as the readers read it, checked against the entry file of the same day.
TEST(Generator, ResultsFileHasTheSpecialCasesAndAgreesWithTheEntryFile) {
    const std::vector<std::u16string> lines = DecodedLines(Day() / "K240401.TXT");
    std::map<int, EntryBlock> entry;
    for (const EntryBlock& block : ReadEntryBlocks(DecodedLines(Day() / "B240401.TXT"))) entry[block.venue] = block;

    std::map<std::string, int> seen;
    for (std::size_t begin = 0; begin < lines.size(); ++begin) {
        const std::u16string& head = lines[begin];
        // A results block starts with a six-character head: the two-digit venue followed by KBGN.
        // Any other line is passed over.
        if (head.size() != 6 || ap::Mid(head, 3, 4) != u"KBGN") continue;
        const int venue = static_cast<int>(ap::ReadInteger(ap::Left(head, 2)));
        ASSERT_TRUE(entry.count(venue)) << venue;
        const EntryBlock& block = entry[venue];
        // The venue without entry data must get the placeholder block in the results as well.
        if (!block.hasData) {
            // The official placeholder: line 1 empty (not finished), the end line as line 7.
            ++seen["placeholder"];
            ASSERT_LT(begin + 7, lines.size());
            EXPECT_TRUE(lines[begin + 1].empty());
            EXPECT_EQ(lines[begin + 7], ap::TwoDigits(venue) + u"KEND");
            continue;
        }
        // begin + 27 is the first race header, or the END line when the venue's day was cancelled.
        ASSERT_LT(begin + 27, lines.size());
        if (lines[begin + 1].empty()) ++seen["unfinished"];
        if (ap::Mid(ap::Trim(lines[begin + 27]), 4, 3) == u"END") {
            ++seen["cancelled"];
            continue;
        }
        std::size_t h = begin + 27;
        for (const EntryRace& race : block.races) {
            // The race name is its 1-based index in the entry block followed by R.
            const std::u16string name = ap::IntegerText(static_cast<long long>(&race - &block.races[0] + 1)) + u"R";
            if (ap::Mid(lines[h], 3, 4) == u"KEND" || ap::Mid(lines[h], 3, 4) == u"KBGN") break;  // unfinished
            ASSERT_EQ(ap::Trim(ap::Mid(lines[h], 3, 3)), name) << venue << " line " << h + 1;
            ++seen["races"];
            std::vector<std::u16string> boatOf;  // finishing order
            for (int k = 3; k <= 8; ++k) {
                const std::u16string& f = lines[h + k];
                // When column 39 reads as 0, the course and the F mark sit one column further
                // right, and shift records this.
                const int shift = ap::ReadNumber(ap::Mid(f, 39, 1)) != 0 ? 0 : 1;
                const std::u16string code = ap::Mid(f, 3, 2), boat = ap::Mid(f, 7, 1);
                const int b = static_cast<int>(ap::ReadInteger(boat));
                ASSERT_TRUE(b >= 1 && b <= 6) << ap::ToUtf8(f);
                // The racer number in columns 9–12 must match the entry file's boat line for the
                // same boat.
                EXPECT_EQ(ap::Mid(f, 9, 4), ap::Mid(race.boats[static_cast<std::size_t>(b - 1)], 3, 4)) << ap::ToUtf8(f);
                const std::u16string course = ap::Mid(f, 39 + shift, 1);
                // A K code has no course. Every other code shows a course from 1 to 6, and an F
                // code also carries an F mark.
                if (code[0] == u'K') {
                    EXPECT_EQ(course, u" ");
                } else {
                    EXPECT_TRUE(course >= u"1" && course <= u"6") << ap::ToUtf8(f);
                }
                if (code[0] == u'F') {
                    EXPECT_EQ(ap::Mid(f, 43 + shift, 1), u"F");
                }
                if (shift == 1 && code[0] != u'K') ++seen["shift"];
                if (code[0] == u'F' || code[0] == u'L' || code[0] == u'K') ++seen[std::string("refund ") + char(code[0])];
                // A dead heat is two consecutive lines with the same numeric place. Exactly two
                // must occur across the whole file.
                if (k > 3 && AllDigits(code) && code == ap::Mid(lines[h + k - 1], 3, 2)) ++seen["dead heat"];
                boatOf.push_back(boat);
            }
            // h + 10 holds either the win line or the void-race notice.
            std::size_t at = h + 10;
            if (ap::Trim(lines[at]) == u"レース不成立") {
                ++seen["void race"];
                h = at + 1;  // the next header follows at once
                continue;
            }
            if (ap::Mid(lines[at], 17, 3) == u"特払い") {
                ++seen["special payout"];
            } else {
                // Without a special payout, the win line names the first finisher at column 14.
                EXPECT_EQ(ap::Mid(lines[at], 14, 1), boatOf[0]);
            }
            // Longer lines show a second win boat or a third place boat, and each case must occur
            // somewhere.
            if (lines[at].size() >= 30) ++seen["two win boats"];
            if (lines[at + 1].size() >= 46) ++seen["three place boats"];
            at += 2;
            // One empty line may come before the pair lines or the 不成立 notice, and it is skipped.
            if (lines[at].empty()) ++at;
            if (ap::Right(lines[at], 3) == u"不成立") {
                ++seen["pairs void"];
                h = at + 1;
                continue;
            }
            std::u16string type;
            // Pair lines run until the first empty line. A blank type column continues the type
            // above it.
            for (; !lines[at].empty(); ++at) {
                const std::u16string& pair = lines[at];
                const std::u16string named = ap::Trim(ap::Mid(pair, 9, 2));
                if (named.empty()) ++seen["continuation"];
                else type = named;
                const std::u16string combination = ap::Trim(ap::Mid(pair, 14, 6));
                // Columns 23–29 and 36–39 must be digits on every pair line, continuation lines
                // included.
                EXPECT_TRUE(AllDigits(ap::Trim(ap::Mid(pair, 23, 7)))) << ap::ToUtf8(pair);
                EXPECT_TRUE(AllDigits(ap::Trim(ap::Mid(pair, 36, 4)))) << ap::ToUtf8(pair);
                if (named.empty()) continue;  // a dead heat's second combination
                const std::u16string firstTwo = boatOf[0] + u"-" + boatOf[1];
                const std::u16string sorted = std::min(boatOf[0], boatOf[1]) + u"-" + std::max(boatOf[0], boatOf[1]);
                // For 連単 the combination is the first two finishers in order; other types list the
                // lower boat first.
                EXPECT_EQ(combination, type == u"連単" ? firstTwo : sorted) << ap::ToUtf8(pair);
                // The type must be among the bet types the entry header sells, read after the
                // colon as in the entry test.
                const std::u16string sold = ap::Trim(ap::Mid(race.header, static_cast<int>(race.header.find(u'：')) + 4, 10));
                EXPECT_NE(sold.find(type), std::u16string::npos) << "bet type not sold: " << ap::ToUtf8(pair);
            }
            // A race's pair lines end with two empty lines, and the next header follows them.
            EXPECT_TRUE(lines[at + 1].empty());
            h = at + 2;
        }
        // After the last race, or after an early break, the block must end with KEND.
        EXPECT_EQ(ap::Mid(lines[h], 3, 4), u"KEND") << venue;
    }
    EXPECT_EQ(lines.front(), u"STARTK");
    EXPECT_EQ(seen["placeholder"], 1);
    for (const char* kase : {"unfinished", "cancelled", "void race", "pairs void", "special payout", "shift",
                             "refund F", "refund L", "refund K", "two win boats", "three place boats"})
        EXPECT_GE(seen[kase], 1) << kase;
    EXPECT_GE(seen["continuation"], 3);
    EXPECT_EQ(seen["dead heat"], 2);
    EXPECT_EQ(seen["races"], 12 * 4 + 11 + 8);  // four full venues, the 11-race one, 8 unfinished
}

TEST(Generator, ArchivesStoreThePlainFiles) {
    for (const auto& [archive, plain] : std::vector<std::pair<std::string, std::string>>{
             {"fan2404.lzh", "fan2404.txt"}, {"b240401.lzh", "B240401.TXT"}, {"k240401.lzh", "K240401.TXT"}}) {
        const std::string bytes = ReadBytes(Day() / archive);
        // Bytes 2–6 of the archive give its method. -lh0- stores members uncompressed, so the
        // extracted file must equal the plain one.
        EXPECT_EQ(bytes.substr(2, 5), "-lh0-") << archive;
        TempDir out;
        // ExtractArchive is called with a null first argument and writes the member under the name
        // given last.
        ASSERT_TRUE(ap::ExtractArchive(nullptr, ap::FromUtf8((Day() / archive).string()), out.text(), u"~member.tmp"))
            << archive;
        EXPECT_EQ(ReadBytes(out / "~member.tmp"), ReadBytes(Day() / plain)) << archive;
    }
}

}  // namespace

namespace {

// The days before the day for a race history: archives only, every one a day the history takes,
// each with races of its own ridden by the day's racers, across a leap day and a racer period.
TEST(GeneratorHistory, DaysBeforeTheDayMakeARaceHistoryOfTheSameRacers) {
    TempDir dir;
    // The five history days run back across a leap day. An earlier racer period's file is archived
    // with them.
    ASSERT_EQ(RunGenerator(dir.path(), 7, "--date 240302 --history-days 5"), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "history")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The history folder holds only archives: one entry and one results archive per day, plus one
    // racer archive.
    EXPECT_EQ(names, (std::vector<std::string>{"b240226.lzh", "b240227.lzh", "b240228.lzh", "b240229.lzh", "b240301.lzh",
                                               "fan2310.lzh", "k240226.lzh", "k240227.lzh", "k240228.lzh", "k240229.lzh",
                                               "k240301.lzh"}));
    // Neighbouring days must have races of their own, not copies of each other.
    EXPECT_NE(ReadBytes(dir / "history" / "k240228.lzh"), ReadBytes(dir / "history" / "k240229.lzh"));

    ap::RaceHistory history((dir / "h.db").string());
    const ap::HistoryUpdate u = ap::UpdateHistory(history, ap::FromUtf8((dir / "history").string()));
    // Every history day must be read in full: none unreadable, none unfinished, and no notes.
    EXPECT_EQ(u.DaysAdded, 5);
    EXPECT_EQ(u.DaysUnreadable, 0);
    EXPECT_EQ(u.DaysUnfinished, 0);
    EXPECT_TRUE(u.Notes.empty());

    // The racers of the day itself have raced in those days.
    const ap::HistoryDay day = ap::ReadHistoryDay(20240302, ReadBytes(dir / "K240302.TXT"), ReadBytes(dir / "B240302.TXT"));
    int withPast = 0, racers = 0;
    for (const ap::HistoryRace& race : day.Races)
        for (const ap::HistoryBoat& boat : race.Boats) {
            // Boats whose Racer is 0 are left out of the count.
            if (boat.Racer == 0) continue;
            ++racers;
            if (!history.RacesOfRacer(boat.Racer, 20240101, 20240302).empty()) ++withPast;
        }
    ASSERT_GT(racers, 0);
    // More than half of the day's racers must have a race in the history window.
    EXPECT_GT(withPast * 2, racers);
}

}  // namespace
