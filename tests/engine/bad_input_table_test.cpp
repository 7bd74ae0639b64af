// The README's "Bad input" table is a promise to the user: each row names a bad input, the message
// boxes it gets, in order, and what is kept. This test reads the rows from README.md, runs each case
// through the engine with a ScriptedPlatform and compares the messages shown (text and icon); what
// is kept is asserted by each case. A row without a case, or a case without a row, fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "results/forecast_check.h"
#include "results/result_panel.h"
#include "raceday/check_command.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "raceday/startup.h"
#include "test_support.h"

namespace {

using namespace ap;
using namespace aptest;
using namespace std::string_literals;
namespace fs = std::filesystem;

// One message box in the form the README table writes it, so engine output and table cells compare
// as plain strings.
struct Shown {
    std::string icon;  // as the table writes it
    std::string text;  // UTF-8, CR written as "\r"
};

// Maps each icon to the word used in the table's (icon) markers; an unlisted value gives ?.
std::string IconName(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None: return "plain";
        case MsgIcon::Warning: return "warning";
        case MsgIcon::Information: return "information";
        case MsgIcon::Question: return "question";
        case MsgIcon::Error: return "error";
    }
    return "?";
}

std::vector<Shown> ShownBy(const ScriptedPlatform& platform) {
    std::vector<Shown> shown;
    for (const auto& m : platform.messages) {
        std::string text = ToUtf8(m.text);
        // Each CR becomes the two characters \r so a message fits on one table line; p moves past
        // the inserted pair so it is not found again.
        for (size_t p = 0; (p = text.find('\r', p)) != std::string::npos; p += 2) text.replace(p, 1, "\\r");
        shown.push_back({IconName(m.icon), text});
    }
    return shown;
}

// getline splits on LF only, so each line of a CR LF file keeps its CR, and adding LF makes the
// result CR LF again.
std::string Lines(const std::string& bytes, size_t from, size_t count) {
    std::istringstream in(bytes);
    std::string line, out;
    for (size_t i = 0; std::getline(in, line); ++i)
        if (i >= from && i < from + count) out += line + "\n";
    return out;
}

// The first `count` lines of a CR LF file, ends kept.
std::string Head(const std::string& bytes, size_t count) { return Lines(bytes, 0, count); }

// A file without the lines from the one equal to `first` up to and including the one equal to `last`.
std::string Without(const std::string& bytes, const std::string& first, const std::string& last) {
    // Cuts from the start of the first line to just past the CR LF of the last; the search for
    // last starts at a so an earlier equal line is not taken. Without(k, "23KBGN", "23KEND") drops
    // that whole block.
    const size_t a = bytes.find(first + "\r\n");
    const size_t b = bytes.find(last + "\r\n", a);
    return bytes.substr(0, a) + bytes.substr(b + last.size() + 2);
}

// A generated day in a program folder that is its data folder too, its entry file loaded.
struct Day {
    TempDir dir;
    RaceDayStore store;
    ScriptedPlatform platform;
    Day() {
        // With no date argument the generator writes the 240401 files that the load below and the
        // cases use.
        EXPECT_EQ(RunGenerator(dir.path(), 7), 0);
        store.AppFolder = dir.text();
        store.ArchiveSupport = 1;
        EXPECT_TRUE(LoadEntryFile(store, platform, nullptr, dir.text() + u"/B240401.TXT").loaded);
        // Messages of the good load are cleared so each case sees only those of its own input.
        platform.messages.clear();
    }
    std::string Bytes(const std::string& name) { return ReadBytes(dir / name); }
};

// Loads `bytes` as entry file `name` over a loaded day and checks the day before is kept.
std::vector<Shown> LoadBadEntry(const std::string& name, const std::string& bytes) {
    Day day;
    const int venues = day.store.Day.Venues();
    // The bad file goes in a subfolder, so it cannot overwrite the day's own files and the move of
    // the data folder shows.
    fs::create_directory(day.dir / "new");
    WriteBytes(day.dir / "new" / name, bytes);
    const EntryLoadResult r =
        LoadEntryFile(day.store, day.platform, nullptr, day.dir.text() + u"/new/" + FromUtf8(name));
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(day.store.Day.EntryFileName, u"B240401.TXT");
    EXPECT_EQ(day.store.Day.Venues(), venues);
    EXPECT_EQ(day.store.DataFolder, day.dir.text() + u"/new/");  // the folder still moves
    for (const auto& e : fs::directory_iterator(day.dir.path()))
        EXPECT_NE(e.path().filename().string().rfind('~', 0), 0u) << "temporary file left: " << e.path();
    return ShownBy(day.platform);
}

