// Today's official results files beside the classic layout: payout, win, place and finishing lines
// of both layouts read alike; races found by their header within their venue (later races of a day
// cut short have no section); the result panel, the result window and the check on venue blocks cut
// from the real file of 2024-04-01 (tests/data/today), with dead heats, special payouts and voids
// built from its lines; and the check of the real day from its archives against the summary tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <functional>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "forecast/race_card.h"
#include "output/forecast_file.h"
#include "results/forecast_check.h"
#include "results/race_result.h"
#include "results/result_panel.h"
#include "results/results_file.h"
#include "raceday/check_command.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "results_fixture.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::u16string>;

// A venue block cut from the real file, decoded.
Lines Cut(const std::string& name) { return ResultsFileFromBytes(ReadBytes(TestData("today/" + name))).Lines; }

// Wraps already decoded lines in a results file and leaves every other field at its default, so a
// test can edit single lines as text and skip the byte decoding that Cut goes through.
ResultsFile FileOf(const Lines& lines) {
    ResultsFile f;
    f.Lines = lines;
    return f;
}

// Encodes each line with the lenient encoder and ends it with CR LF, so a character CP932 cannot
// hold becomes a replacement character instead of failing the whole text.
std::string BytesOf(const Lines& lines) {
    std::string out;
    for (const auto& l : lines) out += EncodeCp932Lenient(l) + "\r\n";
    return out;
}

// Venue 24 (大村) as published: race 1 has its header at file line 29, 単勝 at 39, ２連単 at 41,
// ２連複 at 42, 拡連複 at 43 with its continuation lines at 44 and 45, ３連単 at 46, ３連複 at 47.
Lines Venue24() { return Cut("K_venue24.TXT"); }
// Takes the 1-based file line numbers used in the comments above, so At(k, 41) is k[40], the ２連単
// line of race 1; operator[] needs the number to lie between 1 and the line count.
std::u16string& At(Lines& lines, int fileLine) { return lines[static_cast<size_t>(fileLine - 1)]; }

// Lines built after the real ones, at today's columns.
const std::u16string kExactaDeadHeat = u"                 3-1        540  人気     3 ";
// Like the real lines, special and void lines put the bet name at column 9 after eight blanks, but
// they carry no combination; the parsers below read kSpecialExacta as Special with payout 70 and
// the void lines as Void.
const std::u16string kSpecialExacta = u"        ２連単      特払い   70";
const std::u16string kVoidExacta = u"        ２連単   不成立";
const std::u16string kVoidQuinella = u"        ２連複   不成立";
const std::u16string kVoidWide = u"        拡連複   不成立";
const std::u16string kSpecialWin = u"        単勝        特払い   70";

// A picks text with the picks at their places.
std::u16string Picks(std::initializer_list<std::u16string_view> picks) {
    // Puts pick k at column 2 + 6k (2, 8, 14, 20, 26 for up to five picks) and the tail at 32, the
    // column that follows the fifth slot, whatever the number of picks given.
    std::u16string text;
    int k = 0;
    // The counter advances once per pick, so an empty list leaves only the tail in the text.
    for (auto p : picks) Put(text, 2 + 6 * k++, p);
    Put(text, 2 + 6 * 5, u" 軸堅い");
    return text;
}

// The ten summary texts come out of FillResultPanel alongside the panel; the tests read [1] as the
// winning combination, [3] its payout or "中止", [4] its popularity and [5] the refund text.
struct Panel {
    ResultPanel panel;
    std::array<std::u16string, 10> summary{};
};

// The empty fifth argument is where the real-day check passes the card's Toriatukai, so these
// panels judge the picks with no bet type from the card.
Panel PanelOf(const Lines& lines, int venue, int race, std::u16string_view picks) {
    Panel p;
    ResultsFile f = FileOf(lines);
    FillResultPanel(f, venue, race, picks, u"", p.panel, p.summary);
    return p;
}

// Fills the result window of one race from a fresh reader, so each call searches the file from its
// start.
RaceResult WindowOf(const Lines& lines, int venue, int race) {
    RaceResult r;
    ResultsFile f = FileOf(lines);
    FillRaceResult(f, venue, race, r);
    return r;
}

// An own-format forecast race line with the picks at their columns.
std::u16string RaceLine(int race, std::u16string_view betType, std::initializer_list<std::u16string_view> picks) {
    // Starts from 30 blanks so the tail always begins at column 30, however few picks there are;
    // OwnRaceLine then adds the race number and the bet type in front.
    std::u16string text(30, u' ');
    int k = 0;
    for (auto p : picks) Put(text, 2 + 6 * k++, p);
    Put(text, 30, u" 軸堅い");
    return OwnRaceLine(race, betType, text);
}

// A forecast file in the own format: title, venue begin marker, two heading lines, the race lines,
// end marker; with four lines before the races, report.Lines[4] of the check is the first race.
Lines ForecastOf(int venue, const Lines& races) {
    Lines lines = {u"***** 競艇予想ソフトAquaprognosis Ver. 3.23予想結果 *****", TwoDigits(venue) + u"KBGN",
                   u"浜名湖競艇場　４月　１日（月）", u"ＢＴＳ富士おやま９周年"};
    lines.insert(lines.end(), races.begin(), races.end());
    lines.push_back(TwoDigits(venue) + u"KEND");
    return lines;
}

