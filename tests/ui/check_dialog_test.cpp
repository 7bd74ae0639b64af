// The check dialog and the report viewer: captions, the chooser in the data folder, a check that
// writes its report and shows it in the program's own text window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <cstdlib>

#include "core/text.h"
#include "results/forecast_check.h"
#include "raceday/race_day_store.h"
#include "engine/results_fixture.h"
#include "test_support.h"
#include "ui/check_dialog.h"
#include "ui/text_viewer.h"
#include "ui_helpers.h"

using namespace ap;
using namespace aptest;

namespace {

// Writes the widget's picture only when AQ_SHOTS is set; otherwise it does nothing.
void SaveShot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("AQ_SHOTS")) w->grab().save(QString::fromUtf8(dir) + "/" + name);
}

// Builds file bytes line by line: each line is encoded to code page 932 and ended by CR LF.
std::string Cp932Lines(std::initializer_list<std::u16string> lines) {
    std::string out;
    for (const auto& l : lines) out += EncodeCp932Lenient(l) + "\r\n";
    return out;
}

}  // namespace

TEST(CheckDialog, ChecksAFileAndShowsTheReport) {
    TempDir data, app;
    RaceDayStore store;
    store.AppFolder = app.text();
    store.DataFolder = data.text() + u"/";
    ScriptedPlatform platform;

    // One race at venue 24, in a results file for the same date as the forecast file.
    ResultsFixture fx;
    fx.Venue(24).Race(RaceFixture{}).End(24).Line(u"FINALK");
    WriteBytes(data / "K240401.TXT", fx.Bytes());
    WriteBytes(data / "AP240401.TXT",
               Cp932Lines({u"***** 競艇予想ソフトAquaprognosis Ver. 3.23予想結果 *****", u"24KBGN",
                           u"大村競艇場　第　１日          ２０２４年　４月　１日", u"おおむら桜祭り競走",
                           u" 1R  連単   2⇔1   2⇔3   1→3   2→4   2→6  軸堅い", u"24KEND"}));
    // Two chooser answers: the first for 参照, the second for the next chooser the check opens, here
    // the AR report.
    platform.files = {data.text() + u"/AP240401.TXT", data.text() + u"/AR240401.txt"};
    // Yes answers the single question asked after the check, and the report viewer follows.
    platform.answers = {MsgAnswer::Yes};

    bool viewed = false, checked = false;
    // Registered before the dialog opens; the nested handler deals with the viewer that opens
    // during the 照合開始 click.
    WhenModal<Form5>([&](Form5* d) {
        EXPECT_EQ(d->windowTitle(), Q(u"結果確認ダイアログ"));
        EXPECT_EQ(d->Label1_0->text(), Q(u"Aquaprognosis予想結果ファイルを選択してください。"));
        EXPECT_EQ(d->Command1->text(), Q(u"参照"));
        EXPECT_EQ(d->Command3->text(), Q(u"照合開始"));
        EXPECT_EQ(d->Command4->text(), Q(u"ｷｬﾝｾﾙ"));
        EXPECT_TRUE(d->Text1->text().isEmpty());
        d->Command1->click();
        EXPECT_EQ(d->Text1->text().toStdU16String(), data.text() + u"/AP240401.TXT");
        WhenModal<TextViewer>([&](TextViewer* v) {
            const QString text = v->Text1->toPlainText();
            EXPECT_TRUE(text.contains(Q(u"○1-2    260   1番人気")));
            EXPECT_TRUE(text.contains(Q(u"回収率　約 37％")));
            EXPECT_TRUE(v->Text1->isReadOnly());
            SaveShot(v, "text_viewer_report.png");
            viewed = true;
            v->Command1->click();
        });
        // The viewer handler above runs and closes the viewer within this click.
        d->Command3->click();
        EXPECT_TRUE(d->isVisible());  // the dialog stays open after a check
        checked = true;
        d->Command4->click();
    });
    // Returns once Command4 closes the dialog, so the flags show that both handlers ran.
    ShowForecastCheckDialog(store, platform, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(viewed);
    ASSERT_GE(platform.choosers.size(), 2u);
    EXPECT_EQ(platform.choosers[0].initialFolder, store.DataFolder);
    EXPECT_EQ(platform.choosers[0].filters[0].description, u"AP予想結果ﾌｧｲﾙ(AP*.TXT)");
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, kCheckDoneQuestion);
}

// With an empty path, 照合開始 only asks for a file and opens no chooser.
TEST(CheckDialog, EmptyPathAsksForAFile) {
    RaceDayStore store;
    ScriptedPlatform platform;
    Form5 d(store, platform);
    d.show();
    d.Command3->click();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, kCheckChooseFileFirst);
    EXPECT_TRUE(platform.choosers.empty());
}

// The report window moves through the report with the keyboard: Ctrl+End to its last line,
// Ctrl+Home back to its first, though the text cannot be edited.
TEST(TextViewer, CtrlHomeAndCtrlEndReachBothEndsOfTheReport) {
    std::u16string text;
    // Three hundred lines are enough to need a scroll bar, which is asserted below.
    for (int line = 1; line <= 300; ++line) text += u"照合結果 " + ap::FromUtf8(std::to_string(line)) + u"\n";
    ap::TextViewer viewer(QStringLiteral("report.txt"), text);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.Text1->setFocus();
    QScrollBar* bar = viewer.Text1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    struct Case {
        const char* what;
        Qt::Key key;
        bool atEnd;
    };
    // The second End checks the move back down after Home, not only from the starting position.
    for (const Case& c : {Case{"Ctrl+End", Qt::Key_End, true}, Case{"Ctrl+Home", Qt::Key_Home, false},
                          Case{"Ctrl+End again", Qt::Key_End, true}}) {
        QTest::keyClick(viewer.Text1, c.key, Qt::ControlModifier);
        // The line reached is in view: the report scrolled to its end or back to its top.
        EXPECT_TRUE(viewer.Text1->viewport()->rect().contains(viewer.Text1->cursorRect())) << c.what;
        // The end is only required past half the scroll range, while the top must be exactly at
        // the minimum.
        if (c.atEnd) EXPECT_GT(bar->value(), bar->maximum() / 2) << c.what;
        else EXPECT_EQ(bar->value(), bar->minimum()) << c.what;
        EXPECT_EQ(viewer.Text1->textCursor().blockNumber(), c.atEnd ? viewer.Text1->blockCount() - 1 : 0) << c.what;
    }
    EXPECT_TRUE(viewer.Text1->isReadOnly());
    // The keys moved only the cursor; the text is unchanged.
    EXPECT_EQ(viewer.Text1->toPlainText().toStdU16String(), text);
}
