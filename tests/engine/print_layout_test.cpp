// The printed forecasts: the lines of race blocks against a hand-checked golden text, the cells
// whose placement has rules of their own, and a whole venue's pages.
#include <gtest/gtest.h>

#include "core/text.h"
#include "output/print_layout.h"
#include "raceday/race_day_store.h"
#include "output_fixture.h"

namespace {

using namespace ap;

// A race of 12 with boats 3 1 5 4 2 6 by total (軸堅い), course shares of boat k from course j,
// the inner courses up to 4.
PrintRaceValues SampleRace() {
    PrintRaceValues v;
    v.RaceHeaderLine = u"１２Ｒ  優勝戦　　　　 進入固定 Ｈ１８００ｍ  電話投票締切予定１６：３０ 連単連複";
    const std::u16string boats[6] = {
        u"1 4321山田太郎33福岡52A1 7.12 55.30 6.80 50.00 21 41.36 55 38.20  1 2 1 3    ",
        u"2 3999鈴木　一41大阪54A2 5.80 40.10 5.10 33.33 34 35.00 18 30.10  2 4 3      ",
        u"3 4105佐藤健二38東京51A1 6.95 52.00 7.20 60.00 69 48.11 72 33.33  1 1 2 1   7",
        u"4 5012高橋美咲25愛知47B1 4.10 22.00 0.00  0.00 45 28.90 40 29.80  5 6 4      ",
        u"5 4780伊藤　誠33広島55A2 5.40 38.60 5.90 42.10 12 31.00 24 36.00  3 2 5 2    ",
        u"6 3620渡辺英樹52福岡56B1 3.90 18.20 4.00 20.00 58 25.00 61 27.50  6 5 6 4    ",
    };
    const std::u16string marks[6] = {u"○", u"×", u"◎", u"△", u"▲", u"  "};
    const std::u16string starts[6] = {u" 0.15", u" 0.18", u" 0.13", u" 0.21", u" 0.17", u" 0.00"};
    for (int b = 0; b < 6; ++b) {
        v.BoatLine[b] = boats[b];
        v.Mark[b] = marks[b];
        v.AverageStart[b] = starts[b];
    }
    // Boat k started from course k most often; boat 6 has no course data.
    const int shares[6][6] = {{100, 0, 0, 0, 0, 0}, {5, 80, 15, 0, 0, 0}, {0, 10, 60, 30, 0, 0},
                              {0, 0, 20, 55, 25, 0}, {0, 0, 0, 33, 40, 27}, {0, 0, 0, 0, 0, 0}};
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 6; ++j) v.CourseEntryPercent[j][k] = shares[k][j];
    v.PredictedEntry = {1, 2, 3, 5, 4, 6};
    v.FirstDashCourse = 4;
    v.ForecastPicksText = u" 3⇔1   3⇔5   3→4   3→2   3→6  軸堅い";
    return v;
}

std::string BlockText(const PrintRaceValues& v) {
    std::u16string text;
    for (const auto& line : RaceBlockHeadLines(v.RaceHeaderLine)) text += line + u"\r\n";
    for (const auto& line : RaceBlockBodyLines(v)) text += line + u"\r\n";
    return EncodeCp932Lenient(text);
}

TEST(PrintLayout, RaceBlocksMatchTheGoldenText) {
    PrintRaceValues noResult = SampleRace();

    PrintRaceValues paid = SampleRace();
    paid.ResultSummary[1] = u"3－1";
    paid.ResultSummary[2] = u"      ";
    paid.ResultSummary[3] = u"1,230円";
    paid.ResultSummary[4] = u"3番人気";
    paid.ResultSummary[5] = u"4";

    PrintRaceValues voided = SampleRace();  // race void: status, refund of every boat
    voided.ForecastPicksText = u" 2⇔4   2⇔1                       特　報";
    voided.ResultSummary[3] = u"不成立 ";
    voided.ResultSummary[4] = u"番人気";
    voided.ResultSummary[5] = u"123456";

    aptest::ExpectGolden("print_blocks.txt", BlockText(noResult) + BlockText(paid) + BlockText(voided));
}