// Runs the check on two in-memory files; the report copies every forecast line before KEND with
// its result appended.
CheckReport Check(const Lines& forecast, const Lines& results) {
    ResultsFile f = FileOf(forecast), r = FileOf(results);
    CheckReport report;
    CheckForecast(f, r, report);
    return report;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lines of both layouts

TEST(TodayLines, PayoutLinesOfBothLayoutsGiveTheSameValues) {
    // Each expectation below reads the real venue 24 block, as cut from the file, before any
    // change.
    Lines k = Venue24();
    std::u16string bigToday;  // seven-digit payout, three-digit popularity, at today's columns
    Put(bigToday, 9, u"２連単");
    Put(bigToday, 15, u"6-4");
    Put(bigToday, 22, u"1234560");
    Put(bigToday, 31, u"人気");
    Put(bigToday, 36, u"120");
    // Each case pairs a classic line built by PairText with a today line carrying the same values,
    // and both must parse alike.
    struct Case {
        std::u16string classic, today;
        PairKind kind;
        std::u16string combination, payout, popularity;
    } cases[] = {
        {PairText(u"連単", u"1-3", 260, 1), At(k, 41), PairKind::Exacta, u"1-3", u"260", u"1"},
        {PairText(u"連複", u"1-3", 360, 1), At(k, 42), PairKind::Quinella, u"1-3", u"360", u"1"},
        {PairText(u"", u"1-4", 250, 5), At(k, 44), PairKind::Continuation, u"1-4", u"250", u"5"},
        {PairText(u"連単", u"6-4", 1234560, 120), bigToday, PairKind::Exacta, u"6-4", u"1234560", u"120"},
    };
    // ParsePairLine decides the layout from the line alone, so each text of a case is checked
    // against the layout it was built in.
    for (const Case& c : cases) {
        for (const auto& [line, layout] : {std::pair{c.classic, ResultsLayout::Classic}, {c.today, ResultsLayout::Today}}) {
            const PairLine p = ParsePairLine(line);
            EXPECT_EQ(p.Layout, layout) << ToUtf8(line);
            EXPECT_EQ(p.Kind, c.kind) << ToUtf8(line);
            EXPECT_EQ(p.Combination, c.combination) << ToUtf8(line);
            EXPECT_EQ(p.PayoutText(), c.payout) << ToUtf8(line);
            EXPECT_EQ(p.Popularity, c.popularity) << ToUtf8(line);
            // None of these lines is special or void; those are checked on their own lines further
            // down.
            EXPECT_FALSE(p.Special || p.Void) << ToUtf8(line);
        }
    }

    // Today's bet types of their own, and what their continuation lines continue.
    const PairLine trifecta = ParsePairLine(At(k, 46));
    EXPECT_EQ(trifecta.Kind, PairKind::Trifecta);
    EXPECT_EQ(trifecta.Combination, u"1-3-4");
    EXPECT_EQ(trifecta.Payout, 1180);
    EXPECT_EQ(trifecta.Popularity, u"4");
    EXPECT_EQ(ParsePairLine(At(k, 47)).Kind, PairKind::Trio);
    EXPECT_EQ(ParsePairLine(At(k, 43)).Kind, PairKind::Wide);
    // The second argument is the kind of the line before; an unnamed continuation line takes it
    // over as Continues, here Wide for the 拡連複 continuation.
    EXPECT_EQ(ParsePairLine(At(k, 44), PairKind::Wide).Continues, PairKind::Wide);
    // A wide continuation pays no two-boat bet, so it must never be taken for a dead heat of the
    // exacta or quinella.
    EXPECT_FALSE(ParsePairLine(At(k, 44), PairKind::Wide).PaysTwoBoatBet());
    EXPECT_EQ(ParsePairLine(kExactaDeadHeat, PairKind::Exacta).Continues, PairKind::Exacta);
    const std::u16string quinellaDeadHeat = PairText(u"", u"1-4", 250, 5);
    EXPECT_EQ(ParsePairLine(quinellaDeadHeat, PairKind::Quinella).Continues, PairKind::Quinella);

    // Special and void lines.
    const PairLine special = ParsePairLine(kSpecialExacta);
    // A special payout has an amount but no combination, which is why Combination stays empty.
    EXPECT_TRUE(special.Special);
    EXPECT_EQ(special.Kind, PairKind::Exacta);
    EXPECT_EQ(special.Payout, 70);
    EXPECT_EQ(special.Combination, u"");
    const PairLine voidQuinella = ParsePairLine(kVoidQuinella);
    EXPECT_TRUE(voidQuinella.Void);
    EXPECT_EQ(voidQuinella.Kind, PairKind::Quinella);
    EXPECT_TRUE(IsVoidPairLine(kVoidExacta));
}

TEST(TodayLines, WinPlaceAndFinishingLinesOfBothLayouts) {
    Lines k = Venue24();
    // The classic WinText line and the real 単勝 line must read to the same boat and payout.
    for (const auto& line : {WinText(u'1', 150), At(k, 39)}) {
        const WinLine w = ParseWinLine(line);
        EXPECT_EQ(w.Boat, 1) << ToUtf8(line);
        EXPECT_EQ(w.Payout, 150) << ToUtf8(line);
        EXPECT_FALSE(w.HasSecond || w.SpecialPayout) << ToUtf8(line);
    }
    EXPECT_EQ(ParseWinLine(At(k, 39)).Layout, ResultsLayout::Today);
    // The classic special win line, with the bet name at column 9 and "0  特払い   70" from column
    // 14.
    std::u16string classicSpecial;
    Put(classicSpecial, 9, u"単勝");
    Put(classicSpecial, 14, u"0  特払い   70");
    for (const auto& line : {classicSpecial, kSpecialWin}) {
        const WinLine w = ParseWinLine(line);
        EXPECT_TRUE(w.SpecialPayout) << ToUtf8(line);
        EXPECT_EQ(w.SpecialAmount, 70) << ToUtf8(line);
    }
    // A dead heat for first, built on the real line: a second boat at 32, its payout ending at 45.
    const std::u16string twoLine = At(k, 39) + u"3          160  ";
    // Appending a second boat and payout to the real 単勝 line is all a dead heat for first needs.
    const WinLine two = ParseWinLine(twoLine);
    EXPECT_TRUE(two.HasSecond);
    EXPECT_EQ(two.SecondBoatText, u"3");
    EXPECT_EQ(two.SecondPayout, 160);

    // The classic PlaceText line and the real 複勝 line both give two pairs, boat 1 at 130 and boat
    // 3 at 300.
    for (const auto& line : {PlaceText(u'1', 130, u'3', 300), At(k, 40)}) {
        const PlaceLine p = ParsePlaceLine(line);
        ASSERT_EQ(p.Count, 2) << ToUtf8(line);
        EXPECT_EQ(p.BoatText[0], u"1");
        EXPECT_EQ(p.Payout[0], 130);
        EXPECT_EQ(p.BoatText[1], u"3");
        EXPECT_EQ(p.Payout[1], 300);
    }
    // One place paid: one pair only; three in a dead heat.
    EXPECT_EQ(ParsePlaceLine(std::u16string_view(At(k, 40)).substr(0, 31)).Count, 1);
    const std::u16string threeLine = At(k, 40) + u"4          210  ";
    const PlaceLine three = ParsePlaceLine(threeLine);
    EXPECT_EQ(three.Count, 3);
    EXPECT_EQ(three.BoatText[2], u"4");
    EXPECT_EQ(three.Payout[2], 210);
    // A special place line has an amount but no pairs, so Count is 0.
    const PlaceLine special = ParsePlaceLine(u"        複勝        特払い   70");
    EXPECT_TRUE(special.SpecialPayout);
    EXPECT_EQ(special.SpecialAmount, 70);
    EXPECT_EQ(special.Count, 0);

    // Finishing lines: eight-character names today; "S0".."S2" and "00" are no refund.
    const Lines v07 = Cut("K_venue07.TXT");
    // v07[36] is index 36, the sixth finisher of race 1 of venue 07, whose finish code is "S1".
    const FinishLine s1 = ParseFinishLine(v07[36], ResultsLayout::Today);  // 1R, sixth line
    EXPECT_EQ(s1.Finish, u"S1");
    EXPECT_EQ(s1.Boat, u"6");
    EXPECT_EQ(s1.RacerName, u"松　瀬　　弘　美");
    EXPECT_EQ(s1.Course, u"6");
    EXPECT_DOUBLE_EQ(s1.StartSeconds, 0.17);
    EXPECT_FALSE(s1.Refunded());
    // Characters 2 and 3 hold the finish code; "00" there must also count as no refund.
    std::u16string zero = v07[36];
    zero.replace(2, 2, u"00");
    EXPECT_FALSE(ParseFinishLine(zero, ResultsLayout::Today).Refunded());
    // Without a layout the classic reading is used, which keeps only seven characters of the name
    // and drops its last one.
    EXPECT_EQ(ParseFinishLine(v07[36]).RacerName, u"松　瀬　　弘　");  // the classic seven characters
}

// ---------------------------------------------------------------------------------------------
// Venue blocks and race sections

TEST(TodaySections, ARealVenueReadsRaceByRace) {
    ResultsFile f = FileOf(Venue24());
    // Every reading below follows the same order: find the venue block, read its status, find the
    // race, read its section; each step moves the shared reader on.
    const size_t begin = FindVenueBlock(f, 24);
    EXPECT_EQ(VenueLayoutAt(f, begin), ResultsLayout::Today);
    ASSERT_EQ(ReadVenueStatus(f), VenueStatus::Racing);
    // In the plain block race 1 is found at a fixed offset from the venue begin marker.
    EXPECT_EQ(FindRaceInVenue(f, 1), begin + kFirstRaceLine);
    const RaceSection s = ReadRaceSection(f);
    EXPECT_EQ(s.Layout, ResultsLayout::Today);
    EXPECT_EQ(s.Technique, u"逃げ");
    EXPECT_EQ(s.Finishers[0].RacerName, u"前　田　　健太郎");
    EXPECT_EQ(s.Finishers[1].Boat, u"3");
    EXPECT_EQ(s.Finishers[4].RaceTime, u" .  . ");
    EXPECT_EQ(s.Win.Payout, 150);
    EXPECT_EQ(s.Place.Count, 2);
    // Seven pairs: 2連単, 2連複, 拡連複 with its two continuation lines, 3連単, 3連複.
    ASSERT_EQ(s.Pairs.size(), 7u);
    const PairKind kinds[] = {PairKind::Exacta, PairKind::Quinella, PairKind::Wide,  PairKind::Continuation,
                              PairKind::Continuation, PairKind::Trifecta, PairKind::Trio};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(s.Pairs[i].Kind, kinds[i]) << i;
    EXPECT_EQ(s.Pairs[4].Continues, PairKind::Wide);
    // After a section the reader stands on the empty line that ended it.
    EXPECT_EQ(CurrentLine(f), u"");
    // The next race is found from there on, and so is the last.
    for (int race : {2, 12}) {
        ASSERT_TRUE(FindRaceInVenue(f, race)) << race;
        EXPECT_EQ(ReadRaceSection(f).Pairs.size(), 7u) << race;
    }

    // A classic venue stays classic: the names keep their seven characters.
    ResultsFixture classic;
    // A fixture venue built in the classic layout, with one race of default content.
    classic.Venue(24).Race({}).End(24);
    ResultsFile c = ResultsFileFromBytes(classic.Bytes());
    FindVenueBlock(c, 24);
    ReadVenueStatus(c);
    FindRaceInVenue(c, 1);
    const RaceSection cs = ReadRaceSection(c);
    EXPECT_EQ(cs.Layout, ResultsLayout::Classic);
    EXPECT_EQ(cs.Finishers[0].RacerName, u"前　田　　健太");
}

TEST(TodaySections, AVoidWideLeavesEmptyLinesBeforeTheTrifecta) {
    Lines k = Venue24();
    // A void 拡連複 has no continuation lines; the two lines after it stay in the file, but empty.
    At(k, 43) = kVoidWide;
    At(k, 44).clear();
    At(k, 45).clear();
    ResultsFile f = FileOf(k);
    FindVenueBlock(f, 24);
    ReadVenueStatus(f);
    FindRaceInVenue(f, 1);
    const RaceSection s = ReadRaceSection(f);
    // The empty lines add no pairs: 2連単, 2連複, the void wide, 3連単, 3連複.
    ASSERT_EQ(s.Pairs.size(), 5u);
    EXPECT_TRUE(s.Pairs[2].Void);
    EXPECT_EQ(s.Pairs[3].Kind, PairKind::Trifecta);
    EXPECT_EQ(s.Pairs[4].Kind, PairKind::Trio);
    EXPECT_TRUE(FindRaceInVenue(f, 2));  // and the next race is still found
}

TEST(TodaySections, LaterRacesCancelledHaveNoSectionAndNeverTakeAnotherVenuesRace) {
    const Lines lines = Cut("K_venues06_05.TXT");  // 06: races 1-8 run, 9-12 cancelled; 05 follows
    // Each race gets its own reader, since a failed search leaves the reader at the venue's end
    // marker.
    for (int race = 1; race <= 12; ++race) {
        ResultsFile f = FileOf(lines);
        FindVenueBlock(f, 6);
        ASSERT_EQ(ReadVenueStatus(f), VenueStatus::Racing);
        const std::optional<size_t> header = FindRaceInVenue(f, race);
        EXPECT_EQ(header.has_value(), race <= 8) << race;
        if (!header) {
            // The search stops at venue 06's end marker and never runs on into venue 05, which
            // does have a race 9.
            EXPECT_EQ(CurrentLine(f), u"06KEND");
            // Next - 1 is the end marker just read, which still counts as today's layout.
            EXPECT_EQ(VenueLayoutAt(f, f.Next - 1), ResultsLayout::Today);
        }
    }
    ResultsFile f = FileOf(lines);
    FindVenueBlock(f, 6);
    ReadVenueStatus(f);
    // FindRaceSection, unlike FindRaceInVenue, treats a missing race as an error and raises
    // kReadPastEnd.
    EXPECT_EQ(ErrorOf([&] { FindRaceSection(f, 9); }), kReadPastEnd);
    // Resetting Next sends the reader back to the top of the file, so venue 05 is found even
    // though it follows 06.
    f.Next = 0;
    FindVenueBlock(f, 5);
    ReadVenueStatus(f);
    EXPECT_TRUE(FindRaceInVenue(f, 9));  // venue 05 ran its race 9

    // The panel, the window and the check call such a race cancelled.
    const Panel p = PanelOf(lines, 6, 9, Picks({u"1⇔2"}));
    EXPECT_EQ(p.panel.Status, kStatusCancelled);
    EXPECT_EQ(p.panel.Haitou1.Caption, u"中止");
    EXPECT_EQ(p.summary[3], u"中止");
    EXPECT_EQ(WindowOf(lines, 6, 10).R_Tan1, u"レース中止");
    Lines races;
    for (int r = 8; r <= 12; ++r) races.push_back(RaceLine(r, u"連単", {u"1⇔2", u"1⇔3"}));
    // Races 8 to 12: race 8 is a hit at 440, races 9 to 12 get the cancelled tail, and only race 8
    // counts in Totals.Races.
    const CheckReport report = Check(ForecastOf(6, races), lines);
    EXPECT_EQ(report.Lines[4], races[0] + u"  ○1-2    440   2番人気");
    for (size_t i = 1; i < races.size(); ++i) EXPECT_EQ(report.Lines[4 + i], races[i] + u"    レース中止") << i;
    EXPECT_EQ(report.Totals.Races, 1);

    // A classic block without the race asked for stays a format error for the panel.
    ResultsFixture classic;
    // In the classic layout the panel raises kReadPastEnd for a race that is not there, instead of
    // calling it cancelled.
    classic.Venue(6).Race({}).End(6).Venue(5).Race({}).End(5);
    EXPECT_EQ(ErrorOf([&] { PanelOf(classic.lines(), 6, 2, u""); }), kReadPastEnd);
}

TEST(TodaySections, ASummaryRowOfADeadHeatPushesRaceOneToLine28) {
    const Lines plain = Venue24();
    Lines pushed = plain;
    // The summary table lists a dead heat's second combination on a row of its own.
    pushed.insert(pushed.begin() + 14, u"               1-4-3    1520    1-3-4     500    1-3     260    1-3     360");
    ResultsFile f = FileOf(pushed);
    const size_t begin = FindVenueBlock(f, 24);
    ASSERT_EQ(ReadVenueStatus(f), VenueStatus::Racing);
    // Race 1 is now one line further on, so the search must follow the header text rather than
    // count lines from the begin marker.
    EXPECT_EQ(FindRaceInVenue(f, 1), begin + 28);

    // The same picks give the same panel whether or not the dead-heat row is there.
    const Panel a = PanelOf(plain, 24, 1, Picks({u"1⇔3"})), b = PanelOf(pushed, 24, 1, Picks({u"1⇔3"}));
    EXPECT_EQ(b.panel.Haitou1.Caption, a.panel.Haitou1.Caption);
    EXPECT_EQ(b.panel.HitState, 1);
    EXPECT_EQ(WindowOf(pushed, 24, 1).R_Rtan1, u"260円");
    Lines races;
    for (int r = 1; r <= 12; ++r) races.push_back(RaceLine(r, r <= 3 ? u"連複" : u"連単", {u"1⇔3", u"1⇔2", u"2→3"}));
    // The check must give identical report lines for both files; race 1 is a quinella, so its hit
    // is 1-3 at 360.
    const CheckReport x = Check(ForecastOf(24, races), plain), y = Check(ForecastOf(24, races), pushed);
    EXPECT_EQ(x.Lines, y.Lines);
    EXPECT_EQ(x.Lines[4], races[0] + u"  ○1-3    360   1番人気");
}

// ---------------------------------------------------------------------------------------------
// Result panel

TEST(TodayResultPanel, TwoBoatBetsOnlyWithDeadHeatsSpecialAndVoidLines) {
    // Each case changes a fresh copy of the venue 24 block before the panel of race 1 is filled.
    struct Case {
        const char* what;
        std::function<void(Lines&)> change;
        std::u16string picks;
        int hitState;
        std::u16string haitou1, haitou2, status;
    } cases[] = {
        // 拡連複's continuation lines are no dead heat; the summary keeps the quinella, not ３連複.
        {"as published, hit", [](Lines&) {}, Picks({u"1⇔3"}), 1, u"配当 360円", u"配当 260円", u""},
        {"as published, no hit", [](Lines&) {}, Picks({u"2⇔4"}), 0, u"配当 360円", u"配当 260円", u""},
        {"exacta dead heat hit by pick 3",
         [](Lines& k) { k.insert(k.begin() + 41, kExactaDeadHeat); }, Picks({u"2⇔4", u"2⇔5", u"3→1"}), 1,
         u"配当 360円　　同着", u"配当 260円", u""},
        {"exacta dead heat, no hit", [](Lines& k) { k.insert(k.begin() + 41, kExactaDeadHeat); },
         Picks({u"2⇔4"}), 2, u"配当 360円　　同着", u"配当 260円", u""},
        {"special exacta", [](Lines& k) { At(k, 41) = kSpecialExacta; }, Picks({u"2⇔4"}), 0, u"配当 360円",
         u"特払い 70円", u""},
        {"void quinella passed over", [](Lines& k) { At(k, 42) = kVoidQuinella; }, Picks({u"2⇔4", u"2⇔5", u"1→3"}), 1,
         u"配当 0円", u"配当 260円", u""},
        {"void exacta voids both", [](Lines& k) { At(k, 41) = kVoidExacta; At(k, 42) = kVoidQuinella; },
         Picks({u"1⇔3"}), 0, u"不成立", u"", u"不成立"},
    };
    for (const Case& c : cases) {
        Lines k = Venue24();
        // Inserting at k.begin() + 41 puts the dead-heat line directly after the ２連単 line, At(k,
        // 41), as its continuation.
        c.change(k);
        const Panel p = PanelOf(k, 24, 1, c.picks);
        EXPECT_EQ(p.panel.HitState, c.hitState) << c.what;
        EXPECT_EQ(p.panel.Haitou1.Caption, c.haitou1) << c.what;
        EXPECT_EQ(p.panel.Haitou2.Caption, c.haitou2) << c.what;
        EXPECT_EQ(p.panel.Status, c.status) << c.what;
    }

    // As published, side by side with the same race in the classic layout.
    RaceFixture race;
    race.finish = {FinishText(u"01", u'1'), FinishText(u"02", u'3'), FinishText(u"03", u'4'),
                   FinishText(u"04", u'5'), FinishText(u"05", u'2'), FinishText(u"06", u'6')};
    race.payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'3', 300), PairText(u"連単", u"1-3", 260, 1),
                    PairText(u"連複", u"1-3", 360, 1)};
    ResultsFixture classic;
    classic.Venue(24).Race(race).End(24);
    const Panel today = PanelOf(Venue24(), 24, 1, Picks({u"1⇔3"})), old = PanelOf(classic.lines(), 24, 1, Picks({u"1⇔3"}));
    // Both layouts must fill the same summary texts, popularity, boats and marks.
    for (const Panel* p : {&today, &old}) {
        EXPECT_EQ(p->summary[1], u"1→3");
        EXPECT_EQ(p->summary[3], u"360円");
        EXPECT_EQ(p->summary[4], u"1番人気");
        EXPECT_EQ(p->panel.R_Ninki2.Caption, u"1番人気");
        EXPECT_EQ(p->panel.Result3.Boat, 1);
        EXPECT_EQ(p->panel.Result4.Boat, 3);
        EXPECT_TRUE(p->panel.Ya[3]);
        EXPECT_FALSE(p->panel.DeadHeat);
    }
    // Finish codes "S0" and "S1" refund nothing.
    const Lines v07 = Cut("K_venue07.TXT");
    // Races 1 and 8 of venue 07 include "S0" or "S1" finishers, and neither shows a refund text or
    // a refund mark.
    for (int r : {1, 8}) {
        const Panel p = PanelOf(v07, 7, r, Picks({u"1⇔2"}));
        EXPECT_EQ(p.summary[5], u"") << r;
        for (const auto& h : p.panel.R_Henkan) EXPECT_FALSE(h.Visible) << r;
    }
}

