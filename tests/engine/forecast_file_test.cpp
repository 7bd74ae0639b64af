// The forecast file layouts: whole files of a generated day against golden files, and the lines
// whose positions the forecast check and other programs rely on.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/text.h"
#include "core/venues.h"
#include "forecast/picks.h"
#include "output/forecast_file.h"
#include "raceday/race_day_store.h"
#include "output_fixture.h"

namespace {

using namespace ap;
using aptest::GeneratedDay;

// Every venue of the day, 24 down to 1, as the all-venue run orders them.
std::string WholeFile(RaceDayStore& store, ForecastFormat format) {
    ByteSink sink;
    // Only the own format takes the own header; any other format gets the common header and, at
    // the end, the common trailer.
    if (format == ForecastFormat::Own) WriteOwnHeader(store.AppVersion, sink);
    else WriteCommonHeader(store.AppVersion, sink);
    for (int venue = 24; venue >= 1; --venue) {
        const int slot = store.Day.SlotOfVenue(venue);
        // A slot of 0 means the venue has no block in the day's entry file, so nothing is written
        // for it.
        if (slot == 0) continue;
        // Each block is written after WK_RCnt is set to that venue's slot, the same order the
        // block test below uses.
        store.WK_RCnt = slot;
        if (format == ForecastFormat::Own) WriteOwnVenueBlock(aptest::SourceOf(store), sink, venue);
        else WriteCommonVenueBlock(aptest::SourceOf(store), sink, venue);
    }
    if (format == ForecastFormat::Common) WriteCommonTrailer(sink);
    return sink.bytes;
}

TEST(ForecastFile, GeneratedDayMatchesGoldenFiles) {
    GeneratedDay day;
    aptest::ExpectGolden("AP240401.TXT", WholeFile(day.store, ForecastFormat::Own));
    aptest::ExpectGolden("YAP240401.TXT", WholeFile(day.store, ForecastFormat::Common));
}

// The own file must have no UTF-8 byte-order mark, must end with CRLF, must hold no 0x1A byte and
// no LF without a CR before it, and must decode from CP932 with no replacement characters.
TEST(ForecastFile, EncodedAsCp932WithCrLfAndNoBom) {
    GeneratedDay day;
    const std::string bytes = WholeFile(day.store, ForecastFormat::Own);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.find('\x1A'), std::string::npos);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') ASSERT_EQ(bytes[i - 1], '\r') << "bare LF at byte " << i;
    EXPECT_EQ(DecodeCp932(bytes).find(u'\uFFFD'), std::u16string::npos);
}

// The picks text of ranked totals, as the forecast builds it.
std::u16string PicksOf(std::array<double, 6> totals, std::array<int, 6> boats) {
    return ChoosePicks(totals, boats).ForecastPicksText;
}

TEST(ForecastFile, OwnRaceLineKeepsThePickColumns) {
    // Race 1, 連勝単式, boats 3 1 5 4 2 6 by total: 軸堅い with 3→4, 3→2, 3→6.
    const std::u16string worked =
        OwnRaceLine(1, BetTypeOfRace(u"連勝単式", 1), PicksOf({300, 240, 230, 200, 150, 120}, {3, 1, 5, 4, 2, 6}));
    // Each pick takes six columns: its first boat sits at column 11 + 6k and its arrow one column
    // later, ⇔ for the first two picks and → for the rest.
    EXPECT_EQ(worked, u" 1R  連単   3⇔1   3⇔5   3→4   3→2   3→6  軸堅い");
    ASSERT_EQ(worked.size(), 42u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(Mid(worked, 11 + 6 * k, 1), u"3") << "pick " << k + 1;
        EXPECT_EQ(Mid(worked, 12 + 6 * k, 1), k < 2 ? u"⇔" : u"→") << "pick " << k + 1;
    }

    // 特　報: the two quinella picks, blanks, the verdict at 43-45.
    const std::u16string tokuhou = OwnRaceLine(12, u"連単", PicksOf({250, 245, 200, 190, 150, 120}, {2, 4, 1, 3, 5, 6}));
    ASSERT_EQ(tokuhou.size(), 45u);
    EXPECT_EQ(Left(tokuhou, 19), u"12R  連単   2⇔4   2⇔1");
    EXPECT_EQ(Mid(tokuhou, 20, 23), std::u16string(23, u' '));
    EXPECT_EQ(Mid(tokuhou, 43, 3), u"特　報");

    // No verdict: no fifth pick, the line ends with its six blanks.
    const std::u16string plain = OwnRaceLine(4, u"連単", PicksOf({250, 210, 200, 190, 150, 120}, {1, 2, 3, 4, 5, 6}));
    // The third pick starts at column 23 and the fourth at 29, six columns on; without a verdict
    // the line stops at 39 characters.
    ASSERT_EQ(plain.size(), 39u);
    EXPECT_EQ(Right(plain, 6), u"      ");
    EXPECT_EQ(Mid(plain, 23, 3), u"2→3");
    EXPECT_EQ(Mid(plain, 29, 3), u"1→4");
}

