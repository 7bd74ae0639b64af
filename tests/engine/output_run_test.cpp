// The output runs: what they ask, which format the chosen name gives, the venue order, cancelling
// between races, the race they leave current, and failures to create or write the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/text.h"
#include "output/output_run.h"
#include "raceday/output_commands.h"
#include "raceday/race_day_store.h"
#include "output_fixture.h"

namespace {

using namespace ap;
using aptest::U;

// Tests RunAllVenueOutput and RunSingleVenueOutput on a ScriptedPlatform. The platform records
// chooser calls, messages, busy depth and event turns, and answers each chooser with the next
// queued entry of `files`; an empty queue acts as a cancelled chooser. An AllVenueRunView observes
// begin, each race's progress and the end. Its callbacks also let a test cancel or break the file
// in the middle of a run. FileText decodes the written file from CP932, so the checks compare
// UTF-16 text with its markers, race labels and header.
std::u16string FileText(const std::filesystem::path& p) { return DecodeCp932(aptest::ReadBytes(p)); }

// The marker lines (venue start and end, trailer) of a forecast file, in order.
std::vector<std::u16string> Markers(const std::u16string& text) {
    std::vector<std::u16string> found;
    // Lines are cut at CRLF; a last line without CRLF is never examined.
    for (size_t at = 0, end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2) {
        const std::u16string line = text.substr(at, end - at);
        // Markers are six-character lines such as "20KBGN", "12YEND" or "FINALY".
        if (line.size() == 6 && (EndsWith(line, u"BGN") || EndsWith(line, u"END") || line == u"FINALY"))
            found.push_back(line);
    }
    return found;
}

// Venues 2 (11 races), 20 and 12 (12 races each), listed in that order in the entry file.
struct ThreeVenues {
    aptest::TempDir dir;
    // 11 + 12 + 12 = 35 races. Venue 2 is slot 1, venue 20 is slot 2 and venue 12 is slot 3.
    RaceDayStore store = aptest::HandMadeStore(aptest::EntryLines(
        {aptest::VenueBlock(u"02", 11), aptest::VenueBlock(u"20", 12), aptest::VenueBlock(u"12", 12)}));
    ScriptedPlatform platform;
    std::u16string Path(const std::string& name) const { return dir.text() + u"/" + U(name); }
};

TEST(AllVenueRun, WritesTheGoldenFilesOfAGeneratedDay) {
    for (const char* name : {"AP240401.TXT", "YAP240401.TXT"}) {
        // A fresh generated day for each name, so each format is written into its own folder and
        // store.
        aptest::GeneratedDay day;
        day.platform.files.push_back(day.dir.text() + u"/" + U(name));
        std::vector<std::u16string> shown;
        AllVenueRunView view;
        view.begin = [&](ForecastFormat f) { shown.push_back(StatusText(f)); };
        const OutputRunResult r = RunAllVenueOutput(day.store, day.platform, nullptr, view);
        EXPECT_EQ(r.end, OutputRunEnd::Completed);
        aptest::ExpectGolden(name, aptest::ReadBytes(day.dir / name));
        // begin is called once, with the format the chosen name gave.
        EXPECT_EQ(shown.size(), 1u);
        ASSERT_EQ(day.platform.messages.size(), 1u);
        EXPECT_EQ(day.platform.messages[0].text, kOutputDoneMessage);
        EXPECT_EQ(day.platform.messages[0].icon, MsgIcon::Information);
        EXPECT_EQ(day.platform.busyDepth, 0);
        // Left on the last race of the lowest venue (block 1 is the highest; the last has 12 races).
        EXPECT_EQ(day.store.WK_RCnt, day.store.Day.SlotOfVenue(VenueNumberOfSlot(day.store.Day, day.store.Day.Venues())));
        EXPECT_EQ(day.store.WK_Race, 12);
    }
}

TEST(AllVenueRun, ChooserDefaultsFollowTheSetting) {
    for (const std::u16string setting : {u"1", u"2"}) {
        ThreeVenues t;
        t.store.OutputFormat = setting;
        // With nothing queued in `files`, the chooser is cancelled: no file is written and no
        // message is shown.
        RunAllVenueOutput(t.store, t.platform, nullptr);  // cancelled chooser
        ASSERT_EQ(t.platform.choosers.size(), 1u);
        const auto& call = t.platform.choosers[0];
        EXPECT_TRUE(call.save);
        // The setting picks the proposed name and first filter; the other format's filter comes
        // second, then all files.
        EXPECT_EQ(call.proposedName, setting == u"2" ? u"YAP240401.TXT" : u"AP240401.TXT");
        ASSERT_EQ(call.filters.size(), 3u);
        EXPECT_EQ(call.filters[0].pattern, setting == u"2" ? u"YAP*.txt" : u"AP*.txt");
        EXPECT_EQ(call.filters[1].description,
                  setting == u"2" ? u"AP予想結果ﾌｧｲﾙ(AP*.TXT)" : u"共通予想ﾌｧｲﾙﾌｫｰﾏｯﾄ(YAP*.TXT)");
        EXPECT_EQ(call.filters[2].description, u"全てのﾌｧｲﾙ(*.*)");
        EXPECT_EQ(call.filters[2].pattern, u"*.*");
        EXPECT_TRUE(t.platform.messages.empty());  // a cancelled chooser ends quietly
    }
}

TEST(AllVenueRun, TheChosenNameDecidesTheFormat) {
    struct Case {
        std::string name;
        std::u16string setting;
        bool common;
    };
    // Any name starting with YAP in any case gives Common whatever the setting. "xYAP.txt" gives
    // Own, so the prefix must begin the name.
    const Case cases[] = {
        {"yap240401.txt", u"1", true}, {"Yap.txt", u"1", true},    {"YAP240401.TXT", u"1", true},
        {"AP240401.TXT", u"2", false}, {"forecast.txt", u"2", false}, {"xYAP.txt", u"2", false},
    };
    for (const Case& c : cases) {
        ThreeVenues t;
        t.store.OutputFormat = c.setting;
        t.platform.files.push_back(t.Path(c.name));
        const OutputRunResult r = RunAllVenueOutput(t.store, t.platform, nullptr);
        EXPECT_EQ(r.format, c.common ? ForecastFormat::Common : ForecastFormat::Own) << c.name;
        const std::u16string text = FileText(t.dir / c.name);
        // Only the common format starts with STARTY and ends with FINALY.
        EXPECT_EQ(StartsWith(text, u"STARTY\r\n"), c.common) << c.name;
        EXPECT_EQ(EndsWith(text, u"FINALY\r\n"), c.common) << c.name;
    }
    // A folder named like the common format does not count, only the file name.
    EXPECT_EQ(FormatOfChosenFile(u"/home/u/YAP/AP240401.TXT"), ForecastFormat::Own);
}

TEST(AllVenueRun, VenuesFromTwentyFourDown) {
    ThreeVenues t;
    t.platform.files.push_back(t.Path("AP240401.TXT"));
    std::vector<std::pair<int, int>> progress;
    AllVenueRunView view;
    view.progress = [&](int venue, int next) { progress.emplace_back(venue, next); };
    const OutputRunResult r = RunAllVenueOutput(t.store, t.platform, nullptr, view);
    // Venues are written from the highest number down (20, 12, 2), not in entry-file order.
    EXPECT_EQ(r.venuesWritten, 3);
    EXPECT_EQ(r.racesWritten, 35);
    EXPECT_EQ(Markers(FileText(t.dir / "AP240401.TXT")),
              (std::vector<std::u16string>{u"20KBGN", u"20KEND", u"12KBGN", u"12KEND", u"02KBGN", u"02KEND"}));
    // progress is called once per race. The first call (20, 2) follows race 1 of venue 20, and the
    // last (2, 12) follows venue 2's race 11.
    ASSERT_EQ(progress.size(), 35u);
    EXPECT_EQ(progress.front(), std::make_pair(20, 2));
    EXPECT_EQ(progress.back(), std::make_pair(2, 12));
    EXPECT_EQ(t.store.Jyo, u"戸田");
    // Venue 2 is slot 1 of the entry file, so the run ends on slot 1, race 11, with Jyo naming its
    // venue.
    EXPECT_EQ(t.store.WK_RCnt, 1);
    EXPECT_EQ(t.store.WK_Race, 11);
}

TEST(AllVenueRun, ProgressBarGrowsPerRaceAndJumpsPerVenue) {
    // These four values fix ProgressBarRight's results; the last only requires a result below 2500
    // for 13.
    EXPECT_DOUBLE_EQ(ProgressBarRight(2500, 24, 0), 0);
    EXPECT_DOUBLE_EQ(ProgressBarRight(2500, 24, 2), 17);
    EXPECT_DOUBLE_EQ(ProgressBarRight(2500, 1, 0), 2300);
    EXPECT_LT(ProgressBarRight(2500, 1, 13), 2500);
}

TEST(AllVenueRun, CancelEndsTheVenueAfterTheCurrentRace) {
    for (const char* name : {"YAP240401.TXT", "AP240401.TXT"}) {
        ThreeVenues t;
        // The run must clear this flag at its start; otherwise it would stop before writing
        // anything.
        t.store.CancelRequested = 1;  // left from an earlier run: cleared at the start
        t.platform.files.push_back(t.Path(name));
        AllVenueRunView view;
        bool ended = false;
        // The progress dialog's Yes arrives while race 3 of venue 12 is written.
        view.progress = [&](int venue, int next) {
            // The call (12, 4) follows race 3 of venue 12. The run finishes venue 12, writes its
            // END marker and skips venue 2.
            if (venue == 12 && next == 4) t.store.CancelRequested = 1;
        };
        view.end = [&] { ended = true; };
        const OutputRunResult r = RunAllVenueOutput(t.store, t.platform, nullptr, view);
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(ended);
        const bool common = name[0] == 'Y';
        const std::u16string text = FileText(t.dir / name);
        std::vector<std::u16string> expected = common
            ? std::vector<std::u16string>{u"20YBGN", u"20YEND", u"12YBGN", u"12YEND", u"FINALY"}
            : std::vector<std::u16string>{u"20KBGN", u"20KEND", u"12KBGN", u"12KEND"};
        EXPECT_EQ(Markers(text), expected) << name;
        const size_t venue12 = text.find(common ? u"12YBGN" : u"12KBGN");
        // Search starts at venue 12's BGN marker. In the common format the race label ends its
        // line, so the CRLF is part of the match.
        EXPECT_NE(text.find(common ? u" 3R  \r\n" : u" 3R  ", venue12), std::u16string::npos);
        EXPECT_EQ(text.find(common ? u" 4R  \r\n" : u" 4R  ", venue12), std::u16string::npos);
        ASSERT_EQ(t.platform.messages.size(), 1u);
        // A cancelled run still reports completion with the done message.
        EXPECT_EQ(t.platform.messages[0].text, kOutputDoneMessage);
        EXPECT_EQ(t.store.WK_RCnt, 3);
        EXPECT_EQ(t.store.WK_Race, 3);
        EXPECT_EQ(t.store.CancelRequested, 1);  // stays set until the next run
    }
}

TEST(AllVenueRun, AFailureKeepsWhatWasWrittenAndStops) {
    ThreeVenues t;
    t.platform.files.push_back(t.Path("AP240401.TXT"));
    const auto path = t.dir / "AP240401.TXT";
    const auto kept = t.dir / "kept.TXT";
    AllVenueRunView view;
    int ends = 0;
    // After venue 12 the file is moved away and a folder takes its name: venue 2 cannot be opened.
    view.progress = [&](int venue, int next) {
        // (12, 13) follows venue 12's last race. A folder now holds the path, so opening the file
        // again for venue 2 fails.
        if (venue == 12 && next == 13) {
            std::filesystem::rename(path, kept);
            std::filesystem::create_directory(path);
        }
    };
    view.end = [&] { ++ends; };
    const OutputRunResult r = RunAllVenueOutput(t.store, t.platform, nullptr, view);
    EXPECT_EQ(r.end, OutputRunEnd::Failed);
    // end is called exactly once even on failure, and the busy depth returns to zero.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(t.platform.busyDepth, 0);
    ASSERT_EQ(t.platform.messages.size(), 1u);
    EXPECT_EQ(t.platform.messages[0].text, kOutputStoppedMessage);
    EXPECT_EQ(t.platform.messages[0].icon, MsgIcon::Error);
    // Venues 20 and 12, written before the failure, stay in the file under its moved name.
    EXPECT_EQ(Markers(FileText(kept)), (std::vector<std::u16string>{u"20KBGN", u"20KEND", u"12KBGN", u"12KEND"}));
}

TEST(SingleVenueRun, WithoutARaceDayWarnsAndWritesNothing) {
    aptest::TempDir dir;
    RaceDayStore store;
    ScriptedPlatform platform;
    platform.files.push_back(dir.text() + u"/AP.TXT");
    // Without an entry file the run warns before any chooser, so nothing is created in the folder.
    EXPECT_EQ(RunSingleVenueOutput(store, platform, nullptr).end, OutputRunEnd::NotStarted);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              u"出走表ファイルが読み込まれていません。「ファイル」メニューから出走表ファイルを読込んでください。");
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(platform.choosers.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SingleVenueRun, WritesTheCurrentVenueInTheOwnFormatWhateverTheName) {
    ThreeVenues t;
    // The venue comes from slot WK_RCnt = 3, venue 12, not from Jyo's name.
    t.store.Jyo = u"平和島";  // the current venue: slot 3 is venue 12 (住之江), read from the slot
    t.store.WK_RCnt = 3;
    t.store.WK_Race = 5;
    t.platform.files.push_back(t.Path("YAP240401.TXT"));
    const OutputRunResult r = RunSingleVenueOutput(t.store, t.platform, nullptr);
    EXPECT_EQ(r.end, OutputRunEnd::Completed);
    ASSERT_EQ(t.platform.choosers.size(), 1u);
    // The single-venue run writes only the own format, so a YAP name still gets the own format;
    // just the AP filter and one other are offered.
    EXPECT_EQ(t.platform.choosers[0].proposedName, u"AP240401.TXT");
    ASSERT_EQ(t.platform.choosers[0].filters.size(), 2u);
    EXPECT_EQ(t.platform.choosers[0].filters[0].description, u"AP予想結果ﾌｧｲﾙ(AP*.TXT)");
    EXPECT_EQ(t.platform.choosers[0].filters[0].pattern, u"AP*.txt");
    const std::u16string text = FileText(t.dir / "YAP240401.TXT");
    EXPECT_TRUE(StartsWith(text, u"***** 競艇予想ソフトAquaprognosis Ver. 3.23予想結果 *****\r\n12KBGN\r\n住之江競艇場　"));
    EXPECT_TRUE(EndsWith(text, u"\r\n12KEND\r\n"));
    // All 12 races of venue 12 are written from race 1, whatever WK_Race was, with one event turn
    // per race, and the run leaves WK_Race at 12.
    EXPECT_EQ(t.store.WK_Race, 12);
    EXPECT_EQ(t.platform.eventTurns, 12);
    EXPECT_EQ(t.platform.busyDepth, 0);
    ASSERT_EQ(t.platform.messages.size(), 1u);
    EXPECT_EQ(t.platform.messages[0].text, u"ファイル出力完了");
    EXPECT_EQ(t.platform.messages[0].icon, MsgIcon::Information);
}

TEST(SingleVenueRun, AFileThatCannotBeWrittenStopsWithTheMessage) {
    // /dev/full accepts opening but fails every write; the missing folder fails at opening. Both
    // must end Failed with the stop message.
    for (const std::u16string path : {std::u16string(u"/dev/full"), std::u16string(u"/nonexistent-folder/AP.TXT")}) {
        ThreeVenues t;
        t.store.Jyo = u"戸田";
        t.store.WK_RCnt = 1;
        t.store.WK_Race = 1;
        t.platform.files.push_back(path);
        EXPECT_EQ(RunSingleVenueOutput(t.store, t.platform, nullptr).end, OutputRunEnd::Failed);
        ASSERT_EQ(t.platform.messages.size(), 1u);
        EXPECT_EQ(t.platform.messages[0].text, kOutputStoppedMessage);
        EXPECT_EQ(t.platform.messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(t.platform.busyDepth, 0);
    }
}

}  // namespace
