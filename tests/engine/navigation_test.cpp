/*
 * Checks the race-day navigation functions against an entry file built from venue blocks. Choosing
 * a venue by its number or by its list item makes the venue's first race current, and a venue
 * without data only shows a warning. Next, previous and change-race steps stay within the races of
 * the current venue, and a hayami text jumps only to a race that exists. Each call takes the store
 * and a scripted platform, which records every message and the busy depth, so a test can check
 * that nothing was said and that every busy state was ended.
 */
#include "raceday/navigation.h"

#include <gtest/gtest.h>

#include "entry_fixture.h"
#include "input/entry_file.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;

namespace {

// Slots: 1 venue 02 with 12 races, 2 venue 03 without data, 3 venue 05 with 2 races, 4 venue 05
// again with 3 races.
struct NavFixture {
    // The store holds the parsed day and the current Jyo, WK_RCnt and WK_Race. In these tests
    // WK_RCnt always equals the slot that was chosen.
    RaceDayStore store;
    ScriptedPlatform platform;
    NavFixture() {
        store.Day = ReadEntryFile(EntryBytes(EntryLines(
            {VenueBlock(u"02", 12), EmptyVenueBlock(u"03"), VenueBlock(u"05", 2), VenueBlock(u"05", 3)})));
    }
    // The current venue and race as one value, to check that a step moved nothing.
    std::tuple<std::u16string, int, int> Current() const { return {store.Jyo, store.WK_RCnt, store.WK_Race}; }
};

const std::u16string kNotPublished = u"\rこの場のデータ更新は、21:00に予定されています。";

}  // namespace

TEST(Navigation, ChoosingAVenueMakesItsFirstRaceCurrent) {
    NavFixture f;
    // ChooseVenue takes a venue number, as a button does; venue 02 is the first block, so it fills
    // slot 1.
    VenueChange c = ChooseVenue(f.store, f.platform, nullptr, 2);
    ASSERT_TRUE(c.changed);
    EXPECT_EQ(c.slot, 1);
    EXPECT_EQ(c.Jyo, u"戸田");
    EXPECT_EQ(c.Title, u"桜祭り競走");
    ASSERT_EQ(c.raceItems.size(), 12u);
    EXPECT_EQ(c.raceItems.front(), u"　1Ｒ");
    EXPECT_EQ(c.raceItems.back(), u"　12Ｒ");
    EXPECT_EQ(f.Current(), std::make_tuple(std::u16string(u"戸田"), 1, 1));
    EXPECT_TRUE(f.platform.messages.empty());
    EXPECT_EQ(f.platform.busyDepth, 0);

    // A venue listed twice: its button takes the later block, the list takes the block of the item.
    EXPECT_EQ(ChooseVenue(f.store, f.platform, nullptr, 5).slot, 4);
    EXPECT_EQ(ChangeVenue(f.store, f.platform, nullptr, 2).slot, 3);
    EXPECT_EQ(f.Current(), std::make_tuple(std::u16string(u"多摩川"), 3, 1));
}

TEST(Navigation, AVenueWithoutDataOnlyShowsTheMessage) {
    NavFixture f;
    ChooseVenue(f.store, f.platform, nullptr, 2);
    // The current race is set to 7 so that any reset caused by the failed choices below would show
    // up in Current().
    f.store.WK_Race = 7;
    auto before = f.Current();

    EXPECT_FALSE(ChooseVenue(f.store, f.platform, nullptr, 3).changed);
    EXPECT_FALSE(ChangeVenue(f.store, f.platform, nullptr, 1).changed);
    ASSERT_EQ(f.platform.messages.size(), 2u);
    // The button's message starts with the venue name and the list's message with the list item's
    // own text; both end with the same notice.
    EXPECT_EQ(f.platform.messages[0].text, u"江戸川競艇場" + kNotPublished);
    EXPECT_EQ(f.platform.messages[1].text, u"　03　江戸川競艇場" + kNotPublished);  // the list's own text
    EXPECT_EQ(f.platform.messages[1].icon, MsgIcon::Warning);
    EXPECT_EQ(f.Current(), before);

    // Venues and items that are not in the file change nothing and say nothing.
    EXPECT_FALSE(ChooseVenue(f.store, f.platform, nullptr, 1).changed);
    EXPECT_FALSE(ChooseVenue(f.store, f.platform, nullptr, 25).changed);
    EXPECT_FALSE(ChangeVenue(f.store, f.platform, nullptr, 4).changed);
    EXPECT_FALSE(ChangeVenue(f.store, f.platform, nullptr, -1).changed);
    EXPECT_EQ(f.platform.messages.size(), 2u);
    EXPECT_EQ(f.Current(), before);
}

