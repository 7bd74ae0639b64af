// The entry window as it opens: captions, venue buttons, window kind.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/platform.h"
#include "core/venues.h"
#include "raceday/race_day_store.h"
#include "ui/entry_window.h"
#include "ui/main_window.h"

namespace {

// The entry window is given a main window as its owner and a default store, and every check reads
// the window just as the constructor leaves it.
TEST(EntryWindow, OpensWithEveryVenueButtonAndTheRunButtonDisabled) {
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    ap::Form1 main(store, platform);
    ap::Form2 form(store, platform, &main);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("出走登録"));
    EXPECT_TRUE(form.isModal());
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.findChild<QLabel*>("Heading")->text(), QStringLiteral("予想基本データエントリ"));

    auto* choose = form.findChild<QPushButton*>("Command1");
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("出走表ファイル選択"));
    EXPECT_TRUE(choose->isEnabled());

    // Each venue button must be findable both by its object name Command3_1 to Command3_24 and
    // through the Command3 array, indexed from 1, as the very same widget; its caption has to
    // equal VenueName of that number.
    for (int n = 1; n <= 24; ++n) {
        auto* venue = form.findChild<QPushButton*>(QStringLiteral("Command3_%1").arg(n));
        ASSERT_NE(venue, nullptr) << n;
        EXPECT_EQ(venue, form.Command3[n]);
        EXPECT_EQ(venue->text().toStdU16String(), ap::VenueName(n));
        EXPECT_FALSE(venue->isEnabled()) << n;
    }
    // One caption is pinned to a literal, so a change in VenueName itself is caught too.
    EXPECT_EQ(form.Command3[3]->text(), QStringLiteral("江戸川"));

    auto* all = form.findChild<QPushButton*>("Command4");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), QStringLiteral("全競艇場予想"));
    EXPECT_FALSE(all->isEnabled());

    // Fixed border: the window keeps the size of its contents.
    form.show();
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    // reject() hides the window shown above before the test ends.
    form.reject();
}

}  // namespace
