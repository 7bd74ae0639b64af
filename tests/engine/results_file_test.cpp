/*
 * Checks how race results files are named, found, opened, split into lines and parsed.
 * ResultsFixture builds result files in memory, and FileOf turns their bytes into a ResultsFile.
 * OpenCase gives each opening test its own data and program folders and a scripted platform that
 * records messages. The reading tests move one cursor, Next, through FindVenueBlock,
 * ReadVenueStatus, FindRaceSection and ReadRaceSection in that order, and reset it to 0 before
 * each new search. Randomly built files check the index-based lookups against plain walks over the
 * lines.
 */
#include "results/results_file.h"
#include "results/results_location.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "core/errors.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/archive.h"
#include "raceday/race_day_store.h"
#include "results_fixture.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// Parses fixture bytes straight into a ResultsFile, so the reading tests never touch the disk.
ResultsFile FileOf(const ResultsFixture& fixture) { return ResultsFileFromBytes(fixture.Bytes()); }

// A data folder and a program folder for one opening.
struct OpenCase {
    TempDir data, app;
    RaceDayStore store;
    ScriptedPlatform platform;
    // The data folder is given with a trailing slash and the program folder without one. The tests
    // pass archiveSupport 0 for no extractor and 1 for an extractor.
    OpenCase(int archiveSupport) {
        store.AppFolder = app.text();
        store.DataFolder = data.text() + u"/";
        store.ArchiveSupport = archiveSupport;
    }
    // Reloads from disk whatever path the opener chose, so this checks the file that was actually
    // placed there; a file with no lines reads as "".
    std::u16string ReadFirstLine(const ResultsLocation& where) {
        ResultsFile f = LoadResultsFile(where.Path);
        return f.Lines.empty() ? u"" : f.Lines[0];
    }
};

}  // namespace

TEST(ResultsNames, FollowTheBaseName) {
    struct Case {
        std::u16string base, plain, archive, extraction;
    } cases[] = {
        {u"B240401.TXT", u"K240401.TXT", u"K240401.lzh", u"~240401.tmp"},
        {u"AP240401.txt", u"K240401.txt", u"K240401.lzh", u"~240401.tmp"},
        {u"b240401.txt", u"K240401.txt", u"K240401.lzh", u"~240401.tmp"},
        {u"B2404", u"KB2404", u"KB2404.lzh", u"~B2404.tmp"},  // no "." at all: never a bare "lzh"
    };
    for (const auto& c : cases) {
        ResultsNames n = ResultsFileNames(c.base);
        EXPECT_EQ(n.Plain, c.plain);
        EXPECT_EQ(n.Archive, c.archive);
        EXPECT_EQ(ResultsExtractionName(n.Plain), c.extraction);
    }
}

// The lookup matches names whatever their letter case and skips anything that is not a regular
// file.
TEST(ResultsLookup, IgnoresLetterCaseAndFolders) {
    TempDir dir;
    WriteBytes(dir / "k240401.lzh", "x");
    // A directory with the exact wanted name must still give nullopt, as the assertion on the .TXT
    // name below shows.
    fs::create_directory(dir / "K240401.TXT");  // a folder of that name is no results file
    EXPECT_EQ(FindFileIgnoringCase(dir.text(), u"K240401.lzh"), dir.text() + u"/k240401.lzh");
    // A folder given with a trailing slash still yields a single "/" in the returned path.
    EXPECT_EQ(FindFileIgnoringCase(dir.text() + u"/", u"K240401.LZH"), dir.text() + u"/k240401.lzh");
    EXPECT_EQ(FindFileIgnoringCase(dir.text(), u"K240401.TXT"), std::nullopt);
    // A folder that does not exist gives nullopt, not an error.
    EXPECT_EQ(FindFileIgnoringCase(dir.text() + u"/missing", u"K240401.TXT"), std::nullopt);
}

