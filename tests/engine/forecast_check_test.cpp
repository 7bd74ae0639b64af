// The forecast check: ticket counts and hits of one race, the walk of both files with its report
// lines and totals, the command's messages and clean-up, and the golden report of a generated day.
#include "results/forecast_check.h"
#include "raceday/check_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/race_day.h"
#include "output/forecast_file.h"
#include "raceday/race_day_store.h"
#include "output_fixture.h"
#include "results/results_file.h"
#include "results/results_location.h"
#include "results_fixture.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// A forecast race line: race number, "R", the bet type and the picks at their columns.
std::u16string RaceLine(int race, std::u16string_view betType, std::initializer_list<std::u16string_view> picks,
                        std::u16string_view verdict = u" 軸堅い") {
    std::u16string text(30, u' ');
    int k = 0;
    for (auto p : picks) Put(text, 2 + 6 * k++, p);
    if (!verdict.empty()) Put(text, 30, verdict);
    return OwnRaceLine(race, betType, text);
}

const std::u16string kExactaFive = RaceLine(4, u"連単", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});
const std::u16string kQuinellaFive = RaceLine(1, u"連複", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});

// The parsed lines are views into `lines`, which must outlive them.
std::vector<PairLine> Pairs(const std::vector<std::u16string>& lines) {
    std::vector<PairLine> out;
    for (const auto& l : lines) out.push_back(ParsePairLine(l));
    return out;
}

std::string ForecastBytes(const std::vector<std::u16string>& lines) {
    std::string out;
    for (const auto& l : lines) out += EncodeCp932Lenient(l) + "\r\n";
    return out;
}

std::vector<std::u16string> FileLines(const fs::path& p) {
    const std::string bytes = ReadBytes(p);
    std::vector<std::u16string> lines;
    for (std::string_view l : SplitLines(bytes)) lines.push_back(DecodeCp932(l));
    return lines;
}

// A forecast file of venue 24 with the given race lines.
std::vector<std::u16string> ForecastOf(std::vector<std::u16string> races, int venue = 24) {
    std::vector<std::u16string> lines = {u"***** 競艇予想ソフトAquaprognosis Ver. 3.23予想結果 *****", TwoDigits(venue) + u"KBGN",
                                         u"大村競艇場　４月　１日（月）", u"おおむら桜祭り競走"};
    lines.insert(lines.end(), races.begin(), races.end());
    lines.push_back(TwoDigits(venue) + u"KEND");
    return lines;
}

// The check walked in memory.
CheckReport Walk(const std::vector<std::u16string>& forecastLines, const ResultsFixture& results) {
    ResultsFile forecast = ResultsFileFromBytes(ForecastBytes(forecastLines));
    ResultsFile rs = ResultsFileFromBytes(results.Bytes());
    CheckReport report;
    CheckForecast(forecast, rs, report);
    return report;
}

// The command with a program folder, a data folder holding AP240401.TXT and the results.
struct CommandCase {
    TempDir data, app;
    RaceDayStore store;
    ScriptedPlatform platform;

    CommandCase() {
        store.AppFolder = app.text();
        store.DataFolder = data.text() + u"/";
        store.ArchiveSupport = 1;
    }
    std::u16string Forecast(const std::vector<std::u16string>& lines, const std::string& name = "AP240401.TXT") {
        WriteBytes(data / name, ForecastBytes(lines));
        return data.text() + u"/" + FromUtf8(name);
    }
    CheckOutcome Run(const std::u16string& path, bool chooseReport = true) {
        if (chooseReport) platform.files.push_back(data.text() + u"/AR240401.txt");
        CheckOutcome o = RunForecastCheck(store, platform, nullptr, path);
        EXPECT_NE(store.ArchiveSupport, 2);
        EXPECT_FALSE(HasTempFiles(app.path()));
        EXPECT_EQ(platform.busyDepth, 0);
        return o;
    }
};

}  // namespace