// Start-up with `ini` as the settings file and, unless empty, `racer` as fan2404.txt.
struct Startup {
    TempDir dir;
    RaceDayStore store;
    ScriptedPlatform platform;
    StartupOutcome outcome{};
    // Start-up reads AquaProg.ini from the program folder; racer, when given, is written beside it
    // as fan2404.txt.
    Startup(const std::string& ini, const std::string* racer) {
        WriteBytes(dir / "AquaProg.ini", ini);
        if (racer) WriteBytes(dir / "fan2404.txt", *racer);
        outcome = LoadSettingsAndRacers(store, platform, nullptr, dir.text());
    }
};

// FanPATH and DataPATH both point at folder, FanDATA names fan2404.txt and F_Format is 2, every
// line ending CR LF.
std::string Settings(const std::string& folder) {
    return "[PATH]\r\nFanDATA=fan2404.txt\r\nFanPATH=" + folder + "/\r\nDataPATH=" + folder + "/\r\nF_Format=2\r\n";
}

// The racer file goes in a second folder named by FanPATH, not beside AquaProg.ini, so start-up
// must follow the settings to find it.
std::vector<Shown> StartWithRacers(const std::string& racer, int expectedCount, StartupOutcome expected) {
    TempDir folder;  // for the path in the settings only
    const std::string where = (folder.path()).string();
    WriteBytes(folder / "fan2404.txt", racer);
    Startup s(Settings(where), nullptr);
    EXPECT_EQ(s.outcome, expected);
    EXPECT_EQ(s.store.RacerCount, expectedCount);
    return ShownBy(s.platform);
}

// The result panel of venue slot 1, race 1 over results file `bytes`, shown as the main window shows
// its failure.
std::vector<Shown> PanelOver(const std::function<std::string(const std::string&)>& damage) {
    Day day;
    const std::string results = damage(day.Bytes("K240401.TXT"));
    WriteBytes(day.dir / "K240401.TXT", results);
    // With the archive gone, only the damaged plain results file is left for the panel to read.
    fs::remove(day.dir / "k240401.lzh");
    day.store.DataFolder = day.dir.text() + u"/";
    day.store.WK_RCnt = 1;
    day.store.WK_Race = 1;
    const ResultPanel panel = Result_Print(day.store, day.platform, nullptr, {day.store.WK_RCnt, day.store.WK_Race}, u" 1-2   1-3 ", u"連勝複式");
    EXPECT_FALSE(panel.Picture3Visible);
    EXPECT_EQ(ReadBytes(day.dir / "K240401.TXT"), results);  // the file is only read
    // The panel carries its failure instead of showing it; here it is shown as the main window
    // would, so the table compares it too.
    if (panel.Failure) day.platform.ShowMessage(nullptr, panel.Failure->Text, panel.Failure->Icon, MsgButtons::Ok);
    return ShownBy(day.platform);
}