// ---------------------------------------------------------------------------------------------
// Result window

TEST(TodayRaceResult, EveryPayoutOfARealRaceWithTheTrifectaRows) {
    // The window of race 1 as published, with every payout read from today's lines.
    const RaceResult r = WindowOf(Venue24(), 24, 1);
    EXPECT_EQ(r.Rows[0].Name, u" 前　田　　健太郎");
    EXPECT_EQ(r.Rows[0].RaceTime, u"1.50.0");
    EXPECT_EQ(r.Kimarite, u"逃げ");
    EXPECT_EQ(r.R_Tan1, u"150円");
    EXPECT_EQ(r.T_Win1.Boat, 1);
    EXPECT_EQ(r.R_Fuku[1], u"300円");
    EXPECT_EQ(r.F_Win[1].Boat, 3);
    EXPECT_EQ(r.R_Rtan1, u"260円");
    EXPECT_EQ(r.R_Rtninki1, u"1番人気");
    EXPECT_EQ(r.R_Rfuku1, u"360円");
    EXPECT_EQ(r.Win6.Boat, 3);
    // 拡連複's continuation lines are no second quinella or exacta.
    EXPECT_FALSE(r.Win3.Visible || r.Win7.Visible || r.Ya1 || r.Ya3);
    // TripleRows turns on only for today's layout; it holds the 3連単 and 3連複 rows.
    ASSERT_TRUE(r.TripleRows);
    EXPECT_EQ(r.R_3Rtan[0].Payout, u"1,180円");
    EXPECT_EQ(r.R_3Rtan[0].Popularity, u"4番人気");
    EXPECT_EQ(r.R_3Rtan[0].Boats[2].Boat, 4);
    EXPECT_TRUE(r.R_3Rtan[0].Bars);
    EXPECT_EQ(r.R_3Rfuku[0].Payout, u"500円");
    EXPECT_EQ(r.R_3Rfuku[0].Popularity, u"3番人気");
    EXPECT_FALSE(r.R_3Rtan[1].Bars);
    EXPECT_EQ(r.Rows[5].Goal, u"06");
    EXPECT_FALSE(WindowOf(Cut("K_venue07.TXT"), 7, 1).Henkan[5]);  // "S1": no refund

    // Classic files have no such rows.
    ResultsFixture classic;
    classic.Venue(24).Race({}).End(24);
    EXPECT_FALSE(WindowOf(classic.lines(), 24, 1).TripleRows);
}