TEST(OpenResults, ArchivePreferredWithExtractorAndReleasedAfter) {
    OpenCase c(1);
    WriteBytes(c.data / "K240401.TXT", "PLAIN\r\n");
    // Both the plain file and the archive exist here; the archive's lowercase name must still be
    // found and win over the plain file.
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", "ARCHIVED\r\n"));
    {
        // The inner block ends the session before the final check, to show that ending it leaves
        // ArchiveSupport at 1.
        ExtractionSession session(c.store, c.platform, nullptr);
        auto where = OpenResultsFile(c.store, session, c.store.DataFolder, ResultsFileNames(u"B240401.TXT"));
        ASSERT_TRUE(where);
        EXPECT_TRUE(where->Extracted);
        EXPECT_EQ(where->MessageName, u"~240401.tmp");
        // The archive is extracted into the program folder, never into the data folder.
        EXPECT_EQ(where->Path, c.app.text() + u"/~240401.tmp");
        EXPECT_EQ(c.ReadFirstLine(*where), u"ARCHIVED");
        // ArchiveSupport is raised from 1 to 2 while an extracted file is in use.
        EXPECT_EQ(c.store.ArchiveSupport, 2);
        EXPECT_TRUE(c.platform.messages.empty());
        // Releasing drops ArchiveSupport back to 1 and removes the temporary file.
        ReleaseResultsFile(c.store);
        EXPECT_EQ(c.store.ArchiveSupport, 1);
        EXPECT_FALSE(HasTempFiles(c.app.path()));
    }
    EXPECT_EQ(c.store.ArchiveSupport, 1);
}

// With ArchiveSupport 0, the archive is ignored even though it exists, and ArchiveSupport is left
// at 0.
TEST(OpenResults, WithoutExtractorThePlainFileIsRead) {
    OpenCase c(0);
    WriteBytes(c.data / "K240401.TXT", "PLAIN\r\n");
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", "ARCHIVED\r\n"));
    ExtractionSession session(c.store, c.platform, nullptr);
    auto where = OpenResultsFile(c.store, session, c.store.DataFolder, ResultsFileNames(u"B240401.TXT"));
    ASSERT_TRUE(where);
    EXPECT_FALSE(where->Extracted);
    EXPECT_EQ(where->MessageName, u"K240401.TXT");
    EXPECT_EQ(c.ReadFirstLine(*where), u"PLAIN");
    EXPECT_EQ(c.store.ArchiveSupport, 0);
}

// Opening still succeeds and points at the plain name. The failure shows only when loading, as
// kFileNotFound, and the message names the plain file.
TEST(OpenResults, ArchiveOnlyWithoutExtractorEndsInNotFoundForThePlainName) {
    OpenCase c(0);
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", "ARCHIVED\r\n"));
    ExtractionSession session(c.store, c.platform, nullptr);
    auto where = OpenResultsFile(c.store, session, c.store.DataFolder, ResultsFileNames(u"B240401.TXT"));
    ASSERT_TRUE(where);
    EXPECT_EQ(where->MessageName, u"K240401.TXT");
    EXPECT_EQ(ErrorOf([&] { LoadResultsFile(where->Path); }), kFileNotFound);
    EXPECT_EQ(ResultsNotFoundMessage(where->MessageName),
              u"競走結果ファイル「K240401.TXT」ファイルまたは、lzhファイルがみつかりません。");
}