TEST(PrintLayout, EveryLineButTheLastHasTheMarginAndTableRowsLineUp) {
    const PrintRaceValues v = SampleRace();
    std::vector<std::u16string> lines = RaceBlockHeadLines(v.RaceHeaderLine);
    for (const auto& l : RaceBlockBodyLines(v)) lines.push_back(l);
    ASSERT_EQ(lines.size(), 23u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(Left(lines[i], 10), std::u16string(10, u' ')) << i;
    EXPECT_EQ(lines[22], u"");
    // Display columns (full-width counts two) of the heading and each table row agree.
    auto columns = [](const std::u16string& s) {
        size_t n = 0;
        for (char16_t c : s) n += c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F) ? 1 : 2;
        return n;
    };
    for (int row = 15; row <= 20; ++row) EXPECT_EQ(columns(lines[row]), columns(lines[13])) << ToUtf8(lines[row]);
}

TEST(PrintLayout, CellsWithPlacementRules) {
    PrintRaceValues v = SampleRace();
    // 進入予想: courses up to FirstDashCourse (4) inside, the others outside.
    EXPECT_TRUE(EndsWith(Left(PrintTableRow(v, 4), 65), u"    5   |"));
    EXPECT_TRUE(EndsWith(Left(PrintTableRow(v, 5), 65), u"  4     |"));
    v.FirstDashCourse = 41.5;  // the mean score as fallback: every course inside
    EXPECT_TRUE(EndsWith(Left(PrintTableRow(v, 6), 65), u"    6   |"));

    // 舟券予想 row 6: the verdict, or six blanks without one; an absent pick is four blanks.
    v.ForecastPicksText = u" 1⇔2   1⇔3   2→3   1→4        ";
    EXPECT_EQ(Mid(PrintTableRow(v, 6), 66, 9), u"        |");
    EXPECT_EQ(Mid(PrintTableRow(v, 5), 66, 9), u"        |");
    EXPECT_EQ(Mid(PrintTableRow(v, 4), 66, 8), u"  1→4  |");

    // 競走結果 row 4: six-character payout after one blank; "不成立" either way.
    for (auto [entry, cell] : {std::pair<std::u16string, std::u16string>{u"12,340円", u"12,340円|"},
                               {u"1,230円", u" 1,230円|"}, {u"不成立", u" 不成立 |"}, {u"不成立 ", u" 不成立 |"}}) {
        v.ResultSummary[3] = entry;
        EXPECT_TRUE(EndsWith(PrintTableRow(v, 4), cell)) << ToUtf8(entry);
    }
}

// Records what a print run sends to the printer.
struct RecordingSink : PrintSink {
    std::vector<std::vector<std::u16string>> pages{{}};
    std::vector<int> sizes;
    void SetFontSize(int points) override { sizes.push_back(points); }
    void PrintLine(std::u16string_view line) override { pages.back().emplace_back(line); }
    void NewPage() override { pages.emplace_back(); }
};

TEST(PrintVenue, ThreeRacesToAPageOnlyTheRacesThatExist) {
    for (auto [races, lastPageBlocks] : {std::pair{12, 3}, std::pair{11, 2}, std::pair{4, 1}}) {
        RaceDayStore store = aptest::HandMadeStore(aptest::EntryLines({aptest::VenueBlock(u"07", races)}));
        store.Jyo = u"蒲郡";
        store.WK_RCnt = 1;
        ScriptedPlatform platform;
        RecordingSink sink;
        int shown = 0, lastRace = 0;
        const auto showResult = [&](const RaceCard& card, const Forecast&) {
            ++shown;
            lastRace = card.race;
            return ResultSummary{};
        };
        EXPECT_EQ(PrintVenue(aptest::SourceOf(store), store.WK_RCnt, platform, sink, showResult), races);
        EXPECT_EQ(shown, races);
        EXPECT_EQ(sink.sizes, (std::vector<int>{16, 10}));
        ASSERT_EQ(sink.pages.size(), static_cast<size_t>((races + 2) / 3));
        EXPECT_EQ(sink.pages[0][0], u" ");
        EXPECT_EQ(sink.pages[0][1], u"  ***** 競艇予想ソフトAquaprognosis Ver. 3.23予想一覧 *****");
        EXPECT_EQ(sink.pages[0][2], u"  蒲郡競艇場　　　　桜祭り競走");
        EXPECT_EQ(sink.pages[0][3], u"  " + Left(store.Day.VenueDateLine(1), 44));
        EXPECT_EQ(sink.pages[0].size(), 5u + 23u * std::min(races, 3));
        EXPECT_EQ(sink.pages.back().size(), 23u * lastPageBlocks + (races <= 3 ? 5u : 0u));
        EXPECT_EQ(lastRace, races);
        EXPECT_EQ(platform.eventTurns, 7 * races);
    }
}

}  // namespace