// Each key must equal a README row name exactly; the function-local static builds the map once for
// both loops of the test.
const std::map<std::string, std::function<std::vector<Shown>()>>& Cases() {
    static const std::map<std::string, std::function<std::vector<Shown>()>> cases = {
        {"Empty entry file", [] { return LoadBadEntry("B240402.TXT", ""); }},
        {"Entry file ending inside a block",
         [] {
             Day day;
             // The first 40 lines of the day's entry file make a file that stops partway through.
             return LoadBadEntry("B240402.TXT", Head(day.Bytes("B240401.TXT"), 40));
         }},
        {"Venue number \"25\"",
         [] {
             Day day;
             std::string b = day.Bytes("B240401.TXT");
             // Only the first 23BBGN marker is changed, to 25BBGN; the rest of the file stays
             // valid.
             b.replace(b.find("23BBGN"), 6, "25BBGN");
             return LoadBadEntry("B240402.TXT", b);
         }},
        {"Truncated LZH entry archive",
         [] { return LoadBadEntry("b240402.lzh", ReadBytes(TestData("truncated.lzh"))); }},
        {"Racer file of odd length",
         [] { return StartWithRacers(std::string(3 * 412 + 100, ' '), 3, StartupOutcome::Ready); }},
        {"Racer file with 3001 records",
         [] { return StartWithRacers(std::string(3001 * 412, ' '), 0, StartupOutcome::Failed); }},
        {"Missing racer file",
         [] {
             TempDir folder;
             Startup s(Settings(folder.path().string()), nullptr);
             EXPECT_EQ(s.outcome, StartupOutcome::Ready);
             EXPECT_EQ(s.store.RacerCount, 0);
             return ShownBy(s.platform);
         }},
        {"Settings file with garbage lines",
         [] {
             TempDir folder;
             const std::string racer(2 * 412, ' ');
             WriteBytes(folder / "fan2404.txt", racer);
             // The s suffix keeps the embedded NUL, which a plain literal would end at. FanDATA
             // under the unclosed [PATH header and F_Format=9 under [[]] must not win over the
             // valid [PATH] values.
             const std::string ini = "\x81\x40\xff\xfe garbage\r\n=\r\n[PATH\r\nFanDATA=wrong.txt\r\n\0\x1a\r\n"s +
                                     "[PATH]\r\nno equals sign\r\n\x82\xa0\x82\xa2=\x82\xa4\r\n" +
                                     Settings(folder.path().string()) + "[[]]\r\nF_Format=9\r\n";
             Startup s(ini, nullptr);
             EXPECT_EQ(s.outcome, StartupOutcome::Ready);
             EXPECT_EQ(s.store.RacerCount, 2);
             EXPECT_EQ(s.store.OutputFormat, u"2");
             EXPECT_EQ(ReadBytes(s.dir / "AquaProg.ini"), ini);  // start-up never rewrites it
             return ShownBy(s.platform);
         }},
        {"Settings file over 1 MB",
         [] {
             TempDir folder;
             const std::string racer(2 * 412, ' ');
             WriteBytes(folder / "fan2404.txt", racer);
             // The settings text plus kMaxSettingsFileBytes line breaks exceeds the limit by the
             // settings' own length; start-up fails and keeps no racers.
             const std::string ini = Settings(folder.path().string()) + std::string(kMaxSettingsFileBytes, '\n');
             Startup s(ini, nullptr);
             EXPECT_EQ(s.outcome, StartupOutcome::Failed);
             EXPECT_EQ(s.store.RacerCount, 0);
             EXPECT_EQ(ReadBytes(s.dir / "AquaProg.ini"), ini);
             return ShownBy(s.platform);
         }},
        {"Results file of nothing but line breaks",
         [] { return PanelOver([](const std::string&) { return std::string(1 << 20, '\n'); }); }},
        {"Entry archive whose member is named in code page 932",
         [] {
             Day day;
             fs::create_directory(day.dir / "new");
             fs::copy_file(TestData("sjis_name.lzh"), day.dir / "new" / "b240402.lzh");
             // The member holds a head line only: a day without venues, loaded.
             const EntryLoadResult r = LoadEntryFile(day.store, day.platform, nullptr, day.dir.text() + u"/new/b240402.lzh");
             EXPECT_TRUE(r.loaded);
             // The day takes the name b240402.txt, not the member's code page 932 name.
             EXPECT_EQ(day.store.Day.EntryFileName, u"b240402.txt");
             return ShownBy(day.platform);
         }},
        {"Entry file without its FINALB line",
         [] {
             Day day;
             const int venues = day.store.Day.Venues();
             std::string open = day.Bytes("B240401.TXT");
             // Erases from the last FINALB to the end of the file; every venue still loads.
             open.erase(open.rfind("FINALB"));
             WriteBytes(day.dir / "B240402.TXT", open);
             const EntryLoadResult r = LoadEntryFile(day.store, day.platform, nullptr, day.dir.text() + u"/B240402.TXT");
             EXPECT_TRUE(r.loaded);
             EXPECT_EQ(day.store.Day.Venues(), venues);
             EXPECT_EQ(r.venues.size(), static_cast<size_t>(venues));
             return ShownBy(day.platform);
         }},
        {"Entry file cut after its first venue block",
         [] {
             Day day;
             std::string entry = day.Bytes("B240401.TXT");
             // Keeps the file up to and including the first BEND and its CR LF, 6 bytes in all.
             WriteBytes(day.dir / "B240402.TXT", entry.substr(0, entry.find("BEND\r\n") + 6));
             const EntryLoadResult r = LoadEntryFile(day.store, day.platform, nullptr, day.dir.text() + u"/B240402.TXT");
             EXPECT_TRUE(r.loaded);
             EXPECT_EQ(day.store.Day.Venues(), 1);
             return ShownBy(day.platform);
         }},
        {"Results file with LF CR line ends",
         [] {
             Day day;
             day.store.DataFolder = day.dir.text() + u"/";
             day.store.WK_RCnt = 1;
             day.store.WK_Race = 1;
             const auto panel = [&] {
                 return Result_Print(day.store, day.platform, nullptr, {1, 1}, u" 1-2   1-3 ", u"連勝複式");
             };
             fs::remove(day.dir / "k240401.lzh");
             const ResultPanel straight = panel();
             std::string turned = day.Bytes("K240401.TXT");
             // Every CR LF becomes LF CR; p += 2 steps past the swapped pair.
             for (size_t p = 0; (p = turned.find("\r\n", p)) != std::string::npos; p += 2) turned.replace(p, 2, "\n\r");
             WriteBytes(day.dir / "K240401.TXT", turned);
             const ResultPanel read = panel();
             // The unchanged file must show the result picture, and the turned file must give the
             // same panel with no failure.
             EXPECT_TRUE(straight.Picture3Visible);
             EXPECT_EQ(read.Picture3Visible, straight.Picture3Visible);
             EXPECT_EQ(read.Summary, straight.Summary);
             EXPECT_FALSE(read.Failure.has_value());
             return ShownBy(day.platform);
         }},
        {"Results file truncated", [] { return PanelOver([](const std::string& k) { return Head(k, 32); }); }},
        {"Results file missing a venue",
         [] { return PanelOver([](const std::string& k) { return Without(k, "23KBGN", "23KEND"); }); }},
        {"Forecast file ending inside a venue",
         [] {
             Day day;
             // The first 8 lines of the golden forecast stop inside a venue.
             WriteBytes(day.dir / "AP240401.TXT", Head(ReadBytes(TestData("golden/AP240401.TXT")), 8));
             day.store.DataFolder = day.dir.text() + u"/";
             // The scripted platform answers the check's file request with this report path.
             day.platform.files.push_back(day.dir.text() + u"/AR240401.TXT");
             const CheckOutcome o =
                 RunForecastCheck(day.store, day.platform, nullptr, day.dir.text() + u"/AP240401.TXT");
             EXPECT_EQ(o.Ended, CheckOutcome::End::Failed);
             // The races checked before the end stay in the report.
             EXPECT_EQ(ReadBytes(day.dir / "AR240401.TXT").empty(), false);
             return ShownBy(day.platform);
         }},
    };
    return cases;
}

