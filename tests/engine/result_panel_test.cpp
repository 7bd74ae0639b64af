/*
 * Tests Result_Print, which reads the day's results file for the current venue slot and race and
 * returns a ResultPanel derived from the panel passed in. It covers boats, arrows, payout and
 * popularity captions, the hit state, refunds and the summary. PanelCase prepares a store with
 * entry file B240401.TXT and venue 24 in slot 1, and the results are written as K240401.TXT or as
 * an lzh archive. Problems come back in the panel's Failure with a message instead of an
 * exception, and extraction messages go through ScriptedPlatform.
 */
#include "results/result_panel.h"
#include "raceday/result_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.h"
#include "core/text.h"
#include "results/results_file.h"
#include "raceday/race_day_store.h"
#include "results_fixture.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

// A picks text with the picks at their places (" 1⇔6   2⇔3   1→6  ...").
std::u16string Picks(std::initializer_list<std::u16string_view> picks) {
    // Pick k goes at offset 2 + 6k, so the picks sit at 2, 8, 14 and so on, and the trailing note
    // goes at 32, after five pick places.
    std::u16string text;
    int k = 0;
    for (auto p : picks) Put(text, 2 + 6 * k++, p);
    Put(text, 2 + 6 * 5, u" 軸堅い");
    return text;
}

// The day B240401.TXT with venue 24 in slot 1, race 1 current.
struct PanelCase {
    TempDir data, app;
    RaceDayStore store;
    ScriptedPlatform platform;

    // DataFolder ends in a slash, so file names join onto it directly. ArchiveSupport 1 lets
    // archives be read, and WK_RCnt and WK_Race pick slot 1 and race 1.
    PanelCase() {
        store.AppFolder = app.text();
        store.DataFolder = data.text() + u"/";
        store.ArchiveSupport = 1;
        store.Day.EntryFileName = u"B240401.TXT";
        store.Day.VenueHeadLine(1) = u"24KBGN";
        store.WK_RCnt = 1;
        store.WK_Race = 1;
    }
    // Writes the results under K240401.TXT, the name the not-found message shows for entry file
    // B240401.TXT.
    void Write(const ResultsFixture& fx) { WriteBytes(data / "K240401.TXT", fx.Bytes()); }
    void WriteRace(const RaceFixture& race) {
        ResultsFixture fx;
        fx.Venue(24).Race(race).End(24);
        Write(fx);
    }
    // Every call must leave ArchiveSupport at a value other than 2 and no temporary files in the
    // app folder, on success and on failure alike.
    ResultPanel Run(std::u16string_view picks = u"", std::u16string_view toriatukai = u"連勝式同時発売",
                    ResultPanel before = {}) {
        ResultPanel p = Result_Print(store, platform, nullptr, {store.WK_RCnt, store.WK_Race}, picks, toriatukai, before);
        EXPECT_NE(store.ArchiveSupport, 2);
        EXPECT_FALSE(HasTempFiles(app.path()));
        return p;
    }
};

// The win and place lines always come first, so each test adds only the pair lines it cares about.
RaceFixture RaceWithPairs(std::vector<std::u16string> pairs) {
    RaceFixture r;
    r.payouts = {WinText(u'1', 150), PlaceText(u'1', 130, u'6', 300)};
    r.payouts.insert(r.payouts.end(), pairs.begin(), pairs.end());
    return r;
}

}  // namespace

