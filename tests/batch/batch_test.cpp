// The command-line companion against the windows: for the same inputs its files hold the bytes
// the windows' runs, check and printing write; every fault ends with its status and message; and
// a run keeps its temporary files to itself.
#include <gtest/gtest.h>

#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/venues.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "output/forecast_file.h"
#include "output/output_run.h"
#include "output/print_layout.h"
#include "results/forecast_check.h"
#include "results/result_panel.h"
#include "results/results_file.h"
#include "results/results_location.h"
#include "raceday/check_command.h"
#include "raceday/entry_load.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "raceday/startup.h"
#include "batch/batch.h"
#include "test_support.h"
#include "ui/print_forecasts.h"
#include "ui/progress_dialog.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::WriteBytes;

// Outcome of one in-process run: the exit status and everything written to the output and error
// streams, each kept as UTF-8 bytes.
struct BatchResult {
    int status = -1;
    std::string out, err;
};

// Runs RunBatch in this process with string streams in place of stdout and stderr. An empty
// currentFolder passes an empty u16string rather than a converted path, so only callers that name
// a folder give the run one.
BatchResult Batch(const std::vector<std::string>& args, const fs::path& currentFolder = {}) {
    std::ostringstream out, err;
    BatchResult r;
    r.status = RunBatch(args, out, err, currentFolder.empty() ? std::u16string() : FromFsPath(currentFolder));
    r.out = out.str();
    r.err = err.str();
    return r;
}