TEST(ForecastCheck, TicketsOfARace) {
    struct Case {
        std::u16string line;
        std::u16string refunded;
        long long tickets;
    } cases[] = {
        {kExactaFive, u"", 7},      // five picks, picks 1 and 2 both ways
        {kExactaFive, u"3", 4},     // 1⇔3 takes two off, 2→3 one
        {kExactaFive, u"56", 7},
        {kQuinellaFive, u"", 5},
        {kQuinellaFive, u"3", 3},   // 1⇔3 and 2→3, one ticket each
        {kQuinellaFive, u"4", 3},
        {RaceLine(2, u"連単", {u"3⇔1", u"3⇔5"}, u" 特　報"), u"", 4},
        {RaceLine(5, u"連単", {u"3⇔1", u"3⇔5", u"3→4", u"3→2"}, u""), u"", 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TicketsOfRace(c.line, IsExactaForecast(c.line), c.refunded), c.tickets)
            << ToUtf8(c.line) << " refunded " << ToUtf8(c.refunded);
    }
    // The bet type by the race number when the line names none.
    EXPECT_FALSE(IsExactaForecast(RaceLine(3, u"  ", {u"1⇔2"})));
    EXPECT_TRUE(IsExactaForecast(RaceLine(4, u"  ", {u"1⇔2"})));
}

TEST(ForecastCheck, HitsOfARace) {
    const std::u16string exacta = RaceLine(4, u"連単", {u"1⇔2", u"1⇔3", u"2→3"}, u"");
    const std::u16string quinella = RaceLine(1, u"連複", {u"2⇔3", u"1⇔4", u"3→2"}, u"");
    struct Case {
        std::u16string line;
        std::vector<std::u16string> pairLines;
        int hitState;
        std::u16string combination, note;
    } cases[] = {
        // Pick 1 reversed hits an exacta; pick 3 counts only in its written order.
        {exacta, {PairText(u"連単", u"2-1", 480, 2), PairText(u"連複", u"1-2", 300, 1)}, 1, u"2-1", u""},
        {exacta, {PairText(u"連単", u"3-2", 980, 5), PairText(u"連複", u"2-3", 500, 3)}, 0, u"3-2", u""},
        // A quinella line hit by two picks naming the same pair counts once.
        {quinella, {PairText(u"連単", u"3-2", 980, 5), PairText(u"連複", u"2-3", 500, 3)}, 1, u"2-3", u""},
        // Dead heat: the continuation line hit; its payout is shown, the other combination noted.
        {exacta,
         {PairText(u"連単", u"1-4", 1520, 8), PairText(u"", u"1-3", 2010, 11), PairText(u"連複", u"1-4", 700, 4)},
         3, u"1-3", u" 1-4 1520  同着"},
        // Dead heat without a hit.
        {exacta, {PairText(u"連単", u"5-4", 1520, 8), PairText(u"", u"5-6", 2010, 11)}, 2, u"5-6",
         u" 5-4 1520  同着"},
        // An exacta forecast in a race without an exacta line shows nothing.
        {exacta, {PairText(u"連複", u"1-2", 300, 1)}, 0, u"", u""},
    };
    for (const Case& c : cases) {
        const RaceCheck r = EvaluateRace(c.line, Pairs(c.pairLines));
        EXPECT_EQ(r.HitState, c.hitState) << ToUtf8(c.combination);
        EXPECT_EQ(r.Combination, c.combination);
        EXPECT_EQ(r.DeadHeatNote, c.note);
    }
}