TEST(ResultPanel, NoResultsFileHidesThePanelAndLeavesTheSummary) {
    PanelCase c;
    // Only the entry file exists. The panel is hidden with no failure and no message, and every
    // other field of the earlier panel passes through unchanged.
    WriteBytes(c.data / "B240401.TXT", "entry\r\n");
    ResultPanel before;
    before.Summary = {u"", u"1→2", u"", u"360円", u"1番人気", u"5"};
    before.Picture3Visible = before.Command1Visible = true;
    before.R_Henkan[2] = {3, true};
    ResultPanel p = c.Run(Picks({u"1⇔2"}), u"", before);
    EXPECT_FALSE(p.Picture3Visible);
    EXPECT_FALSE(p.Command1Visible);
    EXPECT_TRUE(p.R_Henkan[2].Visible);  // nothing else changes
    EXPECT_FALSE(p.Failure);
    EXPECT_EQ(p.Summary[1], u"1→2");
    EXPECT_EQ(p.Summary[3], u"360円");
    EXPECT_EQ(p.Summary[5], u"5");
    EXPECT_TRUE(c.platform.messages.empty());
}

TEST(ResultPanel, ShowsAHitRaceWithPayoutsAndPopularity) {
    PanelCase c;
    RaceFixture race = RaceWithPairs({PairText(u"連単", u"1-6", 12340, 15), PairText(u"連複", u"1-6", 2360, 8)});
    race.finish[1] = FinishText(u"02", u'6', u'6');
    race.finish[5] = FinishText(u"06", u'2', u'2');
    c.WriteRace(race);
    ResultPanel before;
    before.Ya[0] = true;
    // Pick 1⇔6 matches the quinella 1-6 under 連勝式同時発売, so the state is a hit. Haitou1 takes the
    // quinella payout and Haitou2 the exacta payout, both with thousands separators.
    ResultPanel p = c.Run(Picks({u"1⇔6", u"2⇔3"}), u"連勝式同時発売", before);

    ASSERT_FALSE(p.Failure);
    EXPECT_EQ(p.HitState, 1);
    EXPECT_TRUE(p.ShowTekityu);
    EXPECT_TRUE(p.HitColours);
    EXPECT_TRUE(p.Picture3Visible);
    EXPECT_TRUE(p.Command1Visible);
    EXPECT_EQ(p.Result1.Boat, 1);
    EXPECT_EQ(p.Result2.Boat, 6);
    EXPECT_EQ(p.Result3.Boat, 1);
    EXPECT_EQ(p.Result4.Boat, 6);
    EXPECT_TRUE(p.Result1.Visible && p.Result2.Visible && p.Result3.Visible && p.Result4.Visible);
    // Winner 1 is the lower boat: the arrow to the right, on cyan in the hit state.
    EXPECT_EQ(p.Ya, (std::array<bool, 6>{false, false, false, true, false, true}));
    EXPECT_EQ(p.Haitou1.Caption, u"配当 2,360円");
    EXPECT_EQ(p.Haitou2.Caption, u"配当 12,340円");
    EXPECT_EQ(p.R_Ninki1.Caption, u"8番人気");
    EXPECT_EQ(p.R_Ninki2.Caption, u"15番人気");
    EXPECT_TRUE(p.Haitou1.Visible && p.Haitou2.Visible && p.R_Ninki1.Visible && p.R_Ninki2.Visible);
    for (const auto& h : p.R_Henkan) EXPECT_FALSE(h.Visible);
    EXPECT_EQ(p.Summary[1], u"1→6");
    EXPECT_EQ(p.Summary[3], u"2,360円");
    EXPECT_EQ(p.Summary[4], u"8番人気");
    EXPECT_EQ(p.Summary[5], u"");
}

// The exacta is 6-1, so boat 6 won. Result3 and Result4 follow the exacta order 6 then 1, the
// summary reads 1←6, and pick 1→6 is no hit.
TEST(ResultPanel, ArrowPointsBackWhenTheHigherBoatWonAndNoHitKeepsWhite) {
    PanelCase c;
    RaceFixture race = RaceWithPairs({PairText(u"連単", u"6-1", 4560, 20), PairText(u"連複", u"1-6", 2360, 8)});
    race.finish[0] = FinishText(u"01", u'6', u'6');
    race.finish[5] = FinishText(u"06", u'2', u'2');
    c.WriteRace(race);
    ResultPanel p = c.Run(Picks({u"2⇔3", u"2⇔4", u"1→6"}), u"連勝単式");
    EXPECT_EQ(p.HitState, 0);
    EXPECT_FALSE(p.ShowTekityu);
    EXPECT_FALSE(p.HitColours);
    EXPECT_EQ(p.Ya, (std::array<bool, 6>{false, false, true, false, false, true}));
    EXPECT_EQ(p.Summary[1], u"1←6");
    EXPECT_EQ(p.Result3.Boat, 6);
    EXPECT_EQ(p.Result4.Boat, 1);
}