TEST(TodayRaceResult, DeadHeatsSpecialPayoutsAndVoids) {
    {  // A dead heat for second in ２連単 and ３連単; a special win payout.
        Lines k = Venue24();
        At(k, 39) = kSpecialWin;
        // This insertion comes first so that the one at index 41 below cannot shift its position;
        // index 46 puts the second 3連単 line straight after the first.
        k.insert(k.begin() + 46, u"                 3-1-4     2210  人気     9 ");
        // Inserted second, this line sits after ２連単 and pushes the added 3連単 line down by one,
        // where it stays right after the first.
        k.insert(k.begin() + 41, kExactaDeadHeat);
        const RaceResult r = WindowOf(k, 24, 1);
        EXPECT_EQ(r.R_Tan1, u"特払い 70円");
        EXPECT_FALSE(r.T_Win1.Visible);
        EXPECT_EQ(r.R_Rtan2, u"540円");
        EXPECT_EQ(r.R_Rtninki2, u"3番人気");
        EXPECT_EQ(r.Win7.Boat, 3);
        EXPECT_TRUE(r.Ya3);
        EXPECT_EQ(r.R_3Rtan[1].Payout, u"2,210円");
        EXPECT_EQ(r.R_3Rtan[1].Boats[0].Boat, 3);
        EXPECT_EQ(r.R_3Rfuku[0].Payout, u"500円");
    }
    {  // Special exacta, void quinella, void wide with its empty lines.
        Lines k = Venue24();
        At(k, 41) = kSpecialExacta;
        At(k, 42) = kVoidQuinella;
        At(k, 43) = kVoidWide;
        At(k, 44).clear();
        At(k, 45).clear();
        const RaceResult r = WindowOf(k, 24, 1);
        EXPECT_EQ(r.R_Rtan1, u"特払い 70円");
        EXPECT_FALSE(r.Win5.Visible);
        EXPECT_EQ(r.R_Rfuku1, u"不成立");
        EXPECT_EQ(r.R_3Rtan[0].Payout, u"1,180円");
        // A special exacta, a void quinella and a void wide refund no boat, so all six refund
        // marks stay off.
        EXPECT_EQ(r.Henkan, (std::array<bool, 6>{}));
    }
    {  // A void first line voids the two-boat bets; ３連単 and ３連複 are still shown.
        Lines k = Venue24();
        At(k, 41) = kVoidExacta;
        At(k, 42) = kVoidQuinella;
        const RaceResult r = WindowOf(k, 24, 1);
        EXPECT_EQ(r.R_Rtan1, u"不成立");
        EXPECT_EQ(r.R_Rfuku1, u"不成立");
        // With both first two-boat lines void, every boat gets a refund mark, yet the three-boat
        // payouts are still read.
        EXPECT_EQ(r.Henkan, (std::array<bool, 6>{true, true, true, true, true, true}));
        EXPECT_EQ(r.R_3Rfuku[0].Payout, u"500円");
    }
}