TEST(ForecastCheck, ReportLinesAndTotalsOfOneVenue) {
    ResultsFixture fx;
    fx.Venue(24);
    RaceFixture r1;  // quinella 1-2, 1220 yen, boat 3 flying
    r1.finish[2] = FinishText(u"F ", u'3', u'3', u"F0.01");
    r1.payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'2', 300), PairText(u"連複", u"1-2", 1220, 3)};
    RaceFixture r2;  // void race
    r2.race = 2;
    r2.payouts = {u"        レース不成立"};
    RaceFixture r3;  // exacta 2-1 paying seven digits
    r3.race = 3;
    r3.payouts = {WinText(u'2', 150), PlaceText(u'2', 130, u'1', 300), PairText(u"連単", u"2-1", 1234560, 120)};
    RaceFixture r4;  // exacta and quinella void
    r4.race = 4;
    r4.payouts = {WinText(u'1', 190), u"        複勝   不成立", u"        連単・連複        不成立"};
    fx.Race(r1);
    // A void race's section ends right after its status line.
    fx.Race(r2);
    fx.lines().resize(fx.lines().size() - 2);
    fx.Race(r3).Race(r4).End(24).Line(u"FINALK");

    const std::u16string q1 = RaceLine(1, u"連複", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});
    const std::u16string v2 = RaceLine(2, u"連複", {u"1⇔2", u"1⇔3"}, u"");
    const std::u16string e3 = RaceLine(3, u"連単", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});
    const std::u16string e4 = RaceLine(4, u"連単", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});
    const CheckReport report = Walk(ForecastOf({q1, v2, e3, e4}), fx);

    ASSERT_EQ(report.Lines.size(), 1u + 3 + 4 + 6);
    EXPECT_EQ(report.Lines[1], u"24KBGN");
    // Four digits stand behind two blanks; the refunded boat closes the line.
    EXPECT_EQ(report.Lines[4], q1 + u"  ○1-2   1220   3番人気 返還 3");
    // Void race: five blanks, the status, not counted, no tickets.
    EXPECT_EQ(report.Lines[5], v2 + u"     " + kCheckRaceVoidTail);
    // Seven digits keep their last six.
    EXPECT_EQ(report.Lines[6], e3 + u"  ○2-1 234560  120番人気");
    EXPECT_EQ(report.Lines[7], e4 + kCheckPairBetsVoidTail);
    // Quinella 5 - 2 (boat 3 in two picks); void race none; exacta 7.
    EXPECT_EQ(report.Totals.Tickets, 3 + 7);
    EXPECT_EQ(report.Totals.Races, 2);
    EXPECT_EQ(report.Totals.Hits, 2);
    EXPECT_EQ(report.Totals.PayoutTotal, 1220 + 1234560);
    EXPECT_EQ(report.Lines[8], u"******************  最終成績  ******************");
    EXPECT_EQ(report.Lines[10], u" 2戦　 2勝　勝率 100％");
    EXPECT_EQ(report.Lines[11], u"投資額　1,000円");
    EXPECT_EQ(report.Lines[12], u"回収額　1,235,780円　勝舟券平均 617890円");
    EXPECT_EQ(report.Lines[13], u"回収率　約 123578％");
}

// What one race adds to the totals when boats are refunded, boats finish in a dead heat or the
// race is void; the race is alone in its venue.
TEST(ForecastCheck, TotalsOfRefundedDeadHeatAndVoidRaces) {
    RaceFixture absent;  // boat 4 absent (K): its picks are refunded like those of F and L
    absent.finish[5] = FinishText(u"K ", u'4', u' ', u"     ", u"      ");
    absent.finish[3] = FinishText(u"04", u'6', u'6');
    RaceFixture exactaHeat;  // 1-4 and 1-3 both pay each bet: the tickets still count once
    exactaHeat.payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'4', 300), PairText(u"連単", u"1-4", 1520, 8),
                          PairText(u"", u"1-3", 2010, 11), PairText(u"連複", u"1-4", 700, 4),
                          PairText(u"", u"1-3", 900, 6)};
    RaceFixture voidRace;
    voidRace.payouts = {u"        レース不成立"};

    const std::u16string exacta = RaceLine(4, u"連単", {u"1⇔2", u"1⇔3", u"2→3", u"1→4", u"2→4"});
    const std::u16string quinella = RaceLine(1, u"連複", {u"2⇔3", u"1⇔4", u"3→4"});
    struct Case {
        const char* what;
        RaceFixture race;
        std::u16string line;
        std::u16string tail;  // what the report adds to the forecast line
        int races, hits;
        long long tickets, payouts;
    } cases[] = {
        {"absent boat, exacta", absent, exacta, u"  ○1-2    260   1番人気 返還 4", 1, 1, 7 - 1 - 1, 260},
        {"absent boat, quinella", absent, quinella, u"    1-2    360   1番人気 返還 4", 1, 0, 3 - 2, 0},
        {"exacta dead heat", exactaHeat, exacta, u"  ○1-4   1520 1-3 2010  同着   8番人気", 1, 1, 7, 1520},
        {"quinella dead heat", exactaHeat, quinella, u"  ○1-4    700 1-3 900  同着   4番人気", 1, 1, 3, 700},
        {"void race", voidRace, exacta, u"     " + std::u16string(kCheckRaceVoidTail), 0, 0, 0, 0},
    };
    for (Case& c : cases) {
        c.race.race = static_cast<int>(ReadInteger(Left(c.line, 2)));
        ResultsFixture fx;
        fx.Venue(24).Race(c.race);
        // A void race's section ends right after its status line.
        if (c.race.payouts.size() == 1) fx.lines().resize(fx.lines().size() - 2);
        fx.End(24).Line(u"FINALK");
        const CheckReport report = Walk(ForecastOf({c.line}), fx);
        ASSERT_EQ(report.Lines.size(), 5u + 6) << c.what;
        EXPECT_EQ(report.Lines[4], c.line + c.tail) << c.what;
        EXPECT_EQ(report.Totals.Races, c.races) << c.what;
        EXPECT_EQ(report.Totals.Hits, c.hits) << c.what;
        EXPECT_EQ(report.Totals.Tickets, c.tickets) << c.what;
        EXPECT_EQ(report.Totals.PayoutTotal, c.payouts) << c.what;
    }
}