// A corrupt archive produces exactly one message, with no icon. The location returned still names
// the extraction file, which cannot be loaded.
TEST(OpenResults, FailedExtractionIsReportedOnceAndLeavesNoTemporaryFile) {
    OpenCase c(1);
    WriteBytes(c.data / "K240401.LZH", "this is not an archive");
    // A leftover temporary file in the program folder; the check after the block expects it to be
    // gone as well.
    WriteBytes(c.app / "~stale.tmp", "old");
    {
        ExtractionSession session(c.store, c.platform, nullptr);
        auto where = OpenResultsFile(c.store, session, c.store.DataFolder, ResultsFileNames(u"B240401.TXT"));
        ASSERT_TRUE(where);
        EXPECT_EQ(where->MessageName, u"~240401.tmp");
        ASSERT_EQ(c.platform.messages.size(), 1u);
        EXPECT_EQ(c.platform.messages[0].text, u"競走結果ファイルの展開に失敗しました。");
        EXPECT_EQ(c.platform.messages[0].icon, MsgIcon::None);
        EXPECT_EQ(ErrorOf([&] { LoadResultsFile(where->Path); }), kFileNotFound);
    }
    EXPECT_FALSE(HasTempFiles(c.app.path()));
    EXPECT_EQ(c.store.ArchiveSupport, 1);
}

// Only the entry file B240401.TXT exists, with neither K file, so the opener returns an empty
// result.
TEST(OpenResults, NeitherFileMeansNoResults) {
    OpenCase c(1);
    WriteBytes(c.data / "B240401.TXT", "entry\r\n");
    ExtractionSession session(c.store, c.platform, nullptr);
    EXPECT_FALSE(OpenResultsFile(c.store, session, c.store.DataFolder, ResultsFileNames(u"B240401.TXT")));
    EXPECT_EQ(c.store.ArchiveSupport, 1);
}

// The trailing 0x1A byte does not become a line. Before any read the current line is "", and
// reading on after "B" raises kReadPastEnd.
TEST(ResultsReading, ReadingPastTheEndRaises62) {
    ResultsFile f = ResultsFileFromBytes("A\r\nB\r\n\x1A");
    EXPECT_EQ(CurrentLine(f), u"");
    EXPECT_EQ(ReadLine(f), u"A");
    EXPECT_EQ(SkipLines(f, 1), u"B");
    EXPECT_EQ(ErrorOf([&] { ReadLine(f); }), kReadPastEnd);
}

TEST(VenueBlock, StatusesFromLines1And27) {
    ResultsFixture fx;
    // Races follow venue 2, but its status line is empty, so the status reads as NotFinished.
    fx.Venue(2, false).Race({}).End(2);  // races follow, but line 1 is empty
    fx.CancelledVenue(5);                 // 27 lines after its begin line, the last its end line
    fx.Venue(12).Race({}).End(12);

    ResultsFile f = FileOf(fx);
    FindVenueBlock(f, 2);
    EXPECT_EQ(ReadVenueStatus(f), VenueStatus::NotFinished);

    // The searches go forward from Next, so the cursor must be rewound before looking for a venue
    // that lies earlier.
    f.Next = 0;
    FindVenueBlock(f, 5);
    EXPECT_EQ(ReadVenueStatus(f), VenueStatus::Cancelled);
    // For a cancelled venue, reading the status leaves the cursor on that venue's end line.
    EXPECT_EQ(CurrentLine(f), u"05KEND");

    f.Next = 0;
    size_t begin = FindVenueBlock(f, 12);
    EXPECT_EQ(f.Lines[begin], u"12KBGN");
    EXPECT_EQ(ReadVenueStatus(f), VenueStatus::Racing);
    // Once a venue reads as Racing, the current line is already race 1's header.
    EXPECT_TRUE(IsRaceHeader(CurrentLine(f), 1));
    // Race 1's section starts kFirstRaceLine lines after the begin line.
    EXPECT_EQ(FindRaceSection(f, 1), begin + kFirstRaceLine);  // line 27 itself is compared first

    // The window reads on past an empty line 1.
    f.Next = 0;
    FindVenueBlock(f, 2);
    EXPECT_EQ(ReadVenueStatus(f, false), VenueStatus::Racing);
}

