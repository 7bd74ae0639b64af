/*
 * Fills the race-result window from a day's results file, or from its LZH archive. Each WindowCase
 * makes two scratch folders, a store with venue 24 in slot 1 and race 1 current, and a
 * ScriptedPlatform that records messages. Run writes K240401.TXT from a ResultsFixture, then calls
 * ReadRaceResult, then checks that nothing temporary is left in the app folder. The tests go from
 * the start picture's layout through win, place and pair payouts, dead heats, the technique, void
 * races and cancelled meetings to a missing file, damaged files whose failure text joins an error
 * number and message, and reading from an archive.
 */
#include "results/race_result.h"
#include "raceday/result_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/text.h"
#include "results/results_file.h"
#include "results/results_location.h"
#include "raceday/race_day_store.h"
#include "results_fixture.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// The day B240401.TXT with venue 24 (大村) in slot 1; race 1 current.
struct WindowCase {
    TempDir data, app;
    RaceDayStore store;
    ScriptedPlatform platform;

    WindowCase() {
        store.AppFolder = app.text();
        // The data folder is given with a trailing slash.
        store.DataFolder = data.text() + u"/";
        store.ArchiveSupport = 1;
        store.Day.EntryFileName = u"B240401.TXT";
        // Slot 1's venue header starts with code 24, the venue the fixtures write.
        store.Day.VenueHeadLine(1) = u"24KBGN";
        store.WK_RCnt = 1;
        store.WK_Race = 1;
        store.Jyo = u"大村";
    }
    // The results file takes the entry file's name with K in place of B.
    void Write(const ResultsFixture& fx) { WriteBytes(data / "K240401.TXT", fx.Bytes()); }
    RaceResult Run(const RaceFixture& race) {
        ResultsFixture fx;
        fx.Venue(24).Race(race).End(24);
        Write(fx);
        return Run();
    }
    // Every read is followed by two checks: ArchiveSupport has not become 2, and the app folder
    // holds no temporary files.
    RaceResult Run() {
        RaceResult r = ReadRaceResult(store, platform, nullptr);
        EXPECT_NE(store.ArchiveSupport, 2);
        EXPECT_FALSE(HasTempFiles(app.path()));
        return r;
    }
};

// Only the payout lines change. Every other part of the race keeps RaceFixture's defaults.
RaceFixture WithPayouts(std::vector<std::u16string> payouts) {
    RaceFixture r;
    r.payouts = std::move(payouts);
    return r;
}

// A hidden window leaves all six finishing rows, start-picture boats and timing labels hidden, and
// every boat's refund flag unset, as well as the technique and the win and exacta pictures.
void ExpectNothingShown(const RaceResult& r) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(r.Rows[i].Visible) << i;
        EXPECT_FALSE(r.Fune2[i].Visible) << i;
        EXPECT_FALSE(r.Comment[i].Visible) << i;
        EXPECT_FALSE(r.Henkan[i]) << i;
    }
    EXPECT_FALSE(r.R_MsgVisible);
    EXPECT_FALSE(r.T_Win1.Visible);
    EXPECT_FALSE(r.Win5.Visible);
}

}  // namespace