// A venue without published data has an empty block in the forecast file: passed over when the
// results file lacks the venue, read as unfinished when the results file keeps a placeholder.
TEST(ForecastCheck, EmptyVenueBlocksOfVenuesWithoutData) {
    const std::u16string r1 = RaceLine(1, u"連単", {u"1⇔2"});
    auto block = [](int venue, std::vector<std::u16string> races) {
        auto lines = ForecastOf(std::move(races), venue);
        return std::vector<std::u16string>(lines.begin() + 1, lines.end());
    };
    std::vector<std::u16string> forecast = {ForecastOf({})[0]};
    for (auto part : {block(24, {r1}), block(23, {}), block(12, {r1}), block(3, {})})
        forecast.insert(forecast.end(), part.begin(), part.end());

    ResultsFixture lacking;
    lacking.Venue(24).Race(RaceFixture{}).End(24).Venue(12).Race(RaceFixture{}).End(12).Line(u"FINALK");
    ResultsFixture placeholder;
    placeholder.Venue(24).Race(RaceFixture{}).End(24);
    placeholder.Line(u"23KBGN").Line(u"").Line(u"").Line(u"ボートレース唐　津");
    placeholder.Line(u"データは、この場の全レース終了後に登録されます。").Line(u"").Line(u"").Line(u"23KEND");
    placeholder.Venue(12).Race(RaceFixture{}).End(12).Line(u"FINALK");

    const std::u16string hit = r1 + u"  ○1-2    260   1番人気";
    const std::u16string venueLine = forecast[2], title = forecast[3];
    const CheckReport passed = Walk(forecast, lacking);
    const std::vector<std::u16string> expectPassed = {
        forecast[0], u"24KBGN", venueLine, title, hit, u"23KBGN", venueLine, title,
        u"12KBGN", venueLine, title, hit, u"03KBGN", venueLine, title};
    ASSERT_EQ(passed.Lines.size(), expectPassed.size() + 6);
    for (size_t i = 0; i < expectPassed.size(); ++i) EXPECT_EQ(passed.Lines[i], expectPassed[i]) << i;
    EXPECT_EQ(passed.Totals.Races, 2);
    EXPECT_EQ(passed.Totals.Hits, 2);

    forecast.resize(forecast.size() - 4);  // without venue 3
    const CheckReport read = Walk(forecast, placeholder);
    const std::vector<std::u16string> expectRead = {
        forecast[0], u"24KBGN", venueLine, title, hit, u"23KBGN", venueLine, title, kCheckNotFinishedLine, u"",
        u"12KBGN", venueLine, title, hit};
    ASSERT_EQ(read.Lines.size(), expectRead.size() + 6);
    for (size_t i = 0; i < expectRead.size(); ++i) EXPECT_EQ(read.Lines[i], expectRead[i]) << i;
    EXPECT_EQ(read.Totals.Races, 2);

    // A block with races whose venue the results file lacks still ends the check.
    std::vector<std::u16string> missing = {forecast[0]};
    for (auto part : {block(24, {r1}), block(23, {r1})}) missing.insert(missing.end(), part.begin(), part.end());
    ResultsFile f = ResultsFileFromBytes(ForecastBytes(missing)), rs = ResultsFileFromBytes(lacking.Bytes());
    CheckReport partial;
    EXPECT_THROW(CheckForecast(f, rs, partial), AppError);
    EXPECT_EQ(partial.Lines.back(), u"23KBGN");
}