TEST(VenueBlock, MissingVenueOrRaceIsAFormatError) {
    ResultsFixture fx;
    fx.Venue(12).Race({}).End(12);
    ResultsFile f = FileOf(fx);
    // On failure the search consumes the whole file, leaving Next at Lines.size().
    EXPECT_EQ(ErrorOf([&] { FindVenueBlock(f, 3); }), kReadPastEnd);
    EXPECT_EQ(f.Next, f.Lines.size());  // the whole file was read

    f.Next = 0;
    FindVenueBlock(f, 12);
    ReadVenueStatus(f);
    // A race missing from its venue also ends in kReadPastEnd.
    EXPECT_EQ(ErrorOf([&] { FindRaceSection(f, 2); }), kReadPastEnd);
}

// Races 1, 10 and 11 are present, so a prefix match on "1" would stop at the wrong header.
TEST(RaceSection, FindsTheRaceByItsHeaderNotByAPrefix) {
    ResultsFixture fx;
    fx.Venue(1);
    for (int r : {1, 10, 11}) {
        RaceFixture race;
        race.race = r;
        // For race 11 the combination is "1-" + (11 % 5 + 2) = "1-3" and the payout is 100 × 11 =
        // 1100, which identifies race 11's own section.
        race.payouts[2] = PairText(u"連単", u"1-" + IntegerText(r % 5 + 2), 100 * r, r);
        fx.Race(race);
    }
    fx.End(1);
    ResultsFile f = FileOf(fx);
    FindVenueBlock(f, 1);
    ReadVenueStatus(f);
    FindRaceSection(f, 11);
    RaceSection s = ReadRaceSection(f);
    ASSERT_EQ(s.Pairs.size(), 2u);
    EXPECT_EQ(s.Pairs[0].Combination, u"1-3");
    EXPECT_EQ(s.Pairs[0].Payout, 1100);
}

TEST(RaceSection, ReadsEveryTypedLine) {
    RaceFixture race;
    // The winning technique sits at column 50 of the race's first line.
    race.firstLine = std::u16string(50, u' ') + u"逃げ";
    race.finish[0] = FinishText(u"01", u'3', u'2', u" 0.15", u"1.49.8");
    // The final true moves the line's fields one column right; the parser must report ColumnShift
    // 1 and still read every field.
    race.finish[1] = FinishText(u"02", u'1', u'1', u"F0.02", u"1.50.1", true);  // course at 40
    // Refund code K with a blank course: a boat that did not start.
    race.finish[5] = FinishText(u"K0", u'6', u' ', u"     ", u"      ", true);
    race.payouts = {WinText(u'3', 450),
                    PlaceText(u'3', 140, u'1', 210),
                    u"",  // H+12 empty: the pair lines start at H+13
                    PairText(u"連単", u"3-1", 1230, 5),
                    PairText(u"", u"1-3", 980, 4),
                    PairText(u"連複", u"1-3", 560, 2)};
    ResultsFixture fx;
    fx.Venue(24).Race(race).End(24);
    ResultsFile f = FileOf(fx);
    FindVenueBlock(f, 24);
    ReadVenueStatus(f);
    FindRaceSection(f, 1);
    RaceSection s = ReadRaceSection(f);

    EXPECT_EQ(s.Technique, u"逃げ");
    const FinishLine& first = s.Finishers[0];
    EXPECT_EQ(first.Finish, u"01");
    EXPECT_EQ(first.Boat, u"3");
    EXPECT_EQ(first.RacerName, u"前　田　　健太");
    EXPECT_EQ(first.ColumnShift, 0);
    EXPECT_EQ(first.Course, u"2");
    EXPECT_EQ(first.StartMark, u' ');
    EXPECT_DOUBLE_EQ(first.StartSeconds, 0.15);
    EXPECT_EQ(first.RaceTime, u"1.49.8");
    EXPECT_FALSE(first.Refunded());

    const FinishLine& shifted = s.Finishers[1];
    EXPECT_EQ(shifted.ColumnShift, 1);
    EXPECT_EQ(shifted.Course, u"1");
    EXPECT_EQ(shifted.StartMark, u'F');
    EXPECT_DOUBLE_EQ(shifted.StartSeconds, 0.02);
    // StartTiming keeps the raw text with its F mark, while StartSeconds holds only the number.
    EXPECT_EQ(shifted.StartTiming, u"F0.02");
    EXPECT_EQ(shifted.RaceTime, u"1.50.1");

    EXPECT_EQ(s.Finishers[5].RefundCode, u'K');
    EXPECT_EQ(s.Finishers[5].Course, u" ");  // did not start

    EXPECT_FALSE(s.RaceVoid);
    EXPECT_EQ(s.Win.Boat, 3);
    EXPECT_EQ(s.Win.Payout, 450);
    EXPECT_FALSE(s.Win.HasSecond);
    EXPECT_EQ(s.Place.Count, 2);
    EXPECT_EQ(s.Place.BoatText[1], u"1");
    EXPECT_EQ(s.Place.Payout[1], 210);

    ASSERT_EQ(s.Pairs.size(), 3u);
    EXPECT_EQ(s.Pairs[0].Kind, PairKind::Exacta);
    // A pair line with an empty kind column continues the pair kind above it, here Exacta.
    EXPECT_TRUE(s.Pairs[1].IsContinuationLine());
    EXPECT_EQ(s.Pairs[1].Continues, PairKind::Exacta);
    EXPECT_EQ(s.Pairs[1].Combination, u"1-3");
    EXPECT_EQ(s.Pairs[2].Kind, PairKind::Quinella);
    EXPECT_EQ(s.Pairs[2].PayoutText(), u"560");
    EXPECT_EQ(s.Pairs[2].Popularity, u"2");
    // Reading stops on the empty line that closes the payouts, leaving the cursor there.
    EXPECT_EQ(CurrentLine(f), u"");  // the empty line that ends the payouts
}