TEST(RaceResult, StartPicturePlacesEveryBoatByCourseAndTiming) {
    WindowCase c;
    RaceFixture race;
    // Arguments are finish, boat, course, start timing, race time. Boat 2 flies (F), boat 5 is
    // late (L), and boat 3 is absent (K), so these three are the refunded boats.
    race.finish = {
        FinishText(u"01", u'4', u'2', u" 0.15", u"1.49.8"),
        FinishText(u"02", u'1', u'1', u" 0.00", u"1.51.2"),
        FinishText(u"03", u'6', u'5', u" 0.21", u"1.52.0", /*shift=*/true),
        FinishText(u"F ", u'2', u'3', u"F0.02", u" .  . "),
        FinishText(u"L ", u'5', u'6', u"L1.05", u" .  . "),
        FinishText(u"K ", u'3', u' ', u"     ", u"      "),
    };
    RaceResult r = c.Run(race);
    ASSERT_FALSE(r.Failure) << ToUtf8(*r.Failure);

    EXPECT_EQ(r.Jyo, u" 大村");
    EXPECT_EQ(r.Race, u"　1Ｒ");

    // Boat 4, course 2, 0.15 late: 2160 - 2160 x 0.15, row of course 2.
    EXPECT_TRUE(r.Fune2[3].Visible);
    // Fune2 is indexed by boat and Comment by course. Boat 4, 0.15 late, sits at 2160 - 324 =
    // 1836, and its row is 120 + 720 = 840.
    EXPECT_DOUBLE_EQ(r.Fune2[3].Left, 2160 - 2160 * 0.15);
    EXPECT_DOUBLE_EQ(r.Fune2[3].Top, 120 + 360 * 2);
    EXPECT_EQ(r.Comment[1].Caption, u"  0.15");
    EXPECT_FALSE(r.Comment[1].Red);
    // On time: left edge at 2160, 105 twips of the boat past the start line.
    EXPECT_DOUBLE_EQ(r.Fune2[0].Left, 2160);
    // An on-time boat is drawn from the value of 2160 plus the boat's width.
    EXPECT_DOUBLE_EQ(r.Fune2[0].Left + kStartBoatWidth - kStartLineLeft, 105);
    // Flying by 0.02: ahead of the on-time place, red timing.
    EXPECT_DOUBLE_EQ(r.Fune2[1].Left, 2160 + 2160 * 0.02);
    // Boat 2 leads by 0.02, so it is at 2160 + 43.2 = 2203.2, on course 3's row at 1200.
    EXPECT_DOUBLE_EQ(r.Fune2[1].Top, 120 + 360 * 3);
    EXPECT_EQ(r.Comment[2].Caption, u" F0.02");
    EXPECT_TRUE(r.Comment[2].Red);
    // Late: fixed at 200, red.
    EXPECT_DOUBLE_EQ(r.Fune2[4].Left, 200);
    // Boat 5 in course 6: 120 + 2160 = 2280.
    EXPECT_DOUBLE_EQ(r.Fune2[4].Top, 120 + 360 * 6);
    EXPECT_EQ(r.Comment[5].Caption, u" L1.05");
    EXPECT_TRUE(r.Comment[5].Red);
    // Shifted line: course 5 and its timing read one column to the right.
    EXPECT_DOUBLE_EQ(r.Fune2[5].Top, 120 + 360 * 5);
    // Boat 6's shifted line is still read as course 5 (row 1920) and timing 0.21, which gives 2160
    // - 453.6 = 1706.4.
    EXPECT_DOUBLE_EQ(r.Fune2[5].Left, 2160 - 2160 * 0.21);
    EXPECT_EQ(r.Rows[2].RaceTime, u"1.52.0");
    // The absent boat did not start: hidden, and course 4 gets no timing label.
    EXPECT_FALSE(r.Fune2[2].Visible);
    EXPECT_FALSE(r.Comment[3].Visible);

    // The technique stands on the winner's course row.
    EXPECT_TRUE(r.R_MsgVisible);
    // The winner, boat 4, started from course 2, so the technique goes on row 840.
    EXPECT_DOUBLE_EQ(r.R_MsgTop, 120 + 360 * 2);

    // Rows in finishing order; race times for the first three only.
    EXPECT_EQ(r.Rows[0].Goal, u"01");
    EXPECT_EQ(r.Rows[0].Chaku.Boat, 4);
    EXPECT_EQ(r.Rows[0].Name, u" 前　田　　健太");
    EXPECT_EQ(r.Rows[0].RaceTime, u"1.49.8");
    EXPECT_EQ(r.Rows[3].Goal, u"F ");
    EXPECT_EQ(r.Rows[3].RaceTime, u"");
    // Rows without a race time are still shown, down to the sixth.
    EXPECT_TRUE(r.Rows[5].Visible);

    // Refunds by boat: flying 2, late 5, absent 3.
    EXPECT_EQ(r.Henkan, (std::array<bool, 6>{false, true, true, false, true, false}));
}

TEST(RaceResult, WinAndPlacePayoutsWithSpecialPayoutsAndThreePlaceBoats) {
    std::u16string special;
    // Put writes text starting at the given column, and builds the win line with a special payout
    // of 70 yen.
    Put(special, 9, u"単勝");
    Put(special, 17, u"特払い   70");
    std::u16string threePlaces = PlaceText(u'1', 130, u'2', 300);
    // A third place boat (4) paying 1250 yen is added to the standard two-boat place line.
    Put(threePlaces, 46, u"4");
    Put(threePlaces, 55, u" 1250");
    std::u16string placeSpecial;
    Put(placeSpecial, 9, u"複勝");
    Put(placeSpecial, 14, u"   特払い   70");

    struct Case {
        std::vector<std::u16string> payouts;
        std::u16string tan1, tan2;
        std::array<std::u16string, 3> fuku;
        int winBoats, placeBoats;
    } cases[] = {
        {{special, threePlaces, PairText(u"連単", u"1-2", 260, 1)}, u"特払い 70円", u"", {u"130円", u"300円", u"1,250円"}, 0, 3},
        {{WinText(u'1', 1150), placeSpecial, PairText(u"連単", u"1-2", 260, 1)}, u"1,150円", u"", {u"特払い 70円", u"", u""}, 1, 0},
    };
    for (const Case& k : cases) {
        WindowCase c;
        RaceResult r = c.Run(WithPayouts(k.payouts));
        ASSERT_FALSE(r.Failure);
        EXPECT_EQ(r.R_Tan1, k.tan1);
        EXPECT_EQ(r.R_Tan2, k.tan2);
        EXPECT_EQ(r.R_Fuku, k.fuku);
        EXPECT_EQ(r.T_Win1.Visible, k.winBoats > 0);
        EXPECT_EQ(r.F_Win[0].Visible, k.placeBoats > 0);
        EXPECT_EQ(r.F_Win[2].Visible, k.placeBoats == 3);
        if (k.placeBoats == 3) EXPECT_EQ(r.F_Win[2].Boat, 4);
    }
}