TEST(ForecastFile, BetTypeBySaleTypeElseByRaceNumber) {
    struct Case {
        std::u16string toriatukai;
        int race;
        std::u16string expected;
    };
    // Without a sale type, race 3 gives 連複 and race 4 gives 連単; an unknown type such as 三連単, or a
    // known one with a trailing blank, gives 連複 even for race 1.
    const Case cases[] = {
        {u"連勝複式", 7, u"連複"},       {u"連勝単式", 1, u"連単"}, {u"連勝式同時発売", 2, u"連単"},
        {u"", 3, u"連複"},               {u"", 4, u"連単"},         {u"三連単", 1, u"連複"},
        {u"連勝単式 ", 1, u"連複"},  // compared exactly, as the card shows it
    };
    for (const Case& c : cases)
        EXPECT_EQ(BetTypeOfRace(c.toriatukai, c.race), c.expected) << ToUtf8(c.toriatukai) << " race " << c.race;
}

TEST(ForecastFile, CommonBoatLinesShareOneByteLayoutUpToTheIndex) {
    const std::u16string first = CommonBoatLine(3, u"◎", u"4321", u"山田太郎", u"273");
    const std::u16string sixth = CommonBoatLine(6, u"  ", u"3999", u"鈴木　一", u"98");
    // The boat number, the mark, the mark's rank (◎ gives 1, a blank mark the boat number 6), the
    // racer number, name and index.
    EXPECT_EQ(first, u"3  ◎1 4321  山田太郎  273");
    EXPECT_EQ(sixth, u"6    6 3999  鈴木　一  98");
    const std::string a = EncodeCp932Lenient(first), b = EncodeCp932Lenient(sixth);
    // ◎ and the two blanks each take two bytes in CP932, so the encoded lines differ only by the
    // index digits: 3 bytes for 273 and 2 for 98.
    EXPECT_EQ(a.size() - 3, b.size() - 2);
    const std::u16string marks[] = {u"◎", u"○", u"▲", u"△", u"×", u"  "};
    // MarkRank gives ◎ 1, ○ 2, ▲ 3, △ 4, × 5 and two blanks 6.
    for (int rank = 1; rank <= 6; ++rank) EXPECT_EQ(MarkRank(marks[rank - 1]), rank);
}

TEST(ForecastFile, HeadersAndDefaultNames) {
    RaceDayStore store;
    ByteSink own, common;
    WriteOwnHeader(store.AppVersion, own);
    WriteCommonHeader(store.AppVersion, common);
    WriteCommonTrailer(common);
    EXPECT_EQ(own.bytes, aptest::Sjis("***** 競艇予想ソフトAquaprognosis Ver. 3.23予想結果 *****\r\n"));
    EXPECT_EQ(common.bytes, aptest::Sjis("STARTY\r\n競艇予想ソフトAquaprognosis Ver. 3.23\r\n\r\nFINALY\r\n"));

    // The default name keeps the date digits of the entry file name and puts AP before them for
    // the own format, YAP for the common format.
    EXPECT_EQ(DefaultForecastFileName(u"B240401.TXT", ForecastFormat::Own), u"AP240401.TXT");
    EXPECT_EQ(DefaultForecastFileName(u"B240401.TXT", ForecastFormat::Common), u"YAP240401.TXT");
}

