/*
 * Tests reading and loading race-day entry files. ReadEntryFile turns raw entry-file bytes into a
 * RaceDay of venue slots, races and boat lines, and raises an AppError carrying a number when the
 * text is bad. LoadEntryFile and ChooseAndLoadEntryFile drive a RaceDayStore through a
 * ScriptedPlatform that records choosers, messages and busy depth. LoadFixture gives each test
 * fresh folders and a fresh store, so the settings file and any temporary files can be checked
 * afterwards. Texts are built with the EntryLines and VenueBlock helpers or read from real daily
 * files, and ExpectSameDay compares two days lookup by lookup.
 */
#include "raceday/entry_load.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/settings.h"
#include "entry_fixture.h"
#include "input/archive.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// Returns the number of the AppError that ReadEntryFile raises for the bytes, or 0 when the text
// reads without error, so 0 in the tables below means the text is accepted; exceptions of other
// types are not caught here.
int ErrorOf(const std::string& bytes) {
    try {
        ReadEntryFile(bytes);
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

// Two race days hold the same lines everywhere a reader can look.
void ExpectSameDay(const RaceDay& a, const RaceDay& b) {
    ASSERT_EQ(a.VenueCount, b.VenueCount);
    // The loops start at 0 and run past the filled slots, races and boats, so lookups outside the
    // used ranges must agree as well as the filled ones.
    for (int v = 0; v <= 30; ++v) EXPECT_EQ(a.SlotOfVenue(v), b.SlotOfVenue(v)) << v;
    for (int s = 0; s <= 30; ++s) {
        EXPECT_EQ(a.VenueHeadLine(s), b.VenueHeadLine(s));
        EXPECT_EQ(a.VenueDateLine(s), b.VenueDateLine(s));
        EXPECT_EQ(a.VenueTitleLine(s), b.VenueTitleLine(s));
        // A different race count stops the comparison here, before the race loop would report a
        // mismatch on every line.
        ASSERT_EQ(a.VenueRaceCount(s), b.VenueRaceCount(s));
        for (int r = 0; r <= 13; ++r) {
            EXPECT_EQ(a.RaceHeaderLine(s, r), b.RaceHeaderLine(s, r));
            for (int boat = 0; boat <= 7; ++boat) EXPECT_EQ(a.BoatLine(s, r, boat), b.BoatLine(s, r, boat));
        }
    }
}

// Keeps only the venue numbers, in listing order and with any duplicates, so whole listings
// compare as one vector.
std::vector<int> ListedVenues(const std::vector<VenueItem>& items) {
    std::vector<int> venues;
    for (const VenueItem& i : items) venues.push_back(i.venue);
    return venues;
}

// Converts a filesystem path to the UTF-16 text the load functions take, by way of its narrow
// string form.
std::u16string U(const fs::path& p) { return FromUtf8(p.string()); }

// A program folder, a user's data folder and a store set up as start-up leaves it.
struct LoadFixture {
    TempDir app, user;
    RaceDayStore store;
    ScriptedPlatform platform;

    // DataFolder starts at a folder that does not exist, so a test can tell whether a load changed
    // it. ArchiveSupport 1 stands for a present extractor, which the lzh chooser filter and the
    // archive loads depend on.
    LoadFixture() {
        store.AppFolder = app.text();
        store.DataFolder = u"/nowhere/";
        store.ArchiveSupport = 1;
    }
    // Writes the bytes into the user folder and returns the full path, ready to hand to Load.
    fs::path Put(const std::string& name, const std::string& bytes) {
        WriteBytes(user / name, bytes);
        return user / name;
    }
    // Every call uses the fixture's one store and platform, so later loads in a test see the day,
    // settings and messages that earlier loads left behind.
    EntryLoadResult Load(const fs::path& p) { return LoadEntryFile(store, platform, nullptr, U(p)); }
    // Reads DataPATH from the PATH section of the settings file in the program folder, which is
    // where a load records the folder of the file it chose.
    std::u16string DataPath() { return ReadIniValue(u"PATH", u"DataPATH", store.AppFolder); }
    // Counts as a temporary file any name in the program folder that starts with '~' and ends in
    // ".tmp"; the archive tests expect none to remain after a load.
    bool TempFilesLeft() {
        for (const auto& e : fs::directory_iterator(app.path())) {
            std::string n = e.path().filename().string();
            if (n.front() == '~' && n.ends_with(".tmp")) return true;
        }
        return false;
    }
};

// Venue 02 with 2 races and venue 12 with 12 races, closed by "FINALB". It reads as VenueCount 3
// because the closing line takes slot 3.
const std::string kTwoVenues = EntryBytes(EntryLines({VenueBlock(u"02", 2), VenueBlock(u"12", 12)}));

}  // namespace

TEST(ReadEntryFile, FillsSlotsInFileOrderAndCountsTheClosingLine) {
    RaceDay day = ReadEntryFile(kTwoVenues);
    // The closing line is counted in VenueCount and keeps "FINALB" as its head line, while
    // Venues() counts only the two real blocks.
    EXPECT_EQ(day.VenueCount, 3);
    EXPECT_EQ(day.Venues(), 2);
    EXPECT_EQ(day.VenueHeadLine(3), u"FINALB");
    EXPECT_EQ(day.SlotOfVenue(2), 1);
    EXPECT_EQ(day.SlotOfVenue(12), 2);
    // A venue that is not in the file maps to slot 0.
    EXPECT_EQ(day.SlotOfVenue(1), 0);
    EXPECT_EQ(day.VenueRaceCount(1), 2);
    EXPECT_EQ(day.VenueRaceCount(2), 12);
    EXPECT_EQ(day.VenueTitleLine(1), u"          桜祭り競走　　");
    EXPECT_TRUE(StartsWith(day.VenueDateLine(1), u"   第　７日"));  // line 8 replaces line 2
    EXPECT_EQ(day.RaceHeaderLine(2, 12), HeaderLine(12));
    EXPECT_EQ(day.BoatLine(1, 2, 6), BoatText(6, u"4106"));
    EXPECT_EQ(day.BoatLine(2, 12, 1), BoatText(1, u"5101"));
    // Slot 2 has 12 races, so race 13 is outside it and reads as an empty line.
    EXPECT_EQ(day.BoatLine(2, 13, 1), u"");
    // Reading bytes alone leaves the file name empty; only a load fills it in.
    EXPECT_EQ(day.EntryFileName, u"");
    EXPECT_EQ(ListedVenues(VenueItems(day)), (std::vector<int>{2, 12}));
    // Each listing text is a full-width space, the two-digit venue number, another full-width
    // space and the venue name.
    EXPECT_EQ(VenueItems(day)[0].text, u"　02　戸田");
}

TEST(ReadEntryFile, BlocksWithoutDataDuplicatesAndAMissingClosingLine) {
    // A block without data is listed with no races, and the block after it is read normally.
    RaceDay empty = ReadEntryFile(EntryBytes(EntryLines({EmptyVenueBlock(u"03"), VenueBlock(u"05", 1)})));
    EXPECT_EQ(empty.SlotOfVenue(3), 1);
    EXPECT_EQ(empty.VenueDateLine(1), u"");
    EXPECT_EQ(empty.VenueRaceCount(1), 0);
    EXPECT_EQ(empty.SlotOfVenue(5), 2);
    EXPECT_EQ(empty.VenueRaceCount(2), 1);

    // A venue in two blocks: both are listed, the number points to the later block.
    RaceDay twice = ReadEntryFile(EntryBytes(EntryLines({VenueBlock(u"07", 1), VenueBlock(u"09", 1), VenueBlock(u"07", 2)})));
    // The slot lookup ends up at the later block (slot 3), while the listing keeps both blocks
    // under venue 7.
    EXPECT_EQ(twice.SlotOfVenue(7), 3);
    EXPECT_EQ(ListedVenues(VenueItems(twice)), (std::vector<int>{7, 9, 7}));

    // Without "FINALB" the last block, whole up to its end line, is read and listed like the others.
    RaceDay open = ReadEntryFile(EntryBytes(EntryLines({VenueBlock(u"01", 1), VenueBlock(u"24", 3)}, false)));
    // VenueCount is one more than the number of blocks whether or not the closing line is there: 2
    // blocks give 3 in both cases.
    EXPECT_EQ(open.VenueCount, 3);
    EXPECT_EQ(open.VenueRaceCount(2), 3);
    EXPECT_EQ(open.SlotOfVenue(24), 2);
    EXPECT_EQ(ListedVenues(VenueItems(open)), (std::vector<int>{1, 24}));
    // ... but a text cut inside that block is still no entry file.
    Lines cutOpen = EntryLines({VenueBlock(u"01", 1), VenueBlock(u"24", 3)}, false);
    // Dropping the final line leaves the last block short, which fails with kReadPastEnd instead
    // of reading as an open day.
    cutOpen.pop_back();
    EXPECT_EQ(ErrorOf(EntryBytes(cutOpen)), kReadPastEnd);

    // Reading stops at "FINALB": what follows is never looked at.
    RaceDay stop = ReadEntryFile(kTwoVenues + "garbage\r\n99BBGN\r\n");
    // The head line "99BBGN" would be an out-of-range venue, so an unchanged count of 3 shows that
    // nothing after "FINALB" was parsed.
    EXPECT_EQ(stop.VenueCount, 3);
}

// A text cut right after a venue block reads like a whole day of fewer venues; only the missing
// "FINALB" line tells, and the load says so, naming the last venue read.
TEST(ReadEntryFile, ATextWithoutItsClosingLineIsToldAndNamesTheLastVenue) {
    // The fixed opening of the warning; each case appends a sentence that names the last venue
    // read and its number.
    const char16_t kHead[] = u"出走表ファイルに終わりの行（FINALB）がありません。ファイルが途中で切れているおそれがあります。";
    struct Case {
        const char* what;
        Lines lines;
        bool closed;
        std::u16string warning;  // empty: the load shows nothing
    } cases[] = {
        {"whole file", EntryLines({VenueBlock(u"02", 2), VenueBlock(u"12", 1)}), true, u""},
        {"cut after the last block", EntryLines({VenueBlock(u"02", 2), VenueBlock(u"12", 1)}, false), false,
         kHead + std::u16string(u"読み込めた最後の競艇場は住之江（12）です。")},
        {"cut after the first block", EntryLines({VenueBlock(u"02", 2)}, false), false,
         kHead + std::u16string(u"読み込めた最後の競艇場は戸田（02）です。")},
        {"cut after a block without data", EntryLines({VenueBlock(u"02", 1), EmptyVenueBlock(u"24")}, false), false,
         kHead + std::u16string(u"読み込めた最後の競艇場は大村（24）です。")},
        {"closing line only", EntryLines({}), true, u""},
        {"head line only", EntryLines({}, false), false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = EntryBytes(c.lines);
        // ReadEntryFileText exposes through Closed whether the closing line was seen, apart from
        // the load and its messages.
        EXPECT_EQ(ReadEntryFileText(bytes).Closed, c.closed);
        LoadFixture f;
        // Every case must load, including the cut texts; the only difference is whether a warning
        // is shown.
        const EntryLoadResult r = f.Load(f.Put("B1.TXT", bytes));
        EXPECT_TRUE(r.loaded);
        // The last two cases stay silent. A text that is only the closing line is closed, and a
        // text that is only the head line has no venue to name, so no warning appears even though
        // Closed is false.
        if (c.warning.empty()) {
            EXPECT_TRUE(f.platform.messages.empty());
        } else {
            ASSERT_EQ(f.platform.messages.size(), 1u);
            EXPECT_EQ(f.platform.messages[0].text, c.warning);
            EXPECT_EQ(f.platform.messages[0].icon, MsgIcon::Warning);
        }
        // A busy depth of 0 shows that every busy indication started during the load was ended,
        // including on the warning path.
        EXPECT_EQ(f.platform.busyDepth, 0);
    }
}

TEST(ReadEntryFile, BadTextsRaiseTheirErrorNumbers) {
    Lines cut = EntryLines({VenueBlock(u"02", 2)});
    cut.resize(30);  // ends inside the second race
    Lines thirtyOne, thirty;
    // Each block is a head line plus six empty lines. thirty is thirtyOne without its last seven
    // lines, so the pair sits on either side of the block limit: 30 blocks read, 31 fail.
    for (int i = 0; i < 31; ++i) thirtyOne.insert(thirtyOne.end(), {u"01BBGN", u"", u"", u"", u"", u"", u""});
    thirty.assign(thirtyOne.begin(), thirtyOne.end() - 7);
    std::string undecodableVenue = EntryBytes(EntryLines({VenueBlock(u"02", 1)}));
    // The two digit bytes of "02BBGN" are overwritten with bytes that do not decode, and the test
    // expects the venue number to fail as out of range rather than as a decoding error.
    undecodableVenue.replace(undecodableVenue.find("02BBGN"), 2, "\x80\xFF");
    struct Case {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"empty file", "", kReadPastEnd},
        {"only the first line", "STARTB\r\n", 0},
        {"ends after a head line", "STARTB\r\n02BBGN\r\n", kReadPastEnd},
        {"ends inside a race", EntryBytes(cut), kReadPastEnd},
        {"venue 00", EntryBytes(EntryLines({VenueBlock(u"00", 1)})), kIndexOutOfRange},
        {"venue 25", EntryBytes(EntryLines({VenueBlock(u"25", 1)})), kIndexOutOfRange},
        {"venue in letters", EntryBytes(EntryLines({VenueBlock(u"AB", 1)})), kIndexOutOfRange},
        {"one digit", EntryBytes(EntryLines({VenueBlock(u"7", 1)})), kIndexOutOfRange},
        {"30 venue blocks", EntryBytes(EntryLines({thirty})), 0},
        {"31 venue blocks", EntryBytes(EntryLines({thirtyOne})), kIndexOutOfRange},
        {"99 races", EntryBytes(EntryLines({VenueBlock(u"02", 99)})), 0},
        {"100 races", EntryBytes(EntryLines({VenueBlock(u"02", 100)})), kIndexOutOfRange},
        {"binary bytes", std::string("\xFF\xFE\x00\x81\r\n\x80\x80\xA0\r\n\xFD\xFD", 13), kReadPastEnd},
        {"undecodable venue number", undecodableVenue, kIndexOutOfRange},
        {"UTF-8 text", "STARTB\r\n02BBGN\r\n\xE3\x83\x9C\r\n", kReadPastEnd},
    };
    // Two error numbers cover every failing case. Texts that end before a block is whole,
    // including empty, binary and UTF-8 input, give kReadPastEnd. Venue numbers other than 01 to
    // 24, more than 30 blocks and 100 or more races give kIndexOutOfRange.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.what;
}

TEST(ReadEntryFile, UndecodableBytesInsideALineAreKeptAsReplacementCharacters) {
    Lines lines = EntryLines({VenueBlock(u"02", 1)});
    std::string bytes = EntryBytes(lines);
    size_t title = bytes.find(EncodeCp932Lenient(u"桜祭り"));
    // Overwrites the first byte of the encoded title with a byte that does not decode. Reading
    // must carry on, keep U+FFFD in the title and still map the venue to its slot.
    bytes[title] = '\x80';
    RaceDay day = ReadEntryFile(bytes);
    EXPECT_NE(day.VenueTitleLine(1).find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(day.SlotOfVenue(2), 1);
}

TEST(ReadEntryFile, OfficialFileOfADay) {
    // The official file of 2024-04-01 holds eleven venues, every one with twelve races.
    RaceDay day = ReadEntryFile(ReadBytes(RealData("B240401.TXT")));
    // Eleven venue blocks plus the closing line give 12.
    EXPECT_EQ(day.VenueCount, 12);
    // The listing follows the order in the file, which is not venue-number order.
    EXPECT_EQ(ListedVenues(VenueItems(day)), (std::vector<int>{24, 21, 20, 19, 12, 10, 8, 7, 6, 5, 2}));
    EXPECT_EQ(day.SlotOfVenue(24), 1);
    EXPECT_EQ(day.SlotOfVenue(2), 11);
    for (int s = 1; s <= 11; ++s) EXPECT_EQ(day.VenueRaceCount(s), 12) << s;
    EXPECT_EQ(Trim(day.VenueTitleLine(1)), u"おおむら桜祭り競走");
    // Only the first 28 characters are compared, which covers the day number and the date.
    EXPECT_EQ(Left(day.VenueDateLine(1), 28), u"   第　７日          ２０２４年　４月　１日");
    EXPECT_EQ(Mid(day.BoatLine(1, 1, 1), 3, 4), u"4346");
    EXPECT_EQ(Mid(day.BoatLine(11, 12, 6), 3, 4), u"4486");
}

// Today's block without data has an eighth line ending in "BEND". The fixture is a real venue
// block between two such blocks (built from today's texts); without the "BEND" lines it is the
// seven-line form, and both read into the same day.
TEST(ReadEntryFile, TodaysBlocksWithoutDataCloseWithABendLine) {
    const std::string today = ReadBytes(TestData("today/entry_nodata_blocks.TXT"));
    std::string sevenLines = today;
    // Each "nnBEND\r\n" line is 8 bytes. The size check confirms that exactly two such lines were
    // removed, turning both eight-line blocks into the seven-line form.
    for (const char* end : {"23BEND\r\n", "01BEND\r\n"}) sevenLines.erase(sevenLines.find(end), 8);
    ASSERT_EQ(sevenLines.size(), today.size() - 16);

    const RaceDay day = ReadEntryFile(today);
    // Three blocks plus the closing line give 4; the "BEND" lines take no slot of their own.
    EXPECT_EQ(day.VenueCount, 4);
    EXPECT_EQ(ListedVenues(VenueItems(day)), (std::vector<int>{23, 24, 1}));
    EXPECT_EQ(day.SlotOfVenue(24), 2);
    // Slots 1 and 3 hold the two blocks without data, which have no date line and no races.
    for (int empty : {1, 3}) {
        EXPECT_EQ(day.VenueDateLine(empty), u"") << empty;
        EXPECT_EQ(day.VenueRaceCount(empty), 0) << empty;
    }
    EXPECT_EQ(day.VenueRaceCount(2), 12);
    EXPECT_EQ(Trim(day.VenueTitleLine(2)), u"おおむら桜祭り競走");
    EXPECT_EQ(Mid(day.BoatLine(2, 12, 6), 3, 4), u"4348");
    ExpectSameDay(ReadEntryFile(sevenLines), day);

    // Hand-made: either form at the very end of a text (no "FINALB"), and a head line after the
    // five skipped lines is never taken for a closing line.
    auto block = [](const std::u16string& n, bool bend) {
        // The block without data has seven lines: head line, two empty lines, a venue name line, a
        // notice line and two more empty lines. With bend set, an eighth "nnBEND" line follows.
        Lines l = {n + u"BBGN", u"", u"", u"ボートレース桐　生", u"この場のデータ更新は、いましばらくお待ちください。", u"", u""};
        if (bend) l.push_back(n + u"BEND");
        return l;
    };
    struct Case {
        const char* what;
        Lines lines;
        std::vector<int> listed;
        int venueCount;
    } cases[] = {
        {"eight lines, then a venue with data", EntryLines({block(u"03", true), VenueBlock(u"05", 1)}), {3, 5}, 3},
        {"seven, then eight lines", EntryLines({block(u"03", false), block(u"04", true)}), {3, 4}, 3},
        {"eight lines at the end, no FINALB", EntryLines({VenueBlock(u"05", 1), block(u"03", true)}, false), {5, 3}, 3},
        {"seven lines at the end, no FINALB", EntryLines({VenueBlock(u"05", 1), block(u"03", false)}, false), {5, 3}, 3},
    };
    // Every case gives VenueCount 3 for two blocks, with or without "FINALB", so neither form ever
    // turns a following head line or the end of the text into an extra slot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RaceDay d = ReadEntryFile(EntryBytes(c.lines));
        EXPECT_EQ(d.VenueCount, c.venueCount);
        EXPECT_EQ(ListedVenues(VenueItems(d)), c.listed);
    }
}

TEST(EntryChooser, OffersArchivesOnlyWithTheExtractor) {
    auto patterns = [](int support) {
        std::vector<std::u16string> p;
        // Joins description and pattern with "|" so each filter compares as one string.
        for (const FileFilter& f : EntryChooserFilters(support)) p.push_back(f.description + u"|" + f.pattern);
        return p;
    };
    EXPECT_EQ(patterns(1), (std::vector<std::u16string>{u"出走lzhﾌｧｲﾙ(B*.lzh)|B*.lzh", u"出走ﾌｧｲﾙ(B*.TXT)|B*.txt",
                                                         u"全てのﾌｧｲﾙ(*.*)|*.*"}));
    EXPECT_EQ(patterns(0), (std::vector<std::u16string>{u"出走ﾌｧｲﾙ(B*.TXT)|B*.txt", u"全てのﾌｧｲﾙ(*.*)|*.*"}));
    // Only support value 1 adds the lzh filter; 2 gives the same list as 0.
    EXPECT_EQ(patterns(2), patterns(0));
}

TEST(LoadEntryFile, CancelChangesNothing) {
    LoadFixture f;
    // The chooser returns nothing, so the day, the data folder and the settings must all stay as
    // they were.
    EntryLoadResult r = ChooseAndLoadEntryFile(f.store, f.platform, nullptr);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.loaded);
    ASSERT_EQ(f.platform.choosers.size(), 1u);
    // The chooser opens in the store's current data folder.
    EXPECT_EQ(f.platform.choosers[0].initialFolder, u"/nowhere/");
    EXPECT_EQ(f.platform.choosers[0].filters.size(), 3u);
    EXPECT_EQ(f.store.DataFolder, u"/nowhere/");
    // No settings file appears, because a cancelled choice records no folder.
    EXPECT_FALSE(fs::exists(f.app / "AquaProg.ini"));
    EXPECT_TRUE(f.platform.messages.empty());
}