TEST(ResultPanel, HitDecision) {
    const std::u16string exacta61 = PairText(u"連単", u"6-1", 4560, 20);
    const std::u16string quinella16 = PairText(u"連複", u"1-6", 2360, 8);
    const std::u16string exacta12 = PairText(u"連単", u"1-2", 300, 1);
    const std::u16string quinella12 = PairText(u"連複", u"1-2", 250, 1);
    // HitState is 0 for no hit, 1 for a hit and 2 for a dead heat without a hit. ShowTekityu and
    // HitColours follow only state 1. The same quinella 1-6 hits under 連勝複式 or with no bet types,
    // but not under 連勝単式.
    struct Case {
        const char* what;
        std::u16string picks;
        std::u16string toriatukai;
        std::vector<std::u16string> pairs;
        int hitState;
    } cases[] = {
        {"exacta pick 1→6 against 6-1", Picks({u"2⇔3", u"2⇔4", u"1→6"}), u"連勝単式", {exacta61, quinella16}, 0},
        {"pick 1 1⇔6 reversed", Picks({u"1⇔6"}), u"連勝単式", {exacta61}, 1},
        {"pick 2 reversed", Picks({u"2⇔3", u"1⇔6"}), u"連勝単式", {exacta61}, 1},
        {"quinella under 連勝単式", Picks({u"2⇔3", u"2⇔4", u"1→6"}), u"連勝単式", {exacta61, quinella16}, 0},
        {"quinella under 連勝複式", Picks({u"2⇔3", u"2⇔4", u"1→6"}), u"連勝複式", {exacta61, quinella16}, 1},
        {"quinella with no bet types", Picks({u"2⇔3", u"2⇔4", u"6→1"}), u"", {quinella16}, 1},
        {"dead heat after a hit", Picks({u"1⇔2"}), u"連勝単式", {exacta12, PairText(u"", u"1-3", 280, 2), quinella12}, 1},
        {"hit on the continuation", Picks({u"2⇔4", u"2⇔5", u"1→3"}), u"連勝単式",
         {exacta12, PairText(u"", u"1-3", 280, 2)}, 1},
        {"dead heat without a hit", Picks({u"4⇔5"}), u"連勝単式", {exacta12, PairText(u"", u"1-3", 280, 2)}, 2},
        {"quinella continuation under 連勝単式", Picks({u"2⇔4", u"2⇔5", u"3→1"}), u"連勝単式",
         {exacta12, quinella12, PairText(u"", u"1-3", 280, 2)}, 2},
        {"no picks at all", u"", u"", {exacta12, quinella12}, 0},
    };
    for (const auto& k : cases) {
        PanelCase c;
        c.WriteRace(RaceWithPairs(k.pairs));
        ResultPanel p = c.Run(k.picks, k.toriatukai);
        ASSERT_FALSE(p.Failure) << k.what;
        EXPECT_EQ(p.HitState, k.hitState) << k.what;
        EXPECT_EQ(p.ShowTekityu, k.hitState == 1) << k.what;
        EXPECT_EQ(p.HitColours, k.hitState == 1) << k.what;
    }
}