TEST(RaceResult, DeadHeatsFillTheSecondRows) {
    WindowCase c;
    std::u16string win = WinText(u'6', 1050);
    // A second winning boat (2, paying 230 yen) is added to the win line, which makes it a dead
    // heat for first.
    Put(win, 30, u"2");
    Put(win, 39, u"  230");
    // A line with an empty kind continues the kind of the line before it, so 2-6 is a second
    // exacta and 1-6 is a second quinella.
    RaceResult r = c.Run(WithPayouts({win, PlaceText(u'6', 460, u'2', 120), PairText(u"連単", u"6-2", 2950, 13),
                                      PairText(u"", u"2-6", 2120, 9), PairText(u"連複", u"2-6", 1230, 6),
                                      PairText(u"", u"1-6", 4410, 15)}));
    ASSERT_FALSE(r.Failure);
    EXPECT_EQ(r.T_Win2.Boat, 2);
    EXPECT_EQ(r.R_Tan2, u"230円");
    EXPECT_EQ(r.R_Rtan1, u"2,950円");
    EXPECT_EQ(r.R_Rtninki1, u"13番人気");
    EXPECT_EQ(r.Win5.Boat, 6);
    EXPECT_EQ(r.Win6.Boat, 2);
    EXPECT_EQ(r.R_Rtan2, u"2,120円");
    EXPECT_EQ(r.R_Rtninki2, u"9番人気");
    EXPECT_EQ(r.Win7.Boat, 2);
    EXPECT_EQ(r.Win8.Boat, 6);
    EXPECT_TRUE(r.Ya2 && r.Ya3);
    EXPECT_EQ(r.R_Rfuku1, u"1,230円");
    EXPECT_EQ(r.R_Rfuku2, u"4,410円");
    EXPECT_EQ(r.Win3.Boat, 1);
    EXPECT_TRUE(r.Ya && r.Ya1);
}

TEST(RaceResult, TechniqueFromTheExactaLineWhenTheHeaderHasNone) {
    WindowCase c;
    RaceFixture race = WithPayouts({WinText(u'1', 150), PlaceText(u'1', 130, u'2', 300)});
    // A first line of only column captions leaves the header with no technique, so the technique
    // is read from column 50 of the exacta line.
    race.firstLine = u"  着 艇 登番";
    std::u16string exacta = PairText(u"連単", u"1-2", 260, 1);
    Put(exacta, 50, u"まくり差し");
    race.payouts.push_back(exacta);
    RaceResult r = c.Run(race);
    EXPECT_EQ(r.Kimarite, u"まくり差し");

    WindowCase d;
    // The default fixture's race gives 逃げ.
    EXPECT_EQ(d.Run(RaceFixture{}).Kimarite, u"逃げ");
}

TEST(RaceResult, VoidsAndCancelledMeeting) {
    {  // Void race: every boat refunded, no payouts, rows and start picture still filled.
        WindowCase c;
        RaceResult r = c.Run(WithPayouts({u"        レース不成立"}));
        ASSERT_FALSE(r.Failure);
        EXPECT_EQ(r.R_Tan1, u"レース不成立 ");
        EXPECT_EQ(r.Henkan, (std::array<bool, 6>{true, true, true, true, true, true}));
        EXPECT_FALSE(r.T_Win1.Visible);
        EXPECT_EQ(r.R_Rtan1, u"");
        EXPECT_TRUE(r.Rows[5].Visible);
        EXPECT_TRUE(r.Fune2[5].Visible);
    }
    {  // Exacta and quinella void.
        WindowCase c;
        std::u16string place;
        // Putting 不成立 in the place line's amount column makes the place pool void.
        Put(place, 9, u"複勝   不成立");
        RaceResult r = c.Run(WithPayouts({WinText(u'1', 190), place, u"        連単・連複        不成立"}));
        ASSERT_FALSE(r.Failure);
        EXPECT_EQ(r.R_Fuku[0], u"不成立");
        EXPECT_EQ(r.R_Rtan1, u"不成立");
        EXPECT_EQ(r.R_Rfuku1, u"不成立");
        // With the exacta and quinella void, every boat is refunded, yet the win payout is still
        // shown.
        EXPECT_EQ(r.Henkan, (std::array<bool, 6>{true, true, true, true, true, true}));
        EXPECT_EQ(r.R_Tan1, u"190円");
    }
    {  // Cancelled meeting: only the status.
        WindowCase c;
        ResultsFixture fx;
        // A cancelled venue carries only a status, and every picture and row stays hidden.
        fx.CancelledVenue(24);
        c.Write(fx);
        RaceResult r = c.Run();
        ASSERT_FALSE(r.Failure);
        EXPECT_EQ(r.R_Tan1, u"レース中止");
        ExpectNothingShown(r);
    }
}