// ---------------------------------------------------------------------------------------------
// Forecast check

TEST(TodayCheck, SpecialAndVoidTwoBoatLines) {
    Lines k = Venue24();
    // At(k, 63) is the ２連複 line of race 2, whose ２連単 1-2 at 200 stays as published.
    At(k, 41) = kSpecialExacta;  // race 1: exacta special payout
    At(k, 63) = kVoidQuinella;   // race 2: quinella void (２連単 1-2 200 stays)
    const std::u16string e1 = RaceLine(1, u"連単", {u"1⇔3", u"1⇔2"});
    const std::u16string q1 = RaceLine(1, u"連複", {u"1⇔3"});
    const std::u16string e2 = RaceLine(2, u"連単", {u"1⇔2"});
    const std::u16string q2 = RaceLine(2, u"連複", {u"1⇔2"});
    // Each ⇔ pick counts two exacta tickets: e1 has two picks (4 tickets) and e2 one (2), so
    // Totals.Tickets is 6; the special payout adds nothing to PayoutTotal, which is race 2's 200
    // alone.
    const CheckReport exacta = Check(ForecastOf(24, {e1, e2}), k);
    EXPECT_EQ(exacta.Lines[4], e1 + u"    特払い     70    番人気");  // tickets counted, never a hit
    EXPECT_EQ(exacta.Lines[5], e2 + u"  ○1-2    200   1番人気");
    EXPECT_EQ(exacta.Totals.Races, 2);
    EXPECT_EQ(exacta.Totals.Tickets, 4 + 2);
    EXPECT_EQ(exacta.Totals.PayoutTotal, 200);
    // Under the quinella the void race 2 is left out of every total, so only race 1 counts: one
    // race and one ticket.
    const CheckReport quinella = Check(ForecastOf(24, {q1, q2}), k);
    EXPECT_EQ(quinella.Lines[4], q1 + u"  ○1-3    360   1番人気");
    EXPECT_EQ(quinella.Lines[5], q2 + kCheckPairBetsVoidTail);  // not counted
    EXPECT_EQ(quinella.Totals.Races, 1);
    EXPECT_EQ(quinella.Totals.Tickets, 1);
}