struct Row {
    std::string name;
    std::vector<Shown> messages;
};

// Rows of the table under "## Bad input": | input | messages | what is kept |, where messages are
// "(icon) `text`" entries in the order shown, or "none".
std::vector<Row> TableRows() {
    // README.md is two levels above the test data folder.
    std::ifstream in(TestData("../../README.md"));
    std::string line;
    bool inSection = false;
    std::vector<Row> rows;
    const std::regex entry(R"(\((\w+)\)\s*`([^`]*)`)");
    while (std::getline(in, line)) {
        // Any ## heading switches the section; only rows under "## Bad input" are read.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Bad input";
        // Lines not starting with "| " and the header row are skipped.
        if (!inSection || line.rfind("| ", 0) != 0 || line.rfind("| Bad input", 0) == 0) continue;
        std::vector<std::string> cells;
        std::string cell;
        // Dropping the leading bar makes cells[0] the input name and cells[1] the messages.
        std::istringstream cellsIn(line.substr(1));
        while (std::getline(cellsIn, cell, '|')) cells.push_back(cell);
        if (cells.size() < 3) continue;
        Row row;
        row.name = cells[0].substr(cells[0].find_first_not_of(' '));
        row.name.erase(row.name.find_last_not_of(' ') + 1);
        // Collects "(icon) `text`" pairs in order; text may not hold a backtick, and a "none" cell
        // gives no entries.
        for (std::sregex_iterator m(cells[1].begin(), cells[1].end(), entry), end; m != end; ++m)
            row.messages.push_back({(*m)[1], (*m)[2]});
        rows.push_back(row);
    }
    return rows;
}

TEST(BadInputTable, EveryRowGetsTheMessagesItNames) {
    const std::vector<Row> rows = TableRows();
    ASSERT_FALSE(rows.empty()) << "no table under \"## Bad input\" in README.md";
    std::map<std::string, int> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++seen[row.name];
        const auto c = Cases().find(row.name);
        if (c == Cases().end()) {
            ADD_FAILURE() << "README row without a case: " << row.name;
            continue;
        }
        const std::vector<Shown> shown = c->second();
        std::string actual;
        // Both lists are rendered the same way, so one comparison shows the full expected and
        // actual sequences.
        for (const Shown& s : shown) actual += " (" + s.icon + ") `" + s.text + "`";
        std::string expected;
        for (const Shown& s : row.messages) expected += " (" + s.icon + ") `" + s.text + "`";
        EXPECT_EQ(actual, expected);
        // AQ_PRINT_BAD_INPUT=1 prints the cells as the engine shows them, for writing a new row.
        if (std::getenv("AQ_PRINT_BAD_INPUT"))
            std::cout << "| " << row.name << " |" << (actual.empty() ? " none" : actual) << " |\n";
    }
    // Each case must match exactly one row: 0 means the README lacks it, 2 a duplicated row;
    // seen[name] inserts 0 for a name never seen.
    for (const auto& [name, run] : Cases()) EXPECT_EQ(seen[name], 1) << "case without one README row: " << name;
}

}  // namespace