TEST(ForecastCheck, LinesThatAreNoRacesEndTheCheckAsAFormatFault) {
    // A damaged forecast file (line breaks where the races stand, or more race lines than a venue
    // block holds) ends the check at once: no report line, no checked race for each of its lines.
    const std::u16string r1 = RaceLine(1, u"連単", {u"1⇔2"});
    ResultsFixture results;
    results.Venue(24).Race(RaceFixture{}).End(24).Line(u"FINALK");
    std::vector<std::u16string> breaks = ForecastOf({r1}, 24);
    breaks.insert(breaks.begin() + 4, 5000, u"");
    std::vector<std::u16string> tooMany = ForecastOf(std::vector<std::u16string>(kMaxRaces, r1), 24);
    // An empty block is passed over only for a venue's begin line the results file lacks.
    std::vector<std::u16string> noVenue = ForecastOf({r1}, 24);
    noVenue.insert(noVenue.begin() + 1, {u"xxKBGN", noVenue[2], noVenue[3], u"xxKEND"});
    for (const auto& forecast : {breaks, tooMany, noVenue}) {
        ResultsFile f = ResultsFileFromBytes(ForecastBytes(forecast)), rs = ResultsFileFromBytes(results.Bytes());
        CheckReport partial;
        EXPECT_EQ(ErrorOf([&] { CheckForecast(f, rs, partial); }), kReadPastEnd);
        EXPECT_LT(partial.Lines.size(), static_cast<size_t>(kMaxRaces) + 5);
        EXPECT_LT(partial.Races.size(), static_cast<size_t>(kMaxRaces));
    }
}

TEST(ForecastCheck, UnfinishedAndCancelledVenuesAndTheOrderOfVenues) {
    ResultsFixture fx;
    fx.Venue(24, /*finished=*/false).Race(RaceFixture{}).End(24).CancelledVenue(20).Venue(12).Race(RaceFixture{});
    fx.End(12).Line(u"FINALK");
    const std::u16string r1 = RaceLine(1, u"連単", {u"1⇔2", u"3⇔1"});
    const std::u16string r2 = RaceLine(2, u"連単", {u"4⇔2"}, u"");
    std::vector<std::u16string> forecast = ForecastOf({r1, r2});
    for (int venue : {20, 12}) {
        auto more = venue == 20 ? ForecastOf({r1, r2}, venue) : ForecastOf({r1}, venue);
        forecast.insert(forecast.end(), more.begin() + 1, more.end());
    }
    const CheckReport report = Walk(forecast, fx);
    const std::vector<std::u16string> expected = {
        forecast[0], u"24KBGN", forecast[2], forecast[3], kCheckNotFinishedLine, u"",
        u"20KBGN", forecast[2], forecast[3], r1 + u"    レース中止", r2 + u"       " + u"    レース中止",
        u"12KBGN", forecast[2], forecast[3], r1 + u"  ○1-2    260   1番人気",
        u"******************  最終成績  ******************",
    };
    ASSERT_EQ(report.Lines.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(report.Lines[i], expected[i]) << i;
    EXPECT_EQ(report.Totals.Races, 1);

    // Venues in the opposite order of the results file: the second is never found going forward.
    std::vector<std::u16string> reversed = ForecastOf({r1}, 12);
    const auto then = ForecastOf({r1}, 24);
    reversed.insert(reversed.end(), then.begin() + 1, then.end());
    ResultsFixture down;
    down.Venue(24).Race(RaceFixture{}).End(24).Venue(12).Race(RaceFixture{}).End(12).Line(u"FINALK");
    ResultsFile f = ResultsFileFromBytes(ForecastBytes(reversed)), rs = ResultsFileFromBytes(down.Bytes());
    CheckReport partial;
    try {
        CheckForecast(f, rs, partial);
        ADD_FAILURE() << "the venue order was not refused";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), kReadPastEnd);
    }
    EXPECT_EQ(partial.Lines.back(), u"24KBGN");  // the report keeps what was checked
}