TEST(ResultPanel, DeadHeatNoteAndSummaryOfTheLastLine) {
    PanelCase c;
    // Lines with an empty bet label continue the pair above as a dead heat. The first quinella
    // line gives Haitou1 plus the 同着 note, while the summary takes the last line's payout and
    // popularity with the combination of the first.
    c.WriteRace(RaceWithPairs({PairText(u"連単", u"1-2", 300, 1), PairText(u"", u"1-3", 280, 2),
                               PairText(u"連複", u"1-2", 250, 1), PairText(u"", u"1-3", 1240, 4)}));
    ResultPanel p = c.Run(Picks({u"1⇔2"}), u"連勝単式");
    EXPECT_EQ(p.HitState, 1);
    EXPECT_TRUE(p.DeadHeat);
    EXPECT_EQ(p.Haitou1.Caption, u"配当 250円　　同着");
    EXPECT_EQ(p.Haitou2.Caption, u"配当 300円");
    EXPECT_EQ(p.Summary[1], u"1→2");  // continuation lines give no combination
    EXPECT_EQ(p.Summary[3], u"1,240円");
    EXPECT_EQ(p.Summary[4], u"4番人気");
}

TEST(ResultPanel, Statuses) {
    struct Case {
        const char* what;
        std::function<void(ResultsFixture&)> build;
        std::u16string status;
        bool allRefunded;
    } cases[] = {
        {"not finished", [](ResultsFixture& f) { f.Venue(24, false).Race(RaceWithPairs({})).End(24); },
         u"全レース終了未済", false},
        {"cancelled", [](ResultsFixture& f) { f.CancelledVenue(24); }, u"中止", false},
        {"race void",
         [](ResultsFixture& f) {
             RaceFixture r;
             r.finish[2] = FinishText(u"F ", u'3', u'3', u"F0.01");
             r.payouts = {u"        レース不成立"};
             f.Venue(24).Race(r).End(24);
         },
         u"不成立 ", true},
        {"exacta and quinella void",
         [](ResultsFixture& f) {
             RaceFixture r = RaceWithPairs({u"        ２連単   不成立", u"        ２連複   不成立"});
             f.Venue(24).Race(r).End(24);
         },
         u"不成立", true},
    };
    for (const auto& k : cases) {
        PanelCase c;
        ResultsFixture fx;
        k.build(fx);
        c.Write(fx);
        ResultPanel before;
        before.Summary[5] = u"5";
        before.Result1 = {2, true};
        before.R_Ninki1 = {u"3番人気", true};
        ResultPanel p = c.Run(Picks({u"1⇔2"}), u"", before);
        ASSERT_FALSE(p.Failure) << k.what;
        EXPECT_EQ(p.Status, k.status) << k.what;
        EXPECT_EQ(p.Haitou1.Caption, k.status) << k.what;
        EXPECT_TRUE(p.Haitou1.Visible) << k.what;
        EXPECT_EQ(p.Haitou2.Caption, u"") << k.what;
        EXPECT_FALSE(p.Haitou2.Visible) << k.what;
        EXPECT_FALSE(p.Result1.Visible || p.R_Ninki1.Visible) << k.what;
        EXPECT_EQ(p.R_Ninki1.Caption, u"番人気") << k.what;
        EXPECT_TRUE(p.Picture3Visible && p.Command1Visible) << k.what;
        EXPECT_EQ(p.HitState, 0) << k.what;
        EXPECT_EQ(p.Ya, (std::array<bool, 6>{})) << k.what;
        EXPECT_EQ(p.Summary[3], k.status) << k.what;
        EXPECT_EQ(p.Summary[4], u"番人気") << k.what;
        // Void races mark all six boats refunded and set the refund summary to 123456, while a
        // race that is not finished or is cancelled keeps the earlier 5.
        EXPECT_EQ(p.Summary[5], k.allRefunded ? u"123456" : u"5") << k.what;
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(p.R_Henkan[j].Visible, k.allRefunded) << k.what;
            if (k.allRefunded) EXPECT_EQ(p.R_Henkan[j].Boat, j + 1) << k.what;
        }
    }
}