TEST(Navigation, NextAndPreviousStopAtTheEnds) {
    NavFixture f;
    // With no venue chosen there are no races to step through.
    EXPECT_FALSE(NextRace(f.store));  // no venue yet
    ChangeVenue(f.store, f.platform, nullptr, 2);  // venue 05 with two races
    EXPECT_FALSE(PreviousRace(f.store));
    EXPECT_EQ(f.store.WK_Race, 1);
    EXPECT_TRUE(NextRace(f.store));
    EXPECT_EQ(f.store.WK_Race, 2);
    EXPECT_FALSE(NextRace(f.store));  // no wrap-around
    EXPECT_EQ(f.store.WK_Race, 2);
    EXPECT_TRUE(PreviousRace(f.store));
    EXPECT_EQ(f.store.WK_Race, 1);

    ChooseVenue(f.store, f.platform, nullptr, 2);
    int steps = 0;
    while (NextRace(f.store)) ++steps;
    EXPECT_EQ(steps, 11);
    EXPECT_EQ(f.store.WK_Race, 12);

    // ChangeRace takes a zero-based item index, so 4 gives race 5. Index 12 is past the twelve
    // races and -1 is before them, so both leave race 5 in place.
    EXPECT_TRUE(ChangeRace(f.store, 4));
    EXPECT_EQ(f.store.WK_Race, 5);
    EXPECT_FALSE(ChangeRace(f.store, 12));
    EXPECT_FALSE(ChangeRace(f.store, -1));
    EXPECT_EQ(f.store.WK_Race, 5);
}

TEST(Navigation, HayamiJumpsOnlyToRacesOfTheVenue) {
    NavFixture f;
    // Before any venue is chosen, a hayami jump fails and only shows the kNoRaceDayMessage
    // warning.
    EXPECT_FALSE(JumpToHayami(f.store, f.platform, nullptr, u" 3"));
    ASSERT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.messages[0].text, kNoRaceDayMessage);
    EXPECT_EQ(f.platform.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(f.store.WK_Race, 0);

    ChooseVenue(f.store, f.platform, nullptr, 5);  // slot 4, three races
    // The cases run in order, so each expected race is the one the earlier cases left. Blank text,
    // 0, 4 (past the venue's three races) and 12 move nothing, while " 3" and "2 " jump whichever
    // side the space is on.
    struct Case {
        std::u16string hayami;
        bool jumps;
        int race;
    } cases[] = {{u"  ", false, 1}, {u" 0", false, 1}, {u"", false, 1}, {u" 4", false, 1},
                 {u"12", false, 1}, {u" 3", true, 3},  {u"2 ", true, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(JumpToHayami(f.store, f.platform, nullptr, c.hayami), c.jumps) << ToUtf8(c.hayami);
        EXPECT_EQ(f.store.WK_Race, c.race) << ToUtf8(c.hayami);
        EXPECT_EQ(f.store.WK_RCnt, 4);
    }
    // The failed jumps add no message after the first warning.
    EXPECT_EQ(f.platform.messages.size(), 1u);
    EXPECT_EQ(f.platform.busyDepth, 0);
}

TEST(Navigation, OfficialFileHeaderCaptions) {
    // Venue 24 in the official file checks the header captions, including a date line kept at its
    // full width of 44 characters, spaces included.
    RaceDayStore store = RealDayStore();
    ScriptedPlatform platform;
    VenueChange c = ChooseVenue(store, platform, nullptr, 24);
    ASSERT_TRUE(c.changed);
    EXPECT_EQ(c.Jyo, u"大村");
    EXPECT_EQ(c.Title, u"おおむら桜祭り競走");
    EXPECT_EQ(c.Hizuke, u"   第　７日          ２０２４年　４月　１日                ");
    EXPECT_EQ(c.Hizuke.size(), 44u);
    EXPECT_EQ(c.raceItems.size(), 12u);
}