TEST(ForecastCheck, SummaryWithNothingToDivideBy) {
    const auto lines = CheckSummaryLines({});
    EXPECT_EQ(lines[2], u" 0戦　 0勝　勝率 0％");
    EXPECT_EQ(lines[3], u"投資額　0円");
    EXPECT_EQ(lines[4], u"回収額　0円　勝舟券平均 0円");
    EXPECT_EQ(lines[5], u"回収率　約 0％");
    EXPECT_EQ(CheckSummaryLines({3, 0, 0, -4})[5], u"回収率　約 0％");
}

TEST(ForecastCheck, CommandRefusesMissingAndForeignNames) {
    CommandCase c;
    const std::u16string lower = c.Forecast(ForecastOf({}), "ap240401.txt");
    EXPECT_EQ(c.Run(u"", false).Ended, CheckOutcome::End::Refused);
    EXPECT_EQ(c.Run(lower, false).Ended, CheckOutcome::End::Refused);
    ASSERT_EQ(c.platform.messages.size(), 2u);
    EXPECT_EQ(c.platform.messages[0].text, kCheckChooseFileFirst);
    EXPECT_EQ(c.platform.messages[1].text, kCheckNotForecastFile);
    EXPECT_EQ(c.platform.messages[1].icon, MsgIcon::Error);
    EXPECT_TRUE(c.platform.choosers.empty());
}

TEST(ForecastCheck, CommandWritesTheReportAndAsksToShowIt) {
    CommandCase c;
    ResultsFixture fx;
    fx.Venue(24).Race(RaceFixture{}).End(24).Line(u"FINALK");
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", fx.Bytes()));
    const std::u16string path = c.Forecast(ForecastOf({RaceLine(1, u"連単", {u"2⇔1"})}));
    c.platform.answers.push_back(MsgAnswer::Yes);
    const CheckOutcome o = c.Run(path);
    EXPECT_EQ(o.Ended, CheckOutcome::End::Written);
    EXPECT_TRUE(o.ShowReport);
    // The report name comes from the extraction name (~240401.tmp gives AR240401.txt).
    ASSERT_EQ(c.platform.choosers.size(), 1u);
    EXPECT_TRUE(c.platform.choosers[0].save);
    EXPECT_EQ(c.platform.choosers[0].proposedName, u"AR240401.txt");
    EXPECT_EQ(c.platform.choosers[0].filters[0].pattern, u"*.txt");
    ASSERT_EQ(c.platform.messages.size(), 1u);
    EXPECT_EQ(c.platform.messages[0].text, u"ファイル出力完了。\r出力したファイルを表示しますか？");
    EXPECT_EQ(c.platform.messages[0].icon, MsgIcon::Question);
    const auto lines = FileLines(c.data / "AR240401.txt");
    ASSERT_EQ(lines.size(), 5u + 6);
    EXPECT_EQ(lines[4], RaceLine(1, u"連単", {u"2⇔1"}) + u"  ○1-2    260   1番人気");
    EXPECT_EQ(ReadBytes(c.data / "AR240401.txt").substr(0, 2), "**");
}

TEST(ForecastCheck, CancellingTheReportNameAfterAnExtractionLeavesNothing) {
    CommandCase c;
    ResultsFixture fx;
    fx.Venue(24).Race(RaceFixture{}).End(24);
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", fx.Bytes()));
    const std::u16string path = c.Forecast(ForecastOf({RaceLine(1, u"連単", {u"2⇔1"})}));
    const CheckOutcome o = c.Run(path, /*chooseReport=*/false);
    EXPECT_EQ(o.Ended, CheckOutcome::End::Cancelled);
    EXPECT_EQ(c.store.ArchiveSupport, 1);
    EXPECT_TRUE(c.platform.messages.empty());
    EXPECT_FALSE(fs::exists(c.data / "AR240401.txt"));
}