TEST(LoadEntryFile, PlainAndArchiveGiveTheSameDayAndLeaveNoTemporaryFiles) {
    LoadFixture f;
    fs::copy_file(RealData("B240401.TXT"), f.user / "B240401.TXT");
    fs::copy_file(RealData("b240401.lzh"), f.user / "b240401.lzh");
    // These values are set to something other than empty or zero so the reset that a successful
    // load performs can be seen.
    f.store.Jyo = u"桐生";
    f.store.WK_RCnt = 1;
    f.store.WK_Race = 5;

    EntryLoadResult plain = f.Load(f.user / "B240401.TXT");
    ASSERT_TRUE(plain.loaded);
    EXPECT_TRUE(f.platform.messages.empty());
    EXPECT_EQ(f.store.Day.EntryFileName, u"B240401.TXT");
    // The remembered folder ends in "/", both in the store and in the settings file.
    EXPECT_EQ(f.store.DataFolder, f.user.text() + u"/");
    EXPECT_EQ(f.DataPath(), f.user.text() + u"/");
    EXPECT_EQ(f.store.Jyo, u"");  // no venue until one is chosen
    EXPECT_EQ(f.store.WK_RCnt, 0);
    EXPECT_EQ(f.store.WK_Race, 0);
    ASSERT_EQ(plain.venues.size(), 11u);
    EXPECT_EQ(plain.venues[0].text, u"　24　大村");
    EXPECT_EQ(plain.venues[10].slot, 11);
    RaceDay plainDay = f.store.Day;

    EntryLoadResult archive = f.Load(f.user / "b240401.lzh");
    ASSERT_TRUE(archive.loaded);
    EXPECT_TRUE(f.platform.messages.empty());
    // The loaded name keeps the archive's base name and takes a lower-case ".txt" extension:
    // b240401.lzh gives b240401.txt, and B240402.LZH further down gives B240402.txt.
    EXPECT_EQ(f.store.Day.EntryFileName, u"b240401.txt");
    ExpectSameDay(f.store.Day, plainDay);
    EXPECT_EQ(f.store.ArchiveSupport, 1);
    EXPECT_FALSE(f.TempFilesLeft());
    EXPECT_EQ(f.platform.busyDepth, 0);

    // The archive is recognised by its content under another name, in any letter case.
    fs::copy_file(RealData("b240401.lzh"), f.user / "B240402.LZH");
    ASSERT_TRUE(f.Load(f.user / "B240402.LZH").loaded);
    EXPECT_EQ(f.store.Day.EntryFileName, u"B240402.txt");
}