TEST(ResultPanel, RefundsOfFlyingAndAbsentBoatsAddUpOverCalls) {
    PanelCase c;
    RaceFixture race = RaceWithPairs({PairText(u"連単", u"1-2", 300, 1), PairText(u"連複", u"1-2", 250, 1)});
    // Boat 5 flew and boat 3 was absent (K0), in finish rows 5 and 6, so refunds appear at those
    // indexes. The refund left in slot 0 by an earlier race is cleared to boat 0 and hidden.
    race.finish[4] = FinishText(u"F ", u'5', u'5', u"F0.02");
    race.finish[5] = FinishText(u"K0", u'3', u' ', u"     ", u"      ", true);
    c.WriteRace(race);
    ResultPanel before;
    before.R_Henkan[0] = {4, true};  // left from an earlier race
    ResultPanel p = c.Run(Picks({u"1⇔2"}), u"", before);
    ASSERT_FALSE(p.Failure);
    EXPECT_FALSE(p.R_Henkan[0].Visible);
    EXPECT_EQ(p.R_Henkan[0].Boat, 0);
    EXPECT_EQ(p.R_Henkan[4].Boat, 5);
    EXPECT_EQ(p.R_Henkan[5].Boat, 3);
    EXPECT_TRUE(p.R_Henkan[4].Visible && p.R_Henkan[5].Visible);
    EXPECT_EQ(p.Summary[5], u"53");
    // Passing the panel back in appends the same refunds again, giving 5353.
    EXPECT_EQ(c.Run(Picks({u"1⇔2"}), u"", p).Summary[5], u"5353");  // the writer never clears the summary
}

TEST(ResultPanel, FailuresGiveTheirMessageHideThePanelAndReleaseTheFile) {
    ResultsFixture good;
    good.Venue(24).Race(RaceWithPairs({PairText(u"連単", u"1-2", 300, 1)})).End(24);
    const std::string whole = good.Bytes();
    const std::u16string format = u"AP予想結果ファイルまたは、競走結果ファイルフォーマットが違います。";
    struct Case {
        const char* what;
        std::function<void(PanelCase&)> setUp;
        std::u16string message;
    } cases[] = {
        {"venue missing", [](PanelCase& c) { c.store.Day.VenueHeadLine(1) = u"07KBGN"; }, format},
        {"race missing", [](PanelCase& c) { c.store.WK_Race = 5; }, format},
        {"file cut inside the finishing lines",
         [&](PanelCase& c) { WriteBytes(c.data / "K240401.TXT", whole.substr(0, whole.find("\r\n  03"))); }, format},
        {"payouts running to the end of the file",
         [&](PanelCase& c) { WriteBytes(c.data / "K240401.TXT", whole.substr(0, whole.rfind("\r\n\r\n\r\n"))); },
         format},
        {"garbage boat in a combination",
         [](PanelCase& c) {
             ResultsFixture fx;
             fx.Venue(24).Race(RaceWithPairs({PairText(u"連単", u"x-?", 300, 1)})).End(24);
             c.Write(fx);
         },
         u"予想外のエラーです。このメッセージの内容を作者にメールしてください。\rMainﾓｼﾞｭｰﾙ_Result_Print():ｴﾗｰ番号  9\r"
         u"インデックスが有効範囲にありません。"},
        {"archive only without extractor",
         [&](PanelCase& c) {
             // Only the archive remains and ArchiveSupport is 0, so it is not opened, and the
             // message names the plain file.
             fs::remove(c.data / "K240401.TXT");
             WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", whole));
             c.store.ArchiveSupport = 0;
         },
         u"競走結果ファイル「K240401.TXT」ファイルまたは、lzhファイルがみつかりません。"},
        {"extraction failure",
         [](PanelCase& c) { WriteBytes(c.data / "K240401.lzh", "no archive at all"); },
         u"競走結果ファイル「~240401.tmp」ファイルまたは、lzhファイルがみつかりません。"},
    };
    for (const auto& k : cases) {
        PanelCase c;
        c.WriteRace(RaceWithPairs({PairText(u"連単", u"1-2", 300, 1)}));
        k.setUp(c);
        ResultPanel before;
        before.Summary[5] = u"4";
        before.Picture3Visible = true;
        ResultPanel p = c.Run(Picks({u"1⇔2"}), u"", before);
        ASSERT_TRUE(p.Failure) << k.what;
        EXPECT_EQ(p.Failure->Text, k.message) << k.what;
        EXPECT_EQ(p.Failure->Icon, MsgIcon::Error) << k.what;
        EXPECT_FALSE(p.Picture3Visible) << k.what;
        EXPECT_FALSE(p.ShowTekityu) << k.what;
        EXPECT_EQ(p.Summary[5], u"4") << k.what;
        // Holds only when ArchiveSupport ends as 0 or 1: for 2, the left side is 1 and the right
        // side is 2.
        EXPECT_EQ(c.store.ArchiveSupport == 0 ? 0 : 1, c.store.ArchiveSupport) << k.what;
    }
}

