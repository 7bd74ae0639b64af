// The progress dialog of the all-venue run: the cancel question on "中断" and on close requests,
// and the dialog shown while the run writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "core/text.h"
#include "ui/progress_dialog.h"
#include "engine/output_fixture.h"

namespace {

using namespace ap;

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

TEST(Form6, CloseRequestAsksAndOnlyYesCancels) {
    RaceDayStore store;
    ScriptedPlatform platform;
    Form6 dialog(store, platform);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), Q(u"競艇予想ソフトAquaprognosis"));
    EXPECT_EQ(dialog.Command1->text(), Q(u"中断"));

    platform.answers = {MsgAnswer::No};
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(store.CancelRequested, 0);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, u"処理を中断してもよろしいですか？");
    EXPECT_EQ(platform.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(platform.messages[0].buttons, MsgButtons::YesNo);

    platform.answers = {MsgAnswer::Yes};
    dialog.Command1->click();  // the button asks but leaves the dialog for the run to close
    EXPECT_EQ(store.CancelRequested, 1);
    EXPECT_TRUE(dialog.isVisible());

    store.CancelRequested = 0;
    platform.answers = {MsgAnswer::Yes};
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(store.CancelRequested, 1);

    dialog.show();
    const size_t asked = platform.messages.size();
    dialog.CloseByProgram();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(platform.messages.size(), asked);
}

// Scripted services that act on the progress dialog while the run lets events run.
struct RunWatcher : ScriptedPlatform {
    std::function<void(Form6*)> duringRun;
    void ProcessEvents() override {
        ScriptedPlatform::ProcessEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form6*>(w); f && f->isVisible() && duringRun) duringRun(f);
    }
};

TEST(Form6, ShownDuringTheRunWithTheFormatAndCancelledByYes) {
    aptest::GeneratedDay day;
    RunWatcher platform;
    platform.files.push_back(day.dir.text() + u"/YAP240401.TXT");
    QWidget entryWindow;
    entryWindow.show();

    int turns = 0;
    bool cancelled = false;
    bool entryHidden = true, scoped = true;
    QString status;
    platform.duringRun = [&](Form6* f) {
        ++turns;
        status = f->Status->text();
        entryHidden = entryHidden && !entryWindow.isVisible();
        scoped = scoped && OutputRunScope::Active() != nullptr;
        if (turns == 3) {
            platform.answers = {MsgAnswer::No};  // No: the run goes on
            f->Command1->click();
        }
        if (!cancelled && day.store.WK_RCnt == 2 && day.store.WK_Race == 1) {  // race 1 of the second venue
            cancelled = true;
            if (const char* shots = std::getenv("AQ_SHOTS")) f->grab().save(QString::fromUtf8(shots) + "/form6.png");
            platform.answers = {MsgAnswer::Yes};
            f->Command1->click();
        }
    };
    const OutputRunResult r = StartAllVenueOutput(day.store, platform, &entryWindow);
    EXPECT_EQ(r.end, OutputRunEnd::Completed);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(status, Q(u"共通ファイルフォーマットで出力中です。"));
    EXPECT_TRUE(entryHidden);
    EXPECT_TRUE(scoped);  // the other windows take no input
    EXPECT_EQ(OutputRunScope::Active(), nullptr);
    EXPECT_TRUE(entryWindow.isVisible());
    // Twelve races of the first venue, then the cancel after race 1 of the second.
    EXPECT_EQ(r.venuesWritten, 2);
    EXPECT_EQ(r.racesWritten, 13);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form6*>(w)) EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(platform.messages.back().text, u"ファイル出力完了");
    EXPECT_TRUE(EndsWith(DecodeCp932(aptest::ReadBytes(day.dir / "YAP240401.TXT")), u"YEND\r\nFINALY\r\n"));
}

}  // namespace