TEST(ForecastCheck, BadResultsFilesGiveTheirMessages) {
    const std::u16string format = kResultsFormatError;
    ResultsFixture good;
    good.Venue(24).Race(RaceFixture{}).End(24).Line(u"FINALK");
    ResultsFixture truncated = good;
    truncated.lines().resize(40);
    ResultsFixture otherVenue;
    otherVenue.Venue(12).Race(RaceFixture{}).End(12);
    std::string garbage = "\x81\xff\xfe garbage\r\n24KBGN\r\n";
    for (int i = 0; i < 60; ++i) garbage += std::string("@\xff\x81 junk \0 12", 13) + "\r\n";

    struct Case {
        std::string name;
        std::string plain, archive;
        std::u16string message;
    } cases[] = {
        {"truncated", truncated.Bytes(), "", format},
        {"venue missing", otherVenue.Bytes(), "", format},
        {"garbage lines", garbage, "", format},
        {"empty", "", "", format},
        {"missing", "", "", ResultsNotFoundMessage(u"K240401.TXT")},
        {"truncated archive", "", ReadBytes(TestData("truncated.lzh")), ResultsNotFoundMessage(u"~240401.tmp")},
    };
    for (const Case& k : cases) {
        CommandCase c;
        if (k.name != "missing" && k.archive.empty()) WriteBytes(c.data / "K240401.TXT", k.plain);
        if (!k.archive.empty()) WriteBytes(c.data / "k240401.lzh", k.archive);
        const std::u16string path = c.Forecast(ForecastOf({RaceLine(1, u"連単", {u"2⇔1"})}));
        const CheckOutcome o = c.Run(path);
        EXPECT_EQ(o.Ended, CheckOutcome::End::Failed) << k.name;
        ASSERT_FALSE(c.platform.messages.empty()) << k.name;
        EXPECT_EQ(c.platform.messages.back().text, k.message) << k.name;
        EXPECT_EQ(c.platform.messages.back().icon, MsgIcon::Error) << k.name;
        if (!k.archive.empty()) EXPECT_EQ(c.platform.messages.front().text, kResultsExtractionFailed);
    }
    {  // A forecast file that ends inside a venue.
        CommandCase c;
        WriteBytes(c.data / "K240401.TXT", good.Bytes());
        auto lines = ForecastOf({RaceLine(1, u"連単", {u"2⇔1"})});
        lines.pop_back();
        c.Run(c.Forecast(lines));
        EXPECT_EQ(c.platform.messages.back().text, format);
        // What was checked before stays in the report.
        EXPECT_EQ(FileLines(c.data / "AR240401.txt").size(), 5u);
    }
}

TEST(ForecastCheck, GoldenReportOfAGeneratedDay) {
    GeneratedDay day;
    // The own-format forecasts of every venue of the entry file, as the all-venue run writes
    // them: the venue without published data has an empty block, its results a placeholder.
    ByteSink sink;
    WriteOwnHeader(day.store.AppVersion, sink);
    for (int venue = 24; venue >= 1; --venue) {
        const int slot = day.store.Day.SlotOfVenue(venue);
        if (slot == 0) continue;
        day.store.WK_RCnt = slot;
        day.store.Jyo = VenueName(venue);
        WriteOwnVenueBlock(aptest::SourceOf(day.store), sink, venue);
    }
    WriteBytes(day.dir / "AP240401.TXT", sink.bytes);
    day.store.DataFolder = day.dir.text() + u"/";
    day.store.ArchiveSupport = 0;  // read the plain results file
    day.platform.files.push_back(day.dir.text() + u"/AR240401.TXT");
    day.platform.answers.push_back(MsgAnswer::No);
    const CheckOutcome o = RunForecastCheck(day.store, day.platform, nullptr, day.dir.text() + u"/AP240401.TXT");
    ASSERT_EQ(o.Ended, CheckOutcome::End::Written);
    EXPECT_FALSE(o.ShowReport);
    ExpectGolden("check_AR240401.TXT", ReadBytes(day.dir / "AR240401.TXT"));

    // The same from the archive gives the same report.
    day.store.ArchiveSupport = 1;
    fs::remove(day.dir / "K240401.TXT");
    day.platform.files.push_back(day.dir.text() + u"/AR2.TXT");
    RunForecastCheck(day.store, day.platform, nullptr, day.dir.text() + u"/AP240401.TXT");
    EXPECT_EQ(ReadBytes(day.dir / "AR2.TXT"), ReadBytes(day.dir / "AR240401.TXT"));
    EXPECT_FALSE(HasTempFiles(day.dir.path()));
}