TEST(RaceResult, NoResultsFileLeavesEveryPlaceholderHidden) {
    WindowCase c;
    RaceResult r = c.Run();
    // A missing results file is not a failure and posts no message. Only the venue name is filled.
    EXPECT_TRUE(r.ResultsMissing);
    EXPECT_FALSE(r.Failure);
    EXPECT_EQ(r.Jyo, u" 大村");
    ExpectNothingShown(r);
    EXPECT_TRUE(c.platform.messages.empty());
}

TEST(RaceResult, BadFilesGiveTheWindowsFailureMessageAndKeepWhatWasRead) {
    // Each failure text is this head, then the error number, then a carriage return, then the
    // message.
    const std::u16string head = u"予想外のエラーです。このメッセージの内容を作者にメールしてください。\rForm7ﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
    {  // The venue is not in the file.
        WindowCase c;
        ResultsFixture fx;
        // Only venue 12 is written, so searching for venue 24 runs off the end of the file (62).
        fx.Venue(12).Race(RaceFixture{}).End(12);
        c.Write(fx);
        RaceResult r = c.Run();
        ASSERT_TRUE(r.Failure);
        EXPECT_EQ(*r.Failure, head + u" 62\rファイルの最後を越えて読み込もうとしました。");
        EXPECT_EQ(r.Jyo, u" 大村");
    }
    {  // Cut short inside the finishing lines.
        WindowCase c;
        ResultsFixture fx;
        fx.Venue(24).Race(RaceFixture{});
        // The last ten lines are dropped, so the file ends inside the finishing lines, and the
        // rows read before that are not shown.
        fx.lines().resize(fx.lines().size() - 10);
        c.Write(fx);
        RaceResult r = c.Run();
        ASSERT_TRUE(r.Failure);
        EXPECT_NE(r.Failure->find(u" 62\r"), std::u16string::npos);
        ExpectNothingShown(r);
    }
    {  // A boat that names no picture.
        WindowCase c;
        RaceFixture race;
        // Boat 9 has no picture, so setting it up fails with error 9.
        race.finish[0] = FinishText(u"01", u'9', u'1');
        RaceResult r = c.Run(race);
        ASSERT_TRUE(r.Failure);
        EXPECT_EQ(*r.Failure, head + u" 9\rインデックスが有効範囲にありません。");
        EXPECT_EQ(r.R_Rtan1, u"260円");  // the payouts were read before the rows
    }
    {  // Archive only, damaged: the extraction message, then the file is missing.
        WindowCase c;
        // A damaged archive with no text file beside it posts one extraction message and then
        // fails with error 53.
        WriteBytes(c.data / "k240401.lzh", ReadBytes(TestData("truncated.lzh")));
        RaceResult r = c.Run();
        ASSERT_TRUE(r.Failure);
        EXPECT_NE(r.Failure->find(u" 53\r"), std::u16string::npos);
        ASSERT_EQ(c.platform.messages.size(), 1u);
        EXPECT_EQ(c.platform.messages[0].text, kResultsExtractionFailed);
    }
}

TEST(RaceResult, ReadsTheArchiveAndCleansUp) {
    WindowCase c;
    ResultsFixture fx;
    RaceFixture second;
    second.race = 2;
    // Race 2 pays differently from race 1, so the values checked below prove that the current
    // race, not the first, was read.
    second.payouts = {WinText(u'3', 480), PlaceText(u'3', 200, u'1', 110), PairText(u"連単", u"3-1", 1520, 7)};
    fx.Venue(24).Race(RaceFixture{}).Race(second).End(24);
    // Only the archive is written. Run's checks then confirm that extracting it left nothing
    // behind in the app folder.
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", fx.Bytes()));
    c.store.WK_Race = 2;
    RaceResult r = c.Run();
    ASSERT_FALSE(r.Failure);
    EXPECT_EQ(r.Race, u"　2Ｒ");
    EXPECT_EQ(r.R_Tan1, u"480円");
    EXPECT_EQ(r.R_Rtan1, u"1,520円");
    EXPECT_EQ(r.R_Rtninki1, u"7番人気");
}