namespace {

// The day's two-boat results as the summary table at the head of each venue block gives them:
// venue -> race -> {exacta combination, its payout, quinella combination, its payout}, or
// "中止" rows. Rows without a race number add a dead heat's combinations to the race above.
struct TableRow {
    // Every row found under a race number is added to that race; more than one entry means a dead
    // heat.
    bool cancelled = false;
    std::vector<std::pair<std::string, long long>> exacta, quinella;
};
// Reads the day's results file apart from the code under test: between "[払戻金]" and the next blank
// line, each row is split on blanks.
std::map<int, std::map<int, TableRow>> SummaryTables(const fs::path& resultsFile) {
    std::map<int, std::map<int, TableRow>> tables;
    const Lines lines = ResultsFileFromBytes(ReadBytes(resultsFile)).Lines;
    int venue = 0, lastRace = 0;
    bool inTable = false;
    for (const std::u16string& text : lines) {
        const std::string line = ToUtf8(text);
        // A begin marker is exactly six characters, such as "24KBGN", and starts a new venue with
        // its table not yet reached.
        if (line.size() == 6 && line.substr(2) == "KBGN") {
            venue = std::stoi(line.substr(0, 2));
            inTable = false;
            continue;
        }
        if (line.find("[払戻金]") != std::string::npos) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        std::istringstream row(line);
        std::vector<std::string> words;
        for (std::string w; row >> w;) words.push_back(w);
        // The first blank row ends the table, so race sections further on are never read as table
        // rows.
        if (words.empty()) {
            inTable = false;
            continue;
        }
        size_t at = 0;
        // A first word ending in 'R' gives the race number, since stoi reads "12R" as 12; a row
        // without one keeps the race of the row above.
        if (words[0].back() == 'R') lastRace = std::stoi(words[at++]);
        TableRow& r = tables[venue][lastRace];
        // A row whose first word after the race number begins with "中" marks the race cancelled.
        if (words.size() > at && words[at].find("中") == 0) {
            r.cancelled = true;
            continue;
        }
        // ３連単, ３連複, ２連単, ２連複: combination and payout each.
        if (words.size() >= at + 8) {
            // Words 4 to 7 after the race number are the ２連単 and ２連複 pairs; the dead-heat row
            // above, "1-4-3 1520 1-3-4 500 1-3 260 1-3 360", adds "1-3" at 260 and "1-3" at 360.
            r.exacta.push_back({words[at + 4], std::stoll(words[at + 5])});
            r.quinella.push_back({words[at + 6], std::stoll(words[at + 7])});
        }
    }
    return tables;
}

}  // namespace