TEST(LoadEntryFile, ASecondFileReplacesTheWholeDay) {
    LoadFixture f;
    ASSERT_TRUE(f.Load(f.Put("B1.TXT", kTwoVenues)).loaded);
    // The second file holds only venue 05 with one race, so every lookup that the first file had
    // filled must now be empty.
    ASSERT_TRUE(f.Load(f.Put("B2.TXT", EntryBytes(EntryLines({VenueBlock(u"05", 1)})))).loaded);
    EXPECT_EQ(f.store.Day.SlotOfVenue(2), 0);
    EXPECT_EQ(f.store.Day.SlotOfVenue(12), 0);
    EXPECT_EQ(f.store.Day.SlotOfVenue(5), 1);
    EXPECT_EQ(f.store.Day.VenueRaceCount(2), 0);
    EXPECT_EQ(f.store.Day.BoatLine(2, 12, 1), u"");
    EXPECT_EQ(f.store.Day.BoatLine(1, 2, 1), u"");  // the first file's race 2 of slot 1 is gone
}

TEST(LoadEntryFile, BadFilesAreReportedAndKeepThePreviousDay) {
    // Cutting the real archive at 9000 bytes makes extraction fail, which the case marks with
    // extractionFails.
    std::string truncatedLzh = ReadBytes(RealData("b240401.lzh")).substr(0, 9000);
    Lines cut = EntryLines({VenueBlock(u"02", 2)});
    cut.resize(30);
    Lines thirtyOne;
    for (int i = 0; i < 31; ++i) thirtyOne.insert(thirtyOne.end(), {u"01BBGN", u"", u"", u"", u"", u"", u""});
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        int error;
        // When extraction fails there are two messages: an extraction notice with no icon, then
        // the usual error message.
        bool extractionFails = false;
    } cases[] = {
        {"empty file", "B1.TXT", "", kReadPastEnd},
        {"ends inside a block", "B1.TXT", EntryBytes(cut), kReadPastEnd},
        {"venue 00", "B1.TXT", EntryBytes(EntryLines({VenueBlock(u"00", 1)})), kIndexOutOfRange},
        {"venue 25", "B1.TXT", EntryBytes(EntryLines({VenueBlock(u"25", 1)})), kIndexOutOfRange},
        {"venue in letters", "B1.TXT", EntryBytes(EntryLines({VenueBlock(u"XX", 1)})), kIndexOutOfRange},
        {"31 venue blocks", "B1.TXT", EntryBytes(EntryLines({thirtyOne})), kIndexOutOfRange},
        {"100 races", "B1.TXT", EntryBytes(EntryLines({VenueBlock(u"02", 100)})), kIndexOutOfRange},
        {"binary bytes", "B1.TXT", std::string("\xFF\xFE\x00\x81\r\n\x80\x80\xA0\r\n\xFD", 12), kReadPastEnd},
        {"truncated archive", "b1.lzh", truncatedLzh, kFileNotFound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        // Each case starts from a good day loaded from kTwoVenues, so the test can show that the
        // bad load leaves it in place.
        ASSERT_TRUE(f.Load(f.Put("B0.TXT", kTwoVenues)).loaded);
        f.store.Jyo = u"戸田";
        f.store.WK_RCnt = 1;
        f.store.WK_Race = 2;
        // Clears messages so that only those of the bad load are counted.
        f.platform.messages.clear();

        EntryLoadResult r = f.Load(f.Put(c.name, c.bytes));
        EXPECT_FALSE(r.loaded);
        EXPECT_TRUE(r.venues.empty());
        size_t shown = c.extractionFails ? 2 : 1;
        ASSERT_EQ(f.platform.messages.size(), shown);
        if (c.extractionFails) {
            EXPECT_EQ(f.platform.messages[0].text, u"出走表ファイルデータの展開に失敗しました。");
            EXPECT_EQ(f.platform.messages[0].icon, MsgIcon::None);
        }
        const auto& m = f.platform.messages.back();
        EXPECT_EQ(m.icon, MsgIcon::Error);
        // The error text is built from a fixed sentence, the error number label with NumberText of
        // the number, and ErrorDescription of the number, separated by carriage returns.
        EXPECT_EQ(m.text, u"指定されたファイルは出走表ファイルではありません。\rｴﾗｰ番号 " + NumberText(c.error) + u"\r" +
                              ErrorDescription(c.error));
        // The chosen folder is remembered; the day, its name and the current race are not touched.
        EXPECT_EQ(f.DataPath(), f.user.text() + u"/");
        EXPECT_EQ(f.store.Day.EntryFileName, u"B0.TXT");
        EXPECT_EQ(f.store.Day.SlotOfVenue(12), 2);
        EXPECT_EQ(f.store.Day.VenueRaceCount(2), 12);
        EXPECT_EQ(f.store.Jyo, u"戸田");
        EXPECT_EQ(f.store.WK_Race, 2);
        EXPECT_EQ(f.store.ArchiveSupport, 1);
        EXPECT_FALSE(f.TempFilesLeft());
        EXPECT_EQ(f.platform.busyDepth, 0);
    }
}