TEST(RaceSection, WinAndPlaceLineLengths) {
    std::u16string win = WinText(u'2', 300);
    // A second boat at column 30 and its payout at column 39 make a win line with two winners.
    Put(win, 30, u"5");
    Put(win, 39, u"  410");
    WinLine w = ParseWinLine(win);
    EXPECT_TRUE(w.HasSecond);
    EXPECT_EQ(w.SecondBoatText, u"5");
    EXPECT_EQ(w.SecondPayout, 410);
    // Cut to 29 characters, the line no longer reaches the second boat, so HasSecond is false.
    EXPECT_FALSE(ParseWinLine(std::u16string_view(win).substr(0, 29)).HasSecond);

    std::u16string special;
    Put(special, 9, u"単勝");
    // A special payout: the amount after 特払い is read into SpecialAmount, here 70.
    Put(special, 14, u"0  特払い   70");
    WinLine s = ParseWinLine(special);
    EXPECT_TRUE(s.SpecialPayout);
    EXPECT_EQ(s.SpecialAmount, 70);

    std::u16string place = PlaceText(u'1', 100, u'2', 120);
    // A place line needs 30 characters to hold its second entry; at 29 only one entry is counted.
    EXPECT_EQ(ParsePlaceLine(std::u16string_view(place).substr(0, 30)).Count, 2);
    EXPECT_EQ(ParsePlaceLine(std::u16string_view(place).substr(0, 29)).Count, 1);
    // A third boat at column 46 makes Count 3.
    Put(place, 46, u"4        330");
    PlaceLine three = ParsePlaceLine(place);
    EXPECT_EQ(three.Count, 3);
    EXPECT_EQ(three.BoatText[2], u"4");
    EXPECT_EQ(three.Payout[2], 330);
    std::u16string voidPlace;
    // A void place line reports Void and counts no entries.
    Put(voidPlace, 9, u"複勝     不成立");
    EXPECT_TRUE(ParsePlaceLine(voidPlace).Void);
    EXPECT_EQ(ParsePlaceLine(voidPlace).Count, 0);
}

