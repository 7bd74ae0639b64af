// Closing the main window while an output run goes on: the cancel question of the progress
// dialog; Yes ends the run after the current race (the file keeps its end lines), shows the
// completion message and then closes the window; No lets the run go on and the window stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "core/text.h"
#include "output/output_run.h"
#include "raceday/navigation.h"
#include "ui/entry_window.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "engine/output_fixture.h"
#include "ui_helpers.h"

namespace {

using namespace ap;

// Scripted services that let the window system's events run between races and act meanwhile.
struct RunPlatform : ScriptedPlatform {
    std::function<void()> duringRun;
    std::function<void(std::u16string_view)> onMessage;
    void ProcessEvents() override {
        ScriptedPlatform::ProcessEvents();
        QCoreApplication::processEvents();
        if (duringRun) duringRun();
    }
    MsgAnswer ShowMessage(void* owner, std::u16string_view text, MsgIcon icon, MsgButtons buttons) override {
        if (onMessage) onMessage(text);
        return ScriptedPlatform::ShowMessage(owner, text, icon, buttons);
    }
};

TEST(CloseDuringRun, AsksAndOnYesStopsAfterTheRaceThenCloses) {
    struct Case {
        bool allVenues;
        MsgAnswer answer;
    };
    for (const Case c : {Case{false, MsgAnswer::Yes}, Case{false, MsgAnswer::No}, Case{true, MsgAnswer::Yes},
                         Case{true, MsgAnswer::No}}) {
        const std::string what = std::string(c.allVenues ? "all venues" : "single venue") +
                                 (c.answer == MsgAnswer::Yes ? ", Yes" : ", No");
        aptest::GeneratedDay day;
        RunPlatform platform;
        Form1 form(day.store, platform);
        QSignalSpy closed(&form, &Form1::closed);
        form.show();
        form.ShowVenue(ChooseVenue(day.store, platform, nullptr, VenueNumberOfSlot(day.store.Day, 1)));
        QWidget entryWindow;

        int nextRaceClicks = 0;
        bool asked = false, blockedByModal = false, visibleAtDone = false;
        QObject::connect(form.Command3, &QPushButton::clicked, [&] { ++nextRaceClicks; });
        platform.duringRun = [&] {
            if (asked || day.store.WK_Race != 3) return;  // after race 3 of the first venue
            asked = true;
            // No modal window keeps the close request away, and the window takes no input.
            blockedByModal = QApplication::activeModalWidget() != nullptr;
            QTest::mouseClick(form.Command3, Qt::LeftButton);
            platform.answers = {c.answer};
            form.close();
            EXPECT_TRUE(form.isVisible()) << what;
        };
        platform.onMessage = [&](std::u16string_view text) {
            if (text == kOutputDoneMessage) visibleAtDone = form.isVisible();
        };
        platform.files.push_back(day.dir.text() + u"/AP240401.TXT");
        const OutputRunResult r =
            c.allVenues ? StartAllVenueOutput(day.store, platform, &entryWindow) : StartSingleVenueOutput(day.store, platform, &form);
        platform.duringRun = nullptr;

        EXPECT_EQ(r.end, OutputRunEnd::Completed) << what;
        EXPECT_FALSE(blockedByModal) << what;
        EXPECT_EQ(nextRaceClicks, 0) << what;
        ASSERT_EQ(platform.messages.size(), 2u) << what;
        EXPECT_EQ(platform.messages[0].text, kCancelQuestion) << what;
        EXPECT_EQ(platform.messages[0].icon, MsgIcon::Question) << what;
        EXPECT_EQ(platform.messages[1].text, kOutputDoneMessage) << what;
        EXPECT_TRUE(visibleAtDone) << what;
        // The entry window comes back after a run, but not when the program is closing.
        if (c.allVenues) EXPECT_EQ(entryWindow.isVisible(), c.answer == MsgAnswer::No) << what;
        const std::u16string file = DecodeCp932(aptest::ReadBytes(day.dir / "AP240401.TXT"));
        if (c.answer == MsgAnswer::Yes) {
            EXPECT_TRUE(r.cancelled) << what;
            EXPECT_EQ(r.racesWritten, 3) << what;
            EXPECT_TRUE(EndsWith(file, u"KEND\r\n")) << what;
            aptest::WaitFor([&] { return closed.count() > 0; });
            EXPECT_EQ(closed.count(), 1) << what;
            EXPECT_FALSE(form.isVisible()) << what;
        } else {
            EXPECT_FALSE(r.cancelled) << what;
            EXPECT_GT(r.racesWritten, 3) << what;
            QCoreApplication::processEvents();
            EXPECT_EQ(closed.count(), 0) << what;
            EXPECT_TRUE(form.isVisible()) << what;
        }
        // Once the run is over a close request closes at once.
        if (form.isVisible()) {
            form.close();
            EXPECT_EQ(closed.count(), 1) << what;
        }
    }
}

// The run as a user starts it: from the entry window the file menu opened over the main window,
// which stays modal until the run ends. Yes to the close question closes the main window whether
// the closing comes before or after the entry window's modal loop has ended.
TEST(CloseDuringRun, AllVenueRunFromTheOpenedEntryWindowClosesTheMainWindowOnYes) {
    aptest::GeneratedDay day;
    RunPlatform platform;
    Form1 form(day.store, platform);
    QSignalSpy closed(&form, &Form1::closed);
    form.show();

    bool asked = false, ran = false;
    platform.duringRun = [&] {
        if (asked || day.store.WK_Race != 3) return;
        asked = true;
        platform.answers = {MsgAnswer::Yes};
        form.close();
    };
    aptest::WhenModal<Form2>([&](Form2* entry) {
        platform.files.push_back(day.dir.text() + u"/AP240401.TXT");
        entry->Command4->click();
        ran = true;
        platform.duringRun = nullptr;
        // The closing happens from the event loop, here still the entry window's.
        aptest::WaitFor([&] { return closed.count() > 0; });
        if (entry->isVisible()) entry->reject();  // a window that failed to close ends the test here
    });
    form.OpenEntryWindowWithFile(day.dir.text() + u"/B240401.TXT");
    aptest::WaitFor([&] { return closed.count() > 0; });

    ASSERT_TRUE(ran);
    EXPECT_TRUE(asked);
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].text, kCancelQuestion);
    EXPECT_EQ(platform.messages[1].text, kOutputDoneMessage);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form.isVisible());
    // The program is ending: no window of it is left on screen.
    EXPECT_TRUE(!form.EntryWindow() || !form.EntryWindow()->isVisible());
}

}  // namespace