// A message as the batch writes it: UTF-8, its CR line breaks as LF.
std::string Said(std::u16string_view message) {
    // Only CR becomes LF, one byte for one byte. A CRLF pair would come out as two LFs, so the
    // messages compared here are built with bare CR separators: "A\rB" gives "A\nB".
    std::string text = ToUtf8(message);
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

// Runs the command through the shell and returns all of its standard output; the exit status is
// ignored. If popen fails the result is an empty string. pclose as the deleter waits for the child
// when the pipe leaves scope.
std::string Capture(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0, at end of output or on a read error.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
    return out;
}

// Takes the page count from pdfinfo's "Pages:" line; atoi skips the spaces after the 6-character
// label, so "Pages:           4" gives 4. Without that line, for example when the file is absent
// and pdfinfo prints nothing to stdout, the result is -1.
int PdfPages(const fs::path& pdf) {
    const std::string info = Capture("pdfinfo '" + pdf.string() + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The layout mode keeps columns in place, so comparing two texts also compares where the words sit
// on the page. "-" sends the text to stdout for Capture.
std::string PdfText(const fs::path& pdf) { return Capture("pdftotext -layout '" + pdf.string() + "' -"); }

// Names starting with '~' and ending in ".tmp", case-sensitive: "~user.tmp" matches, "user.tmp"
// and "~x.TMP" do not. The size test keeps substr in range, and "~.tmp" is the shortest match. The
// order follows directory iteration, so callers compare only against lists of at most one name.
std::vector<std::string> TempFilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (n.size() >= 5 && n[0] == '~' && n.substr(n.size() - 4) == ".tmp") names.push_back(n);
    }
    return names;
}

// The generated race day of seed 7 (8 venues: block 1 normal, 2 cancelled in the results, 3 not
// published, 4 with 11 races, 5 not finished), made once for all tests; tests never change it.
class BatchDay : public ::testing::Test {
protected:
    // The generator must return 0 with seed 7. Every test of the suite reads this folder, so a
    // failure here shows up in all of them.
    static void SetUpTestSuite() {
        day_ = new TempDir;
        ASSERT_EQ(aptest::RunGenerator(day_->path(), 7), 0);
    }
    // Releases the shared folder after the last test of the suite. The pointer is reset so that a
    // repeated suite run starts from null again.
    static void TearDownTestSuite() {
        delete day_;
        day_ = nullptr;
    }
    static fs::path Day(const std::string& name) { return day_->path() / name; }
    static std::string DayArg(const std::string& name) { return Day(name).string(); }

    // Venue number of entry-file block `block` of the day.
    static int VenueOfBlock(int block) {
        // Re-reads the plain entry file on each call, so the helper needs nothing but the shared
        // folder. The slot numbers are the entry file's block order.
        const RaceDay day = ReadEntryFile(ReadBytes(Day("B240401.TXT")));
        return VenueNumberOfSlot(day, block);
    }

    // Shared by every test of the suite; set only in SetUpTestSuite.
    static TempDir* day_;
};
TempDir* BatchDay::day_ = nullptr;

// The program as the windows run it: started in its own folder with settings naming the racer
// file, then the entry file chosen in the entry window.
struct WindowSide {
    // The program's own folder; the settings file is written here and the window runs save their
    // files here.
    TempDir app;
    // Everything the window code reads and changes: settings, racers, the loaded day and the
    // chosen venue and race.
    RaceDayStore store;
    // The test queues file choices in files and answers in answers before a run, and reads the
    // shown messages from messages afterwards.
    ScriptedPlatform platform;

    // Writes the settings with CRLF lines: FanPATH is the racer file's folder with a trailing
    // slash, FanDATA its name. For example, /d/fan2404.txt gives FanPATH=/d/ and
    // FanDATA=fan2404.txt. Settings and racers must load before the entry file. EXPECT is used
    // throughout because gtest's fatal assertions cannot be used in a constructor.
    WindowSide(const fs::path& entry, const fs::path& racerFile) {
        WriteBytes(app / "AquaProg.ini", "[PATH]\r\nFanPATH=" + racerFile.parent_path().string() + "/\r\nFanDATA=" +
                                             racerFile.filename().string() + "\r\n");
        EXPECT_EQ(LoadSettingsAndRacers(store, platform, nullptr, app.text()), StartupOutcome::Ready);
        EXPECT_TRUE(LoadEntryFile(store, platform, nullptr, FromFsPath(entry)).loaded);
        // No messages means both loads went through without a warning or a question.
        EXPECT_TRUE(platform.messages.empty());
    }
};

// ---------------------------------------------------------------------------------------------

TEST_F(BatchDay, AllVenueForecastFilesAreTheWindowsBytes) {
    // expected is the format the batch must produce; an empty format passes no --format option.
    struct Case {
        std::string entry, fan, outName, format;
        ForecastFormat expected;
    };
    // Plain and archived entry and racer files are crossed. Without --format, the cases require a
    // name beginning AP to give Own and a name beginning YAP or yap to give Common. An explicit
    // --format overrides the name, as "day.txt" with common and YAP240401.TXT with own show.
    const Case cases[] = {
        {"B240401.TXT", "fan2404.txt", "AP240401.TXT", "", ForecastFormat::Own},
        {"b240401.lzh", "fan2404.lzh", "YAP240401.TXT", "", ForecastFormat::Common},
        {"B240401.TXT", "fan2404.txt", "yap.txt", "", ForecastFormat::Common},
        {"B240401.TXT", "fan2404.lzh", "day.txt", "common", ForecastFormat::Common},
        {"b240401.lzh", "fan2404.txt", "YAP240401.TXT", "own", ForecastFormat::Own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " " + c.fan + " -> " + c.outName + " " + c.format);
        WindowSide window(Day(c.entry), Day(c.fan));
        // The window takes its format from the name returned by the save dialog, so the queued
        // name chooses the format the batch file is compared against.
        const fs::path windowFile =
            window.app / (c.expected == ForecastFormat::Common ? "YAP240401.TXT" : "AP240401.TXT");
        window.platform.files.push_back(FromFsPath(windowFile));
        // The queued name answers the save dialog of the all-venue run; the run must write the
        // file to completion.
        ASSERT_EQ(StartAllVenueOutput(window.store, window.platform, nullptr).end, OutputRunEnd::Completed);

        TempDir out;
        std::vector<std::string> args{"forecast", DayArg(c.entry), "-o", (out / c.outName).string(), "--fan", DayArg(c.fan)};
        if (!c.format.empty()) args.insert(args.end(), {"--format", c.format});
        const BatchResult r = Batch(args);
        EXPECT_EQ(r.status, kBatchSuccess) << r.err;
        // Stderr holds exactly the done message and one newline, nothing more.
        EXPECT_EQ(r.err, Said(kOutputDoneMessage) + "\n");
        // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch report from printing both whole files.
        EXPECT_TRUE(ReadBytes(out / c.outName) == ReadBytes(windowFile));
    }
}

TEST_F(BatchDay, SingleVenueForecastFilesAreTheWindowsBytes) {
    // The block numbers come from the generated day described above the suite.
    for (int block : {1, 4}) {  // a 12-race venue and the 11-race venue
        const int venue = VenueOfBlock(block);
        SCOPED_TRACE(venue);
        WindowSide window(Day("B240401.TXT"), Day("fan2404.txt"));
        // changed must be true, or the window would still be on its first venue and the output
        // would be for the wrong one.
        ASSERT_TRUE(ChooseVenue(window.store, window.platform, nullptr, venue).changed);
        const fs::path windowFile = window.app / "AP240401.TXT";
        window.platform.files.push_back(FromFsPath(windowFile));
        ASSERT_EQ(StartSingleVenueOutput(window.store, window.platform, nullptr).end, OutputRunEnd::Completed);

        TempDir out;
        // Here the batch reads the archived entry and racer files while the window read the plain
        // ones. The "--format=own" spelling checks the joined form of the option.
        const BatchResult r = Batch({"forecast", DayArg("b240401.lzh"), "--venue", std::to_string(venue), "-o",
                                     (out / "single.txt").string(), "--fan", DayArg("fan2404.lzh"), "--format=own"});
        EXPECT_EQ(r.status, kBatchSuccess) << r.err;
        EXPECT_TRUE(ReadBytes(out / "single.txt") == ReadBytes(windowFile));
    }
}

TEST_F(BatchDay, CheckReportsAreTheWindowsBytes) {
    // A forecast file of every venue the results file holds (the check stops at a venue it lacks).
    TempDir data;
    {
        WindowSide window(Day("B240401.TXT"), Day("fan2404.txt"));
        ByteSink sink;
        WriteOwnHeader(window.store.AppVersion, sink);
        // Writes the venues from 24 down to 1. Slot 0 means the venue is absent from the entry
        // file; a venue without race 1 gets no block.
        for (int venue = 24; venue >= 1; --venue) {
            const int slot = window.store.Day.SlotOfVenue(venue);
            if (slot == 0 || !window.store.Day.RaceExists(slot, 1)) continue;
            WriteOwnVenueBlock(aptest::SourceOf(window.store), sink, venue);
        }
        WriteBytes(data / "AP240401.TXT", sink.bytes);
    }
    // The results archive is placed beside the forecast, so the first batch run must find it there
    // without --results.
    fs::copy_file(Day("k240401.lzh"), data / "k240401.lzh");
    // A user's "~*.tmp" file, which the runs must leave alone; it is checked after the loop.
    WriteBytes(data / "~user.tmp", "kept");

    WindowSide window(Day("B240401.TXT"), Day("fan2404.txt"));
    const fs::path windowReport = window.app / "AR240401.txt";
    window.platform.files.push_back(FromFsPath(windowReport));
    // The queued No answers the question the window's check asks.
    window.platform.answers.push_back(MsgAnswer::No);
    ASSERT_EQ(RunForecastCheck(window.store, window.platform, nullptr, data.text() + u"/AP240401.TXT").Ended,
              CheckOutcome::End::Written);
    const std::string expected = ReadBytes(windowReport);

    // Elsewhere under other names, plain and archived: `--results` names them.
    TempDir elsewhere;
    fs::copy_file(Day("K240401.TXT"), elsewhere / "results of the day.txt");
    fs::copy_file(Day("k240401.lzh"), elsewhere / "results.lzh");
    TempDir out;
    // Three ways to reach the same results: found beside the forecast, named as a plain file whose
    // name has spaces, and named as an archive. Every report must equal the window's bytes.
    const std::vector<std::vector<std::string>> runs = {
        {"check", (data / "AP240401.TXT").string(), "-o", (out / "AR1.txt").string()},
        {"check", (data / "AP240401.TXT").string(), "-o", (out / "AR2.txt").string(), "--results",
         (elsewhere / "results of the day.txt").string()},
        {"check", (data / "AP240401.TXT").string(), "-o", (out / "AR3.txt").string(), "--results",
         (elsewhere / "results.lzh").string()},
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        const BatchResult r = Batch(runs[i]);
        EXPECT_EQ(r.status, kBatchSuccess) << r.err;
        EXPECT_TRUE(ReadBytes(out / ("AR" + std::to_string(i + 1) + ".txt")) == expected) << i;
    }
    // Only the user's file may remain: the runs left no temporary file beside the forecast.
    EXPECT_EQ(TempFilesIn(data.path()), std::vector<std::string>{"~user.tmp"});
}

TEST_F(BatchDay, PrintedPagesAreTheWindowsPages) {
    // All three cases print the same venue, the first block of the entry file.
    const int venue = VenueOfBlock(1);
    // The entry file alone in a folder: no results beside it.
    TempDir alone;
    fs::copy_file(Day("B240401.TXT"), alone / "B240401.TXT");

    struct Case {
        fs::path windowEntry;  // the results the window finds beside it, or none
        std::vector<std::string> extra;
        bool results;
    };
    // In the third case the window finds results beside its entry file, while the batch reads the
    // lone copy and gets the results only through --results.
    const Case cases[] = {
        {Day("B240401.TXT"), {}, true},
        {alone / "B240401.TXT", {}, false},
        {Day("B240401.TXT"), {"--results", DayArg("k240401.lzh")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowEntry.string() + (c.extra.empty() ? "" : " --results"));
        WindowSide window(c.windowEntry, Day("fan2404.txt"));
        ASSERT_TRUE(ChooseVenue(window.store, window.platform, nullptr, venue).changed);
        const fs::path windowPdf = window.app / "window.pdf";
        {
            // The block ends the printer's life before the window's PDF is read below.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(windowPdf.string()));
            ASSERT_EQ(PrintForecasts(window.store, window.platform, nullptr, &printer), PrintEnd::Printed);
        }

        TempDir out;
        const fs::path batchEntry = c.extra.empty() ? c.windowEntry : alone / "B240401.TXT";
        std::vector<std::string> args{"print", batchEntry.string(), "--venue", std::to_string(venue), "-o",
                                      (out / "venue.pdf").string(), "--fan", DayArg("fan2404.txt")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const BatchResult r = Batch(args);
        EXPECT_EQ(r.status, kBatchSuccess) << r.err;
        EXPECT_EQ(r.err, Said(kPrintDoneMessage) + "\n");

        // A venue of this day prints on four pages, with or without results.
        EXPECT_EQ(PdfPages(out / "venue.pdf"), 4);
        EXPECT_EQ(PdfPages(out / "venue.pdf"), PdfPages(windowPdf));
        const std::string text = PdfText(out / "venue.pdf");
        EXPECT_EQ(text, PdfText(windowPdf));
        // The expected value requires "円|" to appear in the text exactly when results were
        // printed.
        EXPECT_EQ(text.find("円|") != std::string::npos, c.results);
    }
}

TEST_F(BatchDay, CardHoldsWhatTheMainWindowShows) {
    const int venue = VenueOfBlock(1);
    // The race numbers are 1-based for the batch; ChangeRace below takes the 0-based index.
    for (int race : {1, 3, 5}) {  // fixed entry and a newcomer; a dead heat; a void race
        SCOPED_TRACE(race);
        WindowSide window(Day("B240401.TXT"), Day("fan2404.txt"));
        ASSERT_TRUE(ChooseVenue(window.store, window.platform, nullptr, venue).changed);
        // The store already stands on race 1 after ChooseVenue, so for race 1 ChangeRace may
        // report no change, and that is accepted.
        ASSERT_TRUE(ChangeRace(window.store, race - 1) || race == 1);
        const RaceCard card = aptest::CardOfCurrentRace(window.store);
        // The forecast is built the way the main window builds it, with the interactive mode, so
        // the card's values can be compared field by field.
        const Forecast f = ForecastRace(window.store.Racers(), card, kForecastInteractive);
        const ResultPanel panel =
            Result_Print(window.store, window.platform, nullptr, {window.store.WK_RCnt, window.store.WK_Race},
                         f.Picks.ForecastPicksText, card.Toriatukai);

        const BatchResult r = Batch({"card", DayArg("B240401.TXT"), "--venue", std::to_string(venue), "--race",
                                     std::to_string(race), "--fan", DayArg("fan2404.lzh")});
        // ASSERT, because parsing below throws on anything that is not JSON.
        ASSERT_EQ(r.status, kBatchSuccess) << r.err;
        // A successful card writes nothing to stderr; all of it goes to stdout as one JSON object.
        EXPECT_EQ(r.err, "");
        const nlohmann::json j = nlohmann::json::parse(r.out);
        for (int b = 0; b < 6; ++b) {
            EXPECT_EQ(j["N_No"][b], ToUtf8(card.N_No[b]));
            EXPECT_EQ(j["N_Name"][b], ToUtf8(card.N_Name[b]));
            EXPECT_EQ(j["Z_Win"][b], ToUtf8(card.Z_Win[b]));
            // Res_6 is the card's sixth result row, index 5.
            EXPECT_EQ(j["Res_6"][b], ToUtf8(card.Res[5][b]));
            EXPECT_EQ(j["A_Start"][b], ToUtf8(f.Racers[b].A_Start));
            EXPECT_EQ(j["TotalScore"][b], f.Scores.TotalScoreOfBoat[b]);
            EXPECT_EQ(j["Total"][b], ToUtf8(f.Scores.Total[b]));
            EXPECT_EQ(j["Ninki"][b], ToUtf8(f.Scores.Ninki[b]));
            EXPECT_EQ(j["RankBoat"][b], f.Scores.RankBoat[b]);
            EXPECT_EQ(j["PredictedEntry"][b], f.Entry.PredictedEntry[b]);
            EXPECT_EQ(j["Comment"][b], ToUtf8(f.Development.Comment[b]));
            EXPECT_EQ(j["Fune1"][b]["Left"], f.Formation.Fune1Left[b]);
            EXPECT_EQ(j["Fune2"][b]["Left"], f.Development.Fune2Left[b]);
            EXPECT_EQ(j["Fune3"][b]["Top"], f.Formation.FuneTop[b]);
            for (int k = 0; k < 6; ++k)  // [course][boat], as printing reads it
                EXPECT_EQ(j["CourseEntryPercent"][k][b], f.CourseEntryPercent[k][b]);
        }
        EXPECT_EQ(j["FirstDashCourse"], f.Entry.FirstDashCourse);
        EXPECT_EQ(j["PickPattern"], f.Picks.PickPattern);
        EXPECT_EQ(j["ForecastPicksText"], ToUtf8(f.Picks.ForecastPicksText));
        EXPECT_EQ(j["ForecastExactaList"], ToUtf8(f.Picks.ForecastExactaList));
        EXPECT_EQ(j["ForecastVerdict"], ToUtf8(f.Picks.ForecastVerdict));
        // ResultSummary is a 0-based array of 9 entries; the panel's Summary is read from index 1
        // to 9.
        for (int e = 1; e <= 9; ++e) EXPECT_EQ(j["ResultSummary"][e - 1], ToUtf8(panel.Summary[e]));
        ASSERT_TRUE(j["ResultPanel"].is_object());
        EXPECT_EQ(j["ResultPanel"]["HitState"], panel.HitState);
        EXPECT_EQ(j["ResultPanel"]["Status"], ToUtf8(panel.Status));
        EXPECT_EQ(j["ResultPanel"]["Haitou1"]["Caption"], ToUtf8(panel.Haitou1.Caption));
        EXPECT_EQ(j["ResultPanel"]["Haitou2"]["Caption"], ToUtf8(panel.Haitou2.Caption));
    }
}

// The entry file is copied alone into a fresh folder, so no results lie beside it.
TEST_F(BatchDay, CardWithoutResultsOrRacersAndTheRacerFileOfTheSettings) {
    const std::string venue = std::to_string(VenueOfBlock(1));
    TempDir alone;
    fs::copy_file(Day("B240401.TXT"), alone / "B240401.TXT");
    const std::string entry = (alone / "B240401.TXT").string();

    // No results beside the entry file: no panel, an empty summary.
    const BatchResult named = Batch({"card", entry, "--venue", venue, "--race", "2", "--fan", DayArg("fan2404.txt")});
    ASSERT_EQ(named.status, kBatchSuccess) << named.err;
    const nlohmann::json j = nlohmann::json::parse(named.out);
    // Without results the panel is null, and every summary entry in the loop below is an empty
    // string.
    EXPECT_TRUE(j["ResultPanel"].is_null());
    for (const auto& e : j["ResultSummary"]) EXPECT_EQ(e, "");

    // The settings of the current folder name the racer file (folder relative to it): the same card.
    TempDir current;
    fs::create_directories(current / "fan");
    fs::copy_file(Day("fan2404.lzh"), current / "fan" / "fan2404.lzh");
    // FanPATH is relative to the current folder. FanDATA is in upper case while the file's name is
    // lower case, so the run must still find the file, giving the same card as the named file.
    WriteBytes(current / "AquaProg.ini", "[PATH]\r\nFanPATH=fan/\r\nFanDATA=FAN2404.LZH\r\n");
    const BatchResult bySettings = Batch({"card", entry, "--venue", venue, "--race", "2"}, current.path());
    EXPECT_EQ(bySettings.status, kBatchSuccess) << bySettings.err;
    EXPECT_EQ(bySettings.out, named.out);
    // Reading the archived racer file left no temporary file in the current folder, and the
    // settings file stays byte for byte the same.
    EXPECT_EQ(TempFilesIn(current.path()), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(current / "AquaProg.ini"), "[PATH]\r\nFanPATH=fan/\r\nFanDATA=FAN2404.LZH\r\n");

    // Neither: a warning, and the card without racer data.
    TempDir empty;
    // An empty current folder has no settings, and no --fan is given. The run must still succeed,
    // with a warning on stderr.
    const BatchResult none = Batch({"card", entry, "--venue", venue, "--race", "2"}, empty.path());
    EXPECT_EQ(none.status, kBatchSuccess);
    EXPECT_NE(none.err.find("選手データなしで予想します。"), std::string::npos) << none.err;
    // Without racer data the card differs from the one with racers.
    EXPECT_NE(none.out, named.out);
}

TEST_F(BatchDay, FaultsOfTheInputEndWithStatusOneAndTheWindowsMessage) {
    TempDir scratch;
    // The first 300 bytes of the archive, so extraction fails partway.
    WriteBytes(scratch / "b240401.lzh", ReadBytes(Day("b240401.lzh")).substr(0, 300));  // cut short
    fs::copy_file(Day("B240401.TXT"), scratch / "AP240401.TXT");  // named like a forecast, no results beside
    WriteBytes(scratch / "forecast.txt", "x");
    const std::string out = (scratch / "out.txt").string();
    const std::string fan = DayArg("fan2404.txt");
    const int normal = VenueOfBlock(1), unpublished = VenueOfBlock(3);
    // Finds the first venue number from 1 to 24 that has no slot in the entry file. "0" is
    // returned only if all 24 are present.
    const std::string missingVenue = [] {
        const RaceDay day = ReadEntryFile(ReadBytes(Day("B240401.TXT")));
        for (int v = 1; v <= 24; ++v)
            if (day.SlotOfVenue(v) == 0) return std::to_string(v);
        return std::string("0");
    }();
    // Builds the window's entry-file error: the fixed text, the error number line and the
    // description, joined by CR, which Said turns into LF.
    auto notEntry = [](int number, const char16_t* description) {
        return Said(std::u16string(kNotAnEntryFile) + u"\rｴﾗｰ番号  " + IntegerText(number) + u"\r" + description);
    };

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // Each case must fail with the message the window shows for the same fault, with its CRs as
    // LFs.
    const std::vector<Case> cases = {
        {"missing entry file", {"forecast", (scratch / "B240402.TXT").string(), "-o", out, "--fan", fan},
         notEntry(53, u"ファイルが見つかりません。")},
        {"not an entry file", {"forecast", DayArg("K240401.TXT"), "-o", out, "--fan", fan},
         notEntry(9, u"インデックスが有効範囲にありません。")},
        {"truncated archive", {"print", (scratch / "b240401.lzh").string(), "--venue", "1", "-o", out, "--fan", fan},
         Said(kEntryExtractFailed) + "\n" + notEntry(53, u"ファイルが見つかりません。")},
        {"venue not in the entry file",
         {"card", DayArg("B240401.TXT"), "--venue", missingVenue, "--race", "1", "--fan", fan},
         Said(u"出走表ファイルに" + VenueName(std::stoi(missingVenue)) + u"競艇場（" + TwoDigits(std::stoi(missingVenue)) +
              u"）のデータがありません。")},
        {"venue not published", {"forecast", DayArg("B240401.TXT"), "--venue", std::to_string(unpublished), "-o", out, "--fan", fan},
         Said(VenueName(unpublished) + u"競艇場\r" + kDataNotPublished)},
        {"race not in the entry file",
         {"card", DayArg("B240401.TXT"), "--venue", std::to_string(VenueOfBlock(4)), "--race", "12", "--fan", fan},
         Said(VenueName(VenueOfBlock(4)) + u"競艇場の12Ｒのデータは出走表ファイルにありません。")},
        {"results not found", {"check", (scratch / "AP240401.TXT").string(), "-o", out},
         Said(ResultsNotFoundMessage(u"K240401.TXT"))},
        {"named results not found",
         {"card", DayArg("B240401.TXT"), "--venue", std::to_string(normal), "--race", "1", "--fan", fan, "--results",
          (scratch / "none.txt").string()},
         Said(ResultsNotFoundMessage(u"none.txt"))},
        {"not a forecast file", {"check", (scratch / "forecast.txt").string(), "-o", out}, Said(kCheckNotForecastFile)},
        {"named racer file missing", {"forecast", DayArg("B240401.TXT"), "-o", out, "--fan", (scratch / "fan.txt").string()},
         Said(u"ファン手帳ファイル「" + FromFsPath(scratch / "fan.txt") + u"」が見つかりません。")},
        {"output folder missing",
         {"forecast", DayArg("B240401.TXT"), "-o", (scratch / "no" / "AP.txt").string(), "--fan", fan},
         Said(std::u16string(kOutputStoppedMessage) + u"\rｴﾗｰ番号  76\rパスが見つかりません。")},  // with its reason
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BatchResult r = Batch(c.args);
        // Every input fault gives the same status, whatever the command.
        EXPECT_EQ(r.status, kBatchInputFault);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
        // No output file may be written for any fault.
        EXPECT_FALSE(fs::exists(out));
        // Nor is a half-written output left beside it.
        for (const auto& e : fs::directory_iterator(scratch.path())) EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u);
    }
}

TEST(Batch, UsageErrorsEndWithStatusTwo) {
    const std::string e = "B240401.TXT";
    // Among the faults are a missing command, an unknown command, a missing entry, an option
    // without its value, an extra argument, a venue out of range or not a number, an unknown
    // format, common together with --venue, and options the command does not take. Each must be
    // rejected before any file is read.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"predict", e},
        {"forecast", "-o", "x.txt"},
        {"forecast", e},
        {"forecast", e, "-o"},
        {"forecast", e, "x.txt", "-o", "y.txt"},
        {"forecast", e, "-o", "x.txt", "--venue", "25"},
        {"forecast", e, "-o", "x.txt", "--venue", "1a"},
        {"forecast", e, "-o", "x.txt", "--format", "csv"},
        {"forecast", e, "-o", "x.txt", "--format", "common", "--venue", "1"},
        {"forecast", e, "-o", "x.txt", "--race", "1"},
        {"forecast", e, "-o", "x.txt", "-o", "y.txt"},
        {"check", "AP240401.TXT", "-o", "r.txt", "--fan", "fan.txt"},
        {"print", e, "-o", "x.pdf"},
        {"card", e, "--venue", "1"},
        {"card", e, "--venue", "1", "--race", "0"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const BatchResult r = Batch(args);
        EXPECT_EQ(r.status, kBatchUsageError);
        // Stderr starts with the program name and colon, and points to --help.
        EXPECT_EQ(r.err.rfind("aquaprog-batch: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("aquaprog-batch --help"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
    // --help after a command still succeeds and prints the whole usage text, for every command, to
    // stdout.
    const BatchResult help = Batch({"card", "--help"});
    EXPECT_EQ(help.status, kBatchSuccess);
    EXPECT_EQ(help.out.rfind("使い方: aquaprog-batch", 0), 0u);
    for (const char* command : {"forecast ENTRY", "check FORECAST", "print ENTRY", "card ENTRY"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

// Extractions and staged files live in a private folder under the temporary folder, which is
// gone when the run ends, whatever the outcome; "~*.tmp" files elsewhere are never touched.
TEST_F(BatchDay, TemporaryFilesStayInThePrivateFolderAndGoWithIt) {
    // tmp is the temporary folder given by TMPDIR, current is the run's current folder, data holds
    // the inputs and out receives the outputs.
    TempDir tmp, current, data, out;
    for (const char* name : {"b240401.lzh", "k240401.lzh", "fan2404.lzh"}) fs::copy_file(Day(name), data / name);
    WriteBytes(data / "~user.tmp", "kept");
    WriteBytes(current / "~user.tmp", "kept");
    // Entry bytes under a forecast name pass the name test but make the check fail. The cut
    // archive below fails during extraction, so failures are covered as well as successes.
    WriteBytes(data / "AP240401.TXT", ReadBytes(Day("B240401.TXT")));  // fails inside the check
    WriteBytes(data / "cut.lzh", ReadBytes(Day("b240401.lzh")).substr(0, 200));

    // RunBatch runs in this process and sees this environment. The old TMPDIR is saved so it can
    // be restored, or unset, after the loop.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string entry = (data / "b240401.lzh").string(), fan = (data / "fan2404.lzh").string();
    const std::vector<std::vector<std::string>> runs = {
        {"forecast", entry, "-o", (out / "AP.txt").string(), "--fan", fan},
        {"print", entry, "--venue", std::to_string(VenueOfBlock(1)), "-o", (out / "p.pdf").string(), "--fan", fan},
        {"card", entry, "--venue", std::to_string(VenueOfBlock(1)), "--race", "1", "--fan", fan},
        {"check", (data / "AP240401.TXT").string(), "-o", (out / "AR.txt").string()},
        {"forecast", (data / "cut.lzh").string(), "-o", (out / "AP2.txt").string(), "--fan", fan},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        // The status is ignored: each run, failing or not, must leave tmp empty and no "~*.tmp"
        // files behind.
        Batch(args, current.path());
        EXPECT_TRUE(fs::is_empty(tmp.path()));
        EXPECT_EQ(TempFilesIn(data.path()), std::vector<std::string>{"~user.tmp"});
        EXPECT_EQ(TempFilesIn(current.path()), std::vector<std::string>{"~user.tmp"});
        EXPECT_EQ(TempFilesIn(out.path()), std::vector<std::string>{});
    }
    if (saved) setenv("TMPDIR", savedValue.c_str(), 1);
    else unsetenv("TMPDIR");
    // The extraction failure left no output file behind.
    EXPECT_FALSE(fs::exists(out / "AP2.txt"));
}

// The program itself: exit statuses reach the shell, and printing starts its own offscreen
// toolkit when nothing names a platform.
TEST_F(BatchDay, TheProgramAsAProcess) {
    TempDir out, tmp;
    // AQ_BATCH is the built program's path, supplied to the test at build time.
    const std::string program = AQ_BATCH;
    // std::system returns a wait status; WIFEXITED is false when the process did not exit
    // normally, for example when killed by a signal, and gives -1 here.
    auto status = [](const std::string& command) {
        const int s = std::system(command.c_str());
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    };
    // env -u removes QT_QPA_PLATFORM, DISPLAY and XDG_RUNTIME_DIR, so nothing names a platform.
    // The print must still succeed and leave the given TMPDIR empty.
    EXPECT_EQ(status("env -u QT_QPA_PLATFORM -u DISPLAY -u XDG_RUNTIME_DIR TMPDIR='" + tmp.path().string() + "' '" +
                     program + "' print '" + DayArg("B240401.TXT") + "' --venue " +
                     std::to_string(VenueOfBlock(1)) + " -o '" + (out / "p.pdf").string() + "' --fan '" +
                     DayArg("fan2404.txt") + "' 2>'" + (out / "err.txt").string() + "'"),
              0);
    EXPECT_EQ(PdfPages(out / "p.pdf"), 4);
    // Stderr holds only the done message; any line the toolkit wrote itself would break this
    // equality.
    EXPECT_EQ(ReadBytes(out / "err.txt"), "印刷完了\n");  // and nothing of the toolkit's own
    EXPECT_TRUE(fs::is_empty(tmp.path()));

    // A missing entry file is an input fault and must reach the shell as status 1.
    EXPECT_EQ(status("'" + program + "' forecast '" + (out / "none.TXT").string() + "' -o '" +
                     (out / "x.txt").string() + "' --fan '" + DayArg("fan2404.txt") + "' 2>'" +
                     (out / "err.txt").string() + "'"),
              1);
    EXPECT_NE(ReadBytes(out / "err.txt").find(ToUtf8(kNotAnEntryFile)), std::string::npos);
    // A command without its arguments is a usage error and reaches the shell as status 2.
    EXPECT_EQ(status("'" + program + "' forecast 2>/dev/null"), 2);
    EXPECT_EQ(Capture("'" + program + "' --help").rfind("使い方", 0), 0u);
}

// Only printing loads the toolkit, and only the download, the history and the model load their
// libraries: the program links none of them, and runs those commands in the programs beside it,
// which answer as it would. Without the printing program `print` says so and fails.
TEST_F(BatchDay, OnlyThePrintingProgramLoadsTheToolkit) {
    const std::string program = AQ_BATCH;
    // The printing program is expected beside the batch program in the same folder.
    const std::string printer = (fs::path(program).parent_path() / "aquaprog-print").string();
    // ldd lists the shared libraries the program needs; none of Qt, curl, xgboost or sqlite may
    // appear.
    const std::string libraries = Capture("ldd '" + program + "'");
    for (const char* library : {"libQt6", "libcurl", "libxgboost", "libsqlite3"})
        EXPECT_EQ(libraries.find(library), std::string::npos) << library;
    EXPECT_NE(Capture("ldd '" + printer + "'").find("libQt6"), std::string::npos);
    // Each of these commands' help, run in this process, must match what the built program prints
    // for it, byte for byte.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"download", "--help"}, {"backtest", "--help"}, {"history", "--help"}}) {
        std::ostringstream out, err;
        ASSERT_EQ(RunBatch(words, out, err), 0);
        EXPECT_EQ(Capture("'" + program + "' " + words[0] + " " + words[1]), out.str()) << words[0];
    }

    TempDir alone, out;
    // A copy in a folder of its own has no printing program beside it; replacing the permissions
    // with owner read, write and execute lets it run.
    fs::copy_file(program, alone / "aquaprog-batch");
    fs::permissions(alone / "aquaprog-batch", fs::perms::owner_all, fs::perm_options::replace);
    const int s = std::system(("'" + (alone / "aquaprog-batch").string() + "' print '" + DayArg("B240401.TXT") +
                               "' --venue " + std::to_string(VenueOfBlock(1)) + " -o '" + (out / "p.pdf").string() +
                               "' 2>'" + (out / "err.txt").string() + "'")
                                  .c_str());
    // The print must fail with status 1, give that exact message, and write no PDF.
    EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 1);
    EXPECT_EQ(ReadBytes(out / "err.txt"), "印刷用のプログラム「aquaprog-print」を起動できませんでした。\n");
    EXPECT_FALSE(fs::exists(out / "p.pdf"));
}

}  // namespace