TEST(RaceSection, VoidRaceAndVoidPairBetsStopTheReading) {
    RaceFixture voidRace;
    // A void race stops the reading before any pair line, so Pairs stays empty.
    voidRace.payouts = {u"        レース不成立"};
    RaceFixture voidPairs;
    voidPairs.race = 2;
    voidPairs.payouts = {WinText(u'1', 100), PlaceText(u'1', 100, u'2', 100), u"        ２連単   不成立",
                         u"        ２連複   不成立"};
    ResultsFixture fx;
    fx.Venue(3).Race(voidRace).Race(voidPairs).End(3);
    ResultsFile f = FileOf(fx);
    FindVenueBlock(f, 3);
    ReadVenueStatus(f);
    FindRaceSection(f, 1);
    RaceSection a = ReadRaceSection(f);
    EXPECT_TRUE(a.RaceVoid);
    EXPECT_TRUE(a.Pairs.empty());
    FindRaceSection(f, 2);
    RaceSection b = ReadRaceSection(f);
    EXPECT_TRUE(b.PairBetsVoid);
    // After a void pair bet, the next line is kept as it stands in VoidFollowingLine.
    EXPECT_EQ(b.VoidFollowingLine, u"        ２連複   不成立");
}

TEST(RaceSection, CutShortOrGarbageNeverCrashes) {
    ResultsFixture fx;
    fx.Venue(1).Race({}).End(1);
    std::string whole = fx.Bytes();
    // Every cut of the file either reads the race or stops with a format error.
    for (size_t cut = 0; cut <= whole.size(); cut += 7) {
        ResultsFile f = ResultsFileFromBytes(whole.substr(0, cut));
        int error = ErrorOf([&] {
            FindVenueBlock(f, 1);
            // Venues that are not racing have no race section to read.
            if (ReadVenueStatus(f) != VenueStatus::Racing) return;
            FindRaceSection(f, 1);
            ReadRaceSection(f);
        });
        EXPECT_TRUE(error == 0 || error == kReadPastEnd) << cut;
    }
    // Bytes that are not code page 932 decode to replacement characters and read as values of 0.
    const std::u16string garbage = DecodeCp932(std::string("\xFF\x80\x81 garbage"));
    FinishLine g = ParseFinishLine(garbage);
    // Garbage still parses without error; here it yields a column shift of 1.
    EXPECT_EQ(g.ColumnShift, 1);
    EXPECT_EQ(ParsePairLine(u"        \uFFFD\uFFFD 1-2").Kind, PairKind::Other);
    // BoatPicture accepts only "0" through "6". An empty string, a letter or "7" raises
    // kIndexOutOfRange.
    EXPECT_EQ(ErrorOf([] { BoatPicture(u"x"); }), kIndexOutOfRange);
    EXPECT_EQ(ErrorOf([] { BoatPicture(u""); }), kIndexOutOfRange);
    EXPECT_EQ(ErrorOf([] { BoatPicture(u"7"); }), kIndexOutOfRange);
    EXPECT_EQ(BoatPicture(u"0"), 0);
    EXPECT_EQ(BoatPicture(u"6"), 6);
}

TEST(RealResultsFile, EveryRaceOfEveryVenueReadsWithoutCrashing) {
    // A real results file: every venue 1–24 and race 1–12 must either read or end in kReadPastEnd.
    ResultsFile f = LoadResultsFile(FromUtf8(RealData("K240401.TXT").string()));
    int racesRead = 0;
    for (int venue = 1; venue <= 24; ++venue) {
        for (int race = 1; race <= 12; ++race) {
            // Each attempt starts from the top, because failed searches leave the cursor at the
            // end.
            f.Next = 0;
            int error = ErrorOf([&] {
                FindVenueBlock(f, venue);
                if (ReadVenueStatus(f) != VenueStatus::Racing) return;
                FindRaceSection(f, race);
                RaceSection s = ReadRaceSection(f);
                // Every race that is not void must carry at least one pair line.
                if (!s.RaceVoid) EXPECT_FALSE(s.Pairs.empty());
                ++racesRead;
            });
            EXPECT_TRUE(error == 0 || error == kReadPastEnd);
        }
    }
    // More than 100 races must actually read, so the test cannot pass on errors alone.
    EXPECT_GT(racesRead, 100);
}