TEST(LoadEntryFile, UnreadablePathsAndNoExtractor) {
    LoadFixture f;
    // A folder named like an entry file cannot be read as one; this path gives error 75, while the
    // missing B8.TXT gives error 53.
    fs::create_directory(f.user / "B9.TXT");
    EXPECT_FALSE(f.Load(f.user / "B9.TXT").loaded);
    EXPECT_FALSE(f.Load(f.user / "B8.TXT").loaded);
    ASSERT_EQ(f.platform.messages.size(), 2u);
    EXPECT_TRUE(f.platform.messages[0].text.ends_with(u"ｴﾗｰ番号  75\rパス名が無効です。"));
    EXPECT_TRUE(f.platform.messages[1].text.ends_with(u"ｴﾗｰ番号  53\rファイルが見つかりません。"));

    // Without the extractor an archive is read as text, which is not an entry file.
    f.platform.messages.clear();
    // With the extractor marked absent, the archive bytes go to the text reader and are rejected
    // as not an entry file; the load leaves the support value as it was.
    f.store.ArchiveSupport = 0;
    fs::copy_file(RealData("b240401.lzh"), f.user / "b240401.lzh");
    EXPECT_FALSE(f.Load(f.user / "b240401.lzh").loaded);
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_TRUE(StartsWith(f.platform.messages[0].text, kNotAnEntryFile));
    EXPECT_EQ(f.store.ArchiveSupport, 0);
}