// Venue 12 with 12 races and venue 2 with 11: exactly those race lines, then the end line.
TEST(ForecastFile, VenueBlockEndsAtTheFirstMissingRace) {
    RaceDayStore store = aptest::HandMadeStore(
        aptest::EntryLines({aptest::VenueBlock(u"12", 12, u"住之江選手権"), aptest::VenueBlock(u"02", 11)}));
    for (auto [venue, races] : {std::pair{12, 12}, std::pair{2, 11}}) {
        store.WK_RCnt = store.Day.SlotOfVenue(venue);
        ByteSink sink;
        // The writer returns the number of race lines it wrote.
        EXPECT_EQ(WriteOwnVenueBlock(aptest::SourceOf(store), sink, venue), races);
        const std::u16string text = DecodeCp932(sink.bytes);
        std::vector<std::u16string> lines;
        // The text is split at each CRLF; because the block ends with CRLF, no text is left over.
        for (size_t at = 0, end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        // The begin line, the venue line and the title come before the race lines, and the end
        // line follows them.
        ASSERT_EQ(lines.size(), static_cast<size_t>(races + 4));
        EXPECT_EQ(lines[0], TwoDigits(venue) + u"KBGN");
        EXPECT_EQ(lines[1], VenueName(venue) + u"競艇場　第　７日          ２０２４年　４月　１日       ボートレース");
        EXPECT_EQ(lines[2], venue == 12 ? u"住之江選手権" : u"桜祭り競走");
        EXPECT_EQ(Left(lines[3], 9), u" 1R  連単  ");  // the fixture sells 連単連複
        EXPECT_EQ(Left(lines[2 + races], 3), RaceNumberText(races) + u"R");
        EXPECT_EQ(lines[3 + races], TwoDigits(venue) + u"KEND");
    }
}

TEST(ForecastFile, AfterRaceCanEndTheBlockWhichStillCloses) {
    RaceDayStore store = aptest::HandMadeStore(aptest::EntryLines({aptest::VenueBlock(u"05", 12)}));
    store.WK_RCnt = 1;
    ByteSink sink;
    std::vector<int> seen;
    // The callback runs after each race, and returning false stops the block: here race 2 gets
    // false, so two races are written.
    EXPECT_EQ(WriteCommonVenueBlock(aptest::SourceOf(store), sink, 5, [&](int race) {
                  seen.push_back(race);
                  return race < 2;
              }),
              2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    const std::u16string text = DecodeCp932(sink.bytes);
    EXPECT_TRUE(EndsWith(text, u"\r\n\r\n05YEND\r\n"));
    EXPECT_NE(text.find(u" 2R  \r\n艇 印　登番　 選手名　指数\r\n-------------------------\r\n1  "),
              std::u16string::npos);
}

TEST(ForecastFile, FileFailuresCarryTheirNumbers) {
    aptest::TempDir dir;
    try {
        ForecastFile file(dir.text() + u"/missing/AP.TXT", ForecastFile::Mode::Create);
        FAIL() << "no error for a missing folder";
    } catch (const AppError& e) {
        // A folder that does not exist gives kPathNotFound, while a folder opened as a file gives
        // kPathFileAccess.
        EXPECT_EQ(e.number(), kPathNotFound);
    }
    try {
        ForecastFile file(dir.text(), ForecastFile::Mode::Append);  // a folder
        FAIL() << "no error for a folder";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), kPathFileAccess);
    }

    const std::u16string path = dir.text() + u"/AP.TXT";
    // Create replaces these contents, Append then adds after what Create wrote, and WriteLine ends
    // each line with CRLF.
    aptest::WriteBytes(dir / "AP.TXT", "old contents that must go\r\n");
    {
        ForecastFile file(path, ForecastFile::Mode::Create);
        file.WriteLine(u"01KBGN");
        file.Close();
    }
    {
        ForecastFile file(path, ForecastFile::Mode::Append);
        file.WriteLine(u"01KEND");
        file.Close();
    }
    EXPECT_EQ(aptest::ReadBytes(dir / "AP.TXT"), "01KBGN\r\n01KEND\r\n");
}

}  // namespace