// Read again for every race, the file must still give what it holds now: a file rewritten with
// other bytes of the same length, or another file, is never answered from the last read.
TEST(ResultsFileRead, ReadingAgainGivesTheFilesCurrentLines) {
    TempDir dir;
    const fs::path first = dir / "K240401.TXT";
    const fs::path second = dir / "K240402.TXT";
    WriteBytes(first, "LINE A\r\nLINE B\r\n");
    WriteBytes(second, "OTHER\r\n");
    const std::u16string a = FromUtf8(first.string()), b = FromUtf8(second.string());

    ResultsFile f = LoadResultsFile(a);
    ASSERT_EQ(f.Lines, (std::vector<std::u16string>{u"LINE A", u"LINE B"}));
    ReadLine(f);
    EXPECT_EQ(LoadResultsFile(a).Next, 0u) << "each read starts at the first line";
    // Rewritten to bytes of the same length; the next load must still see the new lines.
    WriteBytes(first, "LINE C\r\nLINE D\r\n");
    EXPECT_EQ(LoadResultsFile(a).Lines, (std::vector<std::u16string>{u"LINE C", u"LINE D"}));
    EXPECT_EQ(LoadResultsFile(b).Lines, (std::vector<std::u16string>{u"OTHER"}));
    fs::remove(first);
    EXPECT_EQ(ErrorOf([&] { LoadResultsFile(a); }), kFileNotFound);
}

namespace {

// The readers' searches written as plain walks over the lines: what the file's index must give.
std::optional<std::size_t> WalkToVenue(const ResultsFile& f, std::size_t from, int venue) {
    for (std::size_t i = from; i < f.Lines.size(); ++i)
        if (f.Lines[i] == VenueBeginLine(venue)) return i;
    return std::nullopt;
}
// A venue's block ends at its own end line or at the begin line of any venue.
bool WalkEndsVenue(std::u16string_view line) { return IsVenueEndLine(line) || IsAnyVenueBeginLine(line); }
// nullopt: the race has no section before the venue ends; -1: the file ends first.
std::optional<long> WalkToRace(const ResultsFile& f, std::size_t from, int race) {
    for (std::size_t i = from; i < f.Lines.size(); ++i) {
        if (IsRaceHeader(f.Lines[i], race)) return static_cast<long>(i);
        if (WalkEndsVenue(f.Lines[i])) return std::nullopt;
    }
    return -1;
}
ResultsLayout WalkLayout(const ResultsFile& f, std::size_t index) {
    if (f.Lines.empty()) return ResultsLayout::Classic;
    index = std::min(index, f.Lines.size() - 1);
    // Starting from index + 1 and decrementing before use visits index down to 0 without unsigned
    // wraparound.
    for (std::size_t i = index + 1; i-- > 0;) {
        if (IsTodayPayoutLine(f.Lines[i])) return ResultsLayout::Today;
        if (IsAnyVenueBeginLine(f.Lines[i])) break;
    }
    for (std::size_t i = index + 1; i < f.Lines.size(); ++i) {
        if (WalkEndsVenue(f.Lines[i])) break;
        if (IsTodayPayoutLine(f.Lines[i])) return ResultsLayout::Today;
    }
    return ResultsLayout::Classic;
}

}  // namespace