TEST(LoadEntryFile, AFolderTheSettingsCannotHoldDoesNotStopTheLoad) {
    LoadFixture f;
    fs::create_directory(f.user / "\xF0\x9F\x8F\x81");  // a folder named with a character outside code page 932
    fs::path file = f.user / "\xF0\x9F\x8F\x81" / "B1.TXT";
    WriteBytes(file, kTwoVenues);
    EXPECT_TRUE(f.Load(file).loaded);
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.messages[0].icon, MsgIcon::Warning);
    // The folder name cannot be stored in the settings, so DataPATH stays empty and a warning is
    // shown, but the store still takes the folder and the day loads.
    EXPECT_EQ(f.DataPath(), u"");
    EXPECT_EQ(f.store.DataFolder, U(f.user / "\xF0\x9F\x8F\x81") + u"/");
}

TEST(LoadEntryFile, GeneratedFullDayPlainAndArchiveAgree) {
    LoadFixture f;
    // The generator must exit with 0; the test then loads the plain file and the archive it
    // expects to find in the user folder, each holding 24 venues.
    ASSERT_EQ(RunGenerator(f.user.path(), 11, "--venues 24"), 0);
    EntryLoadResult plain = f.Load(f.user / "B240401.TXT");
    ASSERT_TRUE(plain.loaded);
    EXPECT_EQ(plain.venues.size(), 24u);
    RaceDay plainDay = f.store.Day;
    ASSERT_TRUE(f.Load(f.user / "b240401.lzh").loaded);
    ExpectSameDay(f.store.Day, plainDay);
    EXPECT_TRUE(f.platform.messages.empty());
    EXPECT_FALSE(f.TempFilesLeft());
}