TEST(TodayCheck, TheRealDayFromItsArchivesAgreesWithTheSummaryTables) {
    TempDir dir, app;
    RaceDayStore store;
    ScriptedPlatform platform;
    store.AppFolder = app.text();
    store.ArchiveSupport = 1;
    // Both real archives are copied into a scratch folder, so the loading and the check never
    // touch the test data.
    fs::copy_file(RealData("b240401.lzh"), dir / "b240401.lzh");
    fs::copy_file(RealData("k240401.lzh"), dir / "k240401.lzh");
    ASSERT_TRUE(LoadEntryFile(store, platform, nullptr, dir.text() + u"/b240401.lzh").loaded);
    ASSERT_TRUE(platform.messages.empty());

    // The own-format forecasts of every venue of the day, without racer data.
    ForecastFile out(dir.text() + u"/AP240401.TXT", ForecastFile::Mode::Create);
    WriteOwnHeader(store.AppVersion, out);
    // Venues are written from 24 down to 1; a slot of 0 or a missing race 1 means the venue did
    // not run that day.
    for (int venue = 24; venue >= 1; --venue) {
        const int slot = store.Day.SlotOfVenue(venue);
        if (slot == 0 || !store.Day.RaceExists(slot, 1)) continue;
        store.WK_RCnt = slot;
        WriteOwnVenueBlock(aptest::SourceOf(store), out, venue);
    }
    out.Close();

    // The scripted platform's queued answers for the check: the report path where it asks for a
    // file, and No for its question.
    platform.files.push_back(dir.text() + u"/AR240401.TXT");
    platform.answers.push_back(MsgAnswer::No);
    const CheckOutcome o = RunForecastCheck(store, platform, nullptr, dir.text() + u"/AP240401.TXT");
    ASSERT_EQ(o.Ended, CheckOutcome::End::Written) << (platform.messages.empty() ? "" : ToUtf8(platform.messages[0].text));
    EXPECT_EQ(store.ArchiveSupport, 1);

    const auto tables = SummaryTables(RealData("K240401.TXT"));
    const std::string realResults = ReadBytes(RealData("K240401.TXT"));
    const Lines forecast = ResultsFileFromBytes(ReadBytes(dir / "AP240401.TXT")).Lines;
    const Lines report = ResultsFileFromBytes(ReadBytes(dir / "AR240401.TXT")).Lines;
    // at walks the report in step with the forecast, which works because the only forecast lines
    // missing from the report are the end markers.
    size_t at = 0, races = 0, cancelled = 0;
    int venue = 0, hits = 0;
    long long payouts = 0;
    for (const std::u16string& line : forecast) {
        if (EndsWith(line, u"KEND")) continue;  // not copied to the report
        ASSERT_LT(at, report.size());
        const std::u16string& reported = report[at++];
        ASSERT_TRUE(StartsWith(reported, line)) << ToUtf8(reported);
        if (EndsWith(line, u"KBGN")) venue = static_cast<int>(ReadInteger(Left(line, 2)));
        // Race lines have "R" as their third character, after the two-digit race number.
        if (Mid(line, 3, 1) != u"R") continue;
        const int race = static_cast<int>(ReadInteger(Left(line, 2)));
        ASSERT_TRUE(tables.count(venue) && tables.at(venue).count(race)) << venue << " " << race;
        const TableRow& row = tables.at(venue).at(race);
        std::u16string tail = reported.substr(line.size());
        // A race line that ends in a blank has seven more characters before the result tail, and
        // those are dropped here.
        if (EndsWith(line, u" ")) tail = tail.substr(7);
        if (row.cancelled) {
            EXPECT_EQ(tail, u"    レース中止") << venue << " " << race;
            ++cancelled;
            continue;
        }
        ++races;
        const bool exacta = IsExactaForecast(line);
        // Only the table's first combination of each bet is compared, so a dead heat's second
        // combination is not checked here.
        const auto& [combination, payout] = exacta ? row.exacta[0] : row.quinella[0];
        bool hit = false;
        // The two boats of pick k are at columns 11 + 6k and 13 + 6k; under the exacta only the
        // first two picks also hit in reverse, so "1⇔3" as pick 0 hits a "3-1" result.
        for (int k = 0; k < 5; ++k) {
            const std::string a = ToUtf8(Trim(Mid(line, 11 + 6 * k, 1))), b = ToUtf8(Trim(Mid(line, 13 + 6 * k, 1)));
            if (a.empty() || b.empty()) continue;
            if (a + "-" + b == combination || ((!exacta || k < 2) && b + "-" + a == combination)) hit = true;
        }
        EXPECT_EQ(StartsWith(tail, kCheckHitMark), hit) << ToUtf8(reported);
        // The result panel of the race judges the same picks under the same bet type.
        {
            store.WK_RCnt = store.Day.SlotOfVenue(venue);
            store.WK_Race = race;
            const RaceCard card = aptest::CardOfCurrentRace(store);
            ResultsFile file = ResultsFileFromBytes(realResults);
            ResultPanel panel;
            std::array<std::u16string, 10> summary;
            // The picks text starts at column 10 of the forecast line, and the card's Toriatukai
            // supplies the bet type the check used.
            FillResultPanel(file, venue, race, MidFrom(line, 10), card.Toriatukai, panel, summary);
            EXPECT_EQ(panel.HitState == 1, hit) << "panel of venue " << venue << " race " << race;
        }
        // A hit tail starts with "  ○" (three characters) and a miss with four blanks, so the
        // combination starts at 3 or 4 and the payout fills the seven characters after it.
        const size_t mark = hit ? 3 : 4;  // "  ○" or four blanks
        EXPECT_EQ(tail.substr(mark, combination.size()), FromUtf8(combination)) << ToUtf8(reported);
        EXPECT_EQ(ReadInteger(tail.substr(mark + combination.size(), 7)), payout) << ToUtf8(reported);
        if (hit) {
            ++hits;
            payouts += payout;
        }
    }
    EXPECT_EQ(cancelled, 4u);  // 浜名湖 9R to 12R
    EXPECT_GT(races, 120u);
    EXPECT_GT(hits, 10);
    // The report ends with six summary lines after the last copied line.
    ASSERT_EQ(report.size(), at + 6);
    // The win rate is integer percent: 125 races with 15 hits would give 100 * 15 / 125 = 12.
    EXPECT_EQ(report[at + 2], NumberText(static_cast<double>(races)) + u"戦　" + NumberText(hits) + u"勝　勝率" +
                                  NumberText(static_cast<double>(100 * hits / static_cast<int>(races))) + u"％");
    // The payout total is formatted with thousands separators, so 123456 reads as "123,456".
    EXPECT_TRUE(StartsWith(report[at + 4], u"回収額　" + FormatNumber(static_cast<double>(payouts), u"###,###,##0") + u"円"));
}