TEST(ResultsIndex, FindsWhatAWalkOverTheLinesFinds) {
    // Files drawn from lines that look like the ones searched for, and near misses of them.
    const std::vector<std::u16string> pool = {
        u"01KBGN", u"03KBGN", u"03KBGN ", u" 03KBGN", u"3KBGN", u"99KBGN", u"00KBGN", u"01KEND", u"  03KEND",
        u"xxxBGN", u"  1R       一般戦", u"  1R", u"  12R  ", u" 12R", u"  0R", u"  01R", u"  99R", u"  1R BGN",
        u"        ２連単   1-2      1230  人気     3", u"        ３連複   1=2=3", u"01KBGN  ２連単", u"", u"   ",
        u"garbage", u"        連単     1-2"};
    // A fixed seed keeps the 300 random files the same on every run.
    std::mt19937 random(14);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> lines;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) lines.push_back(pool[random() % pool.size()]);
        ResultsFile file;
        file.Lines = lines;
        // `from` goes up to size + 1, which also checks starts past the last line.
        for (std::size_t from = 0; from <= lines.size() + 1; ++from) {
            EXPECT_EQ(VenueLayoutAt(file, from), WalkLayout(file, from)) << round << " " << from;
            std::size_t end = from;
            while (end < lines.size() && !WalkEndsVenue(lines[end])) ++end;
            EXPECT_EQ(VenueEndIndex(file, from), end);
            // Venues and races outside 1–24 and 1–12 also check that out-of-range numbers are
            // never found.
            for (int venue : {0, 1, 3, 99, 100, -1}) {
                // Each search works on a copy, because FindVenueBlock moves Next.
                ResultsFile reading = file;
                reading.Next = from;
                const std::optional<std::size_t> expected = WalkToVenue(file, from, venue);
                if (expected) {
                    EXPECT_EQ(FindVenueBlock(reading, venue), *expected);
                    // On success the cursor sits just after the begin line.
                    EXPECT_EQ(reading.Next, *expected + 1);
                } else {
                    EXPECT_EQ(ErrorOf([&] { FindVenueBlock(reading, venue); }), kReadPastEnd);
                    // On failure the cursor is at the end of the file, or left where it was if
                    // `from` was already past the end.
                    EXPECT_EQ(reading.Next, std::max(from, lines.size()));
                }
            }
            for (int race : {0, 1, 12, 99, 100}) {
                const std::optional<long> expected = WalkToRace(file, from, race);
                // When the walk runs off the file, the index must raise kReadPastEnd. Otherwise it
                // must agree with the walk, including nullopt when the venue ends first.
                if (expected == -1L) {
                    EXPECT_EQ(ErrorOf([&] { RaceHeaderIndex(file, from, race); }), kReadPastEnd);
                } else {
                    const std::optional<std::size_t> found = RaceHeaderIndex(file, from, race);
                    EXPECT_EQ(found.has_value(), expected.has_value());
                    if (found && expected) EXPECT_EQ(static_cast<long>(*found), *expected);
                }
            }
        }
    }
}

// Lines end at CR LF, LF, CR, and at LF CR (a copy that turned each CR LF around): every form of
// the same text gives the same lines, its empty lines kept.
TEST(ResultsFileLines, EveryFormOfLineEndGivesTheSameLines) {
    // The empty third line must survive each form of line end as its own line.
    const std::vector<std::u16string> expected = {u"STARTK", u"01KBGN", u"", u"01KEND", u"FINALK"};
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"CR LF", "STARTK\r\n01KBGN\r\n\r\n01KEND\r\nFINALK\r\n"},
        {"LF", "STARTK\n01KBGN\n\n01KEND\nFINALK\n"},
        {"CR", "STARTK\r01KBGN\r\r01KEND\rFINALK\r"},
        {"LF CR", "STARTK\n\r01KBGN\n\r\n\r01KEND\n\rFINALK\n\r"},
        {"LF CR, the last line without its end", "STARTK\n\r01KBGN\n\r\n\r01KEND\n\rFINALK"},
        {"CR LF, then LF CR", "STARTK\r\n01KBGN\r\n\n\r01KEND\n\rFINALK\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has the same text with different line ends and must give exactly the expected
        // lines.
        const ResultsFile file = ResultsFileFromBytes(c.bytes);
        EXPECT_EQ(static_cast<std::vector<std::u16string>>(file.Lines), expected);
    }
}