TEST(ResultPanel, ExtractionFailureIsShownBeforeTheNotFoundMessage) {
    PanelCase c;
    // A file with the archive name but no archive content makes extraction fail.
    WriteBytes(c.data / "K240401.lzh", "no archive at all");
    ResultPanel p = c.Run(Picks({u"1⇔2"}));
    ASSERT_EQ(c.platform.messages.size(), 1u);
    EXPECT_EQ(c.platform.messages[0].text, u"競走結果ファイルの展開に失敗しました。");
    ASSERT_TRUE(p.Failure);
    // The extraction message is shown once through the platform, the panel still reports a
    // failure, and ArchiveSupport returns to 1.
    EXPECT_EQ(c.store.ArchiveSupport, 1);
}

TEST(ResultPanel, ArchivePreferredOverThePlainFileWithTheExtractor) {
    PanelCase c;
    ResultsFixture plain, archived;
    plain.Venue(24).Race(RaceWithPairs({PairText(u"連単", u"1-2", 300, 1)})).End(24);
    archived.Venue(24).Race(RaceWithPairs({PairText(u"連単", u"3-4", 7700, 30)})).End(24);
    c.Write(plain);
    WriteBytes(c.data / "k240401.lzh", StoredLzh("K240401.TXT", archived.Bytes()));
    // With ArchiveSupport 1 the archive's 7,700 payout wins over the plain file's 300. Set to 0,
    // the plain file is read.
    ResultPanel p = c.Run(Picks({u"1⇔2"}));
    EXPECT_EQ(p.Haitou2.Caption, u"配当 7,700円");
    c.store.ArchiveSupport = 0;
    p = c.Run(Picks({u"1⇔2"}));
    EXPECT_EQ(p.Haitou2.Caption, u"配当 300円");
}

// Today's official file lays its payouts out differently; reading it must still end cleanly.
TEST(ResultPanel, RealResultsFileNeverCrashes) {
    // Each race of the real file, read both plain and from its archive, must end either with the
    // format error text or with a visible panel, and never with a platform message.
    for (int archiveSupport : {0, 1}) {
        PanelCase c;
        fs::copy_file(RealData("K240401.TXT"), c.data / "K240401.TXT");
        fs::copy_file(RealData("k240401.lzh"), c.data / "k240401.lzh");
        c.store.ArchiveSupport = archiveSupport;
        for (int race = 1; race <= 12; ++race) {
            c.store.WK_Race = race;
            ResultPanel p = c.Run(Picks({u"1⇔2", u"1⇔3", u"1→4"}), u"");
            if (p.Failure) EXPECT_EQ(p.Failure->Text, kResultsFormatError);
            else EXPECT_TRUE(p.Picture3Visible);
        }
        EXPECT_TRUE(c.platform.messages.empty());
    }
}
