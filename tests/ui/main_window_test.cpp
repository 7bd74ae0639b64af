// The main window: captions, menus, the race-day guard and the entry window's error 400.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include "core/platform.h"
#include "raceday/race_day_store.h"
#include "ui/click_label.h"
#include "ui/entry_window.h"
#include "ui/main_window.h"
#include "ui/racer_detail_window.h"
#include "ui/settings_window.h"
#include "ui/help_window.h"
#include "ui/qt_helpers.h"
#include "core/settings.h"
#include "test_support.h"
#include <QApplication>
#include <QLineEdit>
#include "ui_helpers.h"

namespace {

using aptest::Q;
using aptest::WhenModal;

// Each test gets a fresh store, a scripted platform and a Form1 built from both. C++ constructs
// members in declaration order, so store and platform must be declared before form.
class MainWindow : public ::testing::Test {
protected:
    ap::RaceDayStore store;
    // Message boxes and opened links are recorded in messages and openedUrls instead of being
    // shown, and the tests read them back from there.
    ap::ScriptedPlatform platform;
    ap::Form1 form{store, platform};
};

TEST_F(MainWindow, CaptionsOfTheToolbarAndHeaders) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("競艇予想Ａqua Prognosis"));
    const std::pair<const char*, const char*> buttons[] = {{"Command2", "全レースファイル出力"},
                                                           {"Command5", "出走メンバ一覧"},
                                                           {"Command4", "前レース"},
                                                           {"Command3", "次レース"}};
    // The buttons are looked up inside the toolbar rather than the whole form, so the test also
    // pins down where they sit.
    auto* toolbar = form.findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    for (const auto& [name, caption] : buttons) {
        auto* b = toolbar->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption));
    }
    // For the two combo boxes only their presence is checked, not their contents.
    EXPECT_NE(toolbar->findChild<QComboBox*>("Combo1"), nullptr);
    EXPECT_NE(toolbar->findChild<QComboBox*>("Combo2"), nullptr);

    // The fixed captions must appear among the form's label texts. The data labels below must
    // exist by name and stay empty until a race is shown.
    const QStringList texts = aptest::LabelTexts(&form);
    for (const char* caption : {"競艇場", "電話投票締切予定", "舟券取扱", "第", "レース"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(caption))) << caption;
    for (const char* name : {"Jyo", "Hizuke", "Title", "Tel_Time", "Toriatukai", "Race", "Race_Name"}) {
        auto* label = form.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(label->text().isEmpty()) << name;
    }
    // The title label must use a larger point size than the date label.
    EXPECT_GT(form.Title->font().pointSizeF(), form.Hizuke->font().pointSizeF());
}

TEST_F(MainWindow, RaceCardHasEveryColumnCaptionAndRowLabel) {
    const QStringList captions = aptest::LabelTexts(form.RaceCard);
    for (const char* c : {"枠番", "登録番号", "選手名", "年齢", "出身地", "体重", "級別", "全国", "当地", "モーター",
                          "ボート", "勝率", "複率", "No.", "今節成績", "１", "２", "３", "４", "５", "６", "早見"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    // Contains would pass with a single occurrence, so exact counts are checked: this caption
    // appears twice and the next one four times. A dropped or duplicated column caption fails
    // here.
    EXPECT_EQ(captions.count(QStringLiteral("勝率")), 2);
    EXPECT_EQ(captions.count(QStringLiteral("複率")), 4);

    const char* perRow[] = {"Image1", "N_No",  "N_Name", "N_Nen",  "N_DATA1", "N_Weight", "N_CLASS", "Z_Win",
                            "Z_Fuku", "T_Win", "T_Fuku", "M_No",   "M_Fuku",  "B_No",     "B_Fuku",  "Res_1",
                            "Res_2",  "Res_3", "Res_4",  "Res_5",  "Res_6",   "Hayami"};
    for (int b = 0; b < 6; ++b) {
        for (const char* name : perRow) {
            // Object names are the per-row name, an underscore and the zero-based boat index; for
            // example N_No with b = 3 gives "N_No_3", the fourth boat's label.
            const QString objectName = QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(b);
            EXPECT_NE(form.RaceCard->findChild<QLabel*>(objectName), nullptr) << objectName.toStdString();
        }
        // The Card[b] fields must point at the same widgets that lookup by name finds, not at
        // copies.
        EXPECT_EQ(form.Card[b].N_No, form.findChild<QLabel*>(QStringLiteral("N_No_%1").arg(b)));
        // The plate image must carry a loaded pixmap; the failure message prints the boat number
        // counted from 1.
        EXPECT_FALSE(form.Card[b].Image1->pixmap().isNull()) << "plate of boat " << b + 1;
    }
}

TEST_F(MainWindow, TabsAndPanels) {
    ASSERT_EQ(form.SSTab1->count(), 3);
    EXPECT_EQ(form.SSTab1->tabText(0), QStringLiteral("基本データ"));
    EXPECT_EQ(form.SSTab1->tabText(1), QStringLiteral("進入予想"));
    EXPECT_EQ(form.SSTab1->tabText(2), QStringLiteral("舟券予想"));
    const std::pair<int, std::vector<const char*>> headings[] = {
        {0, {"平均スタートタイミング", "モーター／ボート複勝率", "進入データ", "単位：％"}},
        {1, {"進入予想", "ＳＴＡＲＴ予想", "展開予想"}},
        {2, {"枠番", "予想", "選手名", "能力", "ﾓｰﾀｰ", "ST", "総合値", "本命舟券予想", "レース結果"}},
    };
    for (const auto& [tab, texts] : headings) {
        const QStringList shown = aptest::LabelTexts(form.SSTab1->widget(tab));
        for (const char* t : texts) EXPECT_TRUE(shown.contains(QString::fromUtf8(t))) << t;
    }
    EXPECT_EQ(form.Command1->text(), QStringLiteral("レース結果詳細"));
    // isHidden is used because the form is never shown in this test, so isVisible would be false
    // for every widget anyway.
    EXPECT_TRUE(form.Command1->isHidden());
    EXPECT_TRUE(form.ResultFrame->isHidden());
}

TEST_F(MainWindow, MenusInOrder) {
    // Separators are written as "-" so the expected lists can show where they fall. Every other
    // entry must also have an object name.
    auto entries = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions()) {
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (!a->isSeparator()) {
                EXPECT_FALSE(a->objectName().isEmpty()) << a->text().toStdString();
            }
        }
        return list;
    };
    // The top-level menus are the menu bar's actions, and each one's menu() returns its drop-down.
    const QList<QAction*> menus = form.menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("ﾂｰﾙ(&T)"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    EXPECT_EQ(entries(menus[0]->menu()),
              QStringList({"出走ファイルを読み込む", "公式データのダウンロード…", "予想結果をファイルへ出力する", "-", "予想結果を含め印刷", "-",
                           "終了(&X)"}));
    EXPECT_EQ(entries(menus[1]->menu()),
              QStringList({"予想結果ファイルの照合", "予想成績（バックテスト）…", "学習データの準備…", "-", "環境設定"}));
    EXPECT_EQ(entries(menus[2]->menu()),
              QStringList({"目次とキーワード", "A/Pのホームページ", "-", "バージョン情報"}));
}

TEST_F(MainWindow, GuardedCommandsWithoutARaceDayOnlyShowTheMessage) {
    // The form is shown and exposed first because the double-click is sent as a real mouse event
    // to a widget on screen.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Each command is paired with its name, so a failing assertion says which one broke.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Command2", [&] { form.Command2->click(); }},
        {"Command3", [&] { form.Command3->click(); }},
        {"Command4", [&] { form.Command4->click(); }},
        {"Command5", [&] { form.Command5->click(); }},
        {"mnuFileOutput", [&] { form.mnuFileOutput->trigger(); }},
        {"mnuFilePrint", [&] { form.mnuFilePrint->trigger(); }},
        {"Hayami_2", [&] { QTest::mouseDClick(form.Card[2].Hayami, Qt::LeftButton); }},
    };
    for (const auto& [name, run] : commands) {
        // Messages are cleared before every command, so each command must produce exactly one
        // warning on its own.
        platform.messages.clear();
        run();
        ASSERT_EQ(platform.messages.size(), 1u) << name;
        EXPECT_EQ(platform.messages[0].text, ap::kNoRaceDayMessage) << name;
        EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Warning) << name;
    }

    // With a venue named the guard lets the navigation through (it finds no race to move to).
    store.Jyo = u"大村";
    platform.messages.clear();
    form.Command3->click();
    form.Command4->click();
    QTest::mouseDClick(form.Card[2].Hayami, Qt::LeftButton);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(MainWindow, RegistrationNumberClickHandsOverTheNumber) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The value is preset to 7 so that a click on the empty cell that overwrote it would be
    // detected.
    store.SelectedRacerNo = 7;
    QTest::mouseClick(form.Card[0].N_No, Qt::LeftButton);  // empty cell: nothing
    EXPECT_EQ(store.SelectedRacerNo, 7);
    form.Card[1].N_No->setText(QStringLiteral("4346"));
    bool opened = false;
    // The handler runs once the detail dialog is open modally. The store must already hold the
    // clicked number at that point, and reject closes the dialog so the click returns.
    WhenModal<ap::Form4>([&](ap::Form4* detail) {
        opened = true;
        EXPECT_EQ(store.SelectedRacerNo, 4346);
        detail->reject();
    });
    QTest::mouseClick(form.Card[1].N_No, Qt::LeftButton);
    EXPECT_EQ(store.SelectedRacerNo, 4346);
    EXPECT_TRUE(opened);
}

TEST_F(MainWindow, EntryWindowOpensFreshAndError400WhenItIsAlreadyShown) {
    // Enabling button 5 marks this window instance. Triggering the menu again while the window is
    // open must give the error rather than a second window.
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        EXPECT_EQ(entry->parentWidget(), &form);
        entry->Command3[5]->setEnabled(true);
        form.mnuFileOpen->trigger();  // while it is on screen
        entry->reject();
    });
    // This call returns only after the handler has rejected the entry window.
    form.mnuFileOpen->trigger();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, u"出走登録画面は既に表示されています。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Error);

    // The next opening is a new window with its venue buttons disabled again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.EntryWindow(), nullptr);
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        // A disabled button 5 proves this is a new window, not the marked one reopened.
        EXPECT_FALSE(entry->Command3[5]->isEnabled());
        entry->reject();
    });
    form.mnuFileOpen->trigger();
    // Messages were not cleared, so a count still at 1 means the second opening raised no error.
    EXPECT_EQ(platform.messages.size(), 1u);
}

TEST_F(MainWindow, SettingsMenuOpensTheSettingsWindow) {
    bool opened = false;
    WhenModal<ap::Form9>([&](ap::Form9* settings) {
        opened = true;
        EXPECT_EQ(settings->parentWidget(), &form);
        // Clicking Command2 ends the dialog, so the trigger below returns.
        settings->Command2->click();
    });
    form.mnuToolSettings->trigger();
    EXPECT_TRUE(opened);
}

TEST_F(MainWindow, HomePageMenuOpensTheSettingsAtTheAddressWhileNoneIsSet) {
    // A temporary app folder keeps the settings file written here away from any real one.
    aptest::TempDir app;
    store.AppFolder = app.text();
    struct Case {
        const char* what;
        const char16_t* address;  // in the settings file; nullptr: none
        bool opensSettings;
    };
    const Case cases[] = {
        {"no address set", nullptr, true},
        {"an address set", u"https://example.com/ap/", false},
    };
    for (const Case& c : cases) {
        // The case without an address runs first, because a value once written stays in the file
        // for the later case.
        if (c.address) ap::WriteIniValue(u"WEB", u"HomePage", c.address, app.text());
        platform.messages.clear();
        platform.openedUrls.clear();
        bool opened = false;
        // A modal handler is registered only when the settings window is expected to open.
        if (c.opensSettings) {
            WhenModal<ap::Form9>([&](ap::Form9* settings) {
                opened = true;
                // The settings window must open with the HomePage field focused and its whole text
                // selected.
                EXPECT_EQ(settings->focusWidget(), settings->HomePage) << c.what;
                EXPECT_EQ(settings->HomePage->selectedText(), settings->HomePage->text()) << c.what;
                settings->Command2->click();
            });
        }
        form.mnuHelpHomePage->trigger();
        EXPECT_EQ(opened, c.opensSettings) << c.what;
        if (c.opensSettings) {
            ASSERT_EQ(platform.messages.size(), 1u) << c.what;
            EXPECT_EQ(platform.messages[0].text, ap::kHomePageNotSet) << c.what;
            EXPECT_TRUE(platform.openedUrls.empty()) << c.what;
        } else {
            EXPECT_TRUE(platform.messages.empty()) << c.what;
            ASSERT_EQ(platform.openedUrls.size(), 1u) << c.what;
            EXPECT_EQ(platform.openedUrls[0], c.address) << c.what;
        }
    }
}

// Windows that open beside the main window (help, back-test) open centred on it, kept on its
// screen, never at the screen's corner.
TEST(CentreOver, CentresOnTheWindowAndKeepsToTheScreen) {
    // The available geometry excludes desktop panels. Expected positions are built from it, so the
    // cases hold on any screen size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QRect over;
        QSize size;
        QPoint topLeft;
    };
    const QPoint centre = screen.center();
    // Expected positions for each case. "inside": a 300x200 window centred on a 500x400 rect at
    // offset (100,50) starts at (200,150). "right edge": a 300-wide window centred on a 200-wide
    // rect ending at the screen's edge would overhang by about 50 pixels, so it is pushed left to
    // end at the edge. "top edge": it is pushed down to the screen top. "larger than the screen":
    // it is pinned to the top-left corner.
    const Case cases[] = {
        {"inside", QRect(screen.topLeft() + QPoint(100, 50), QSize(500, 400)), QSize(300, 200), screen.topLeft() + QPoint(200, 150)},
        {"over the right edge", QRect(screen.right() - 199, centre.y() - 100, 200, 200), QSize(300, 100),
         QPoint(screen.right() + 1 - 300, centre.y() - 50)},
        {"over the top edge", QRect(centre.x() - 50, screen.top(), 100, 40), QSize(100, 200), QPoint(centre.x() - 50, screen.top())},
        {"larger than the screen", QRect(screen.topLeft() + QPoint(10, 10), QSize(100, 100)), screen.size() + QSize(200, 200),
         screen.topLeft()},
    };
    for (const Case& c : cases) {
        // Neither widget is shown; only their geometry is set before CentreOver runs.
        QWidget over;
        over.setGeometry(c.over);
        QWidget window;
        window.resize(c.size);
        ap::CentreOver(&window, &over);
        EXPECT_EQ(window.pos(), c.topLeft) << c.what;
    }
}

TEST(HelpWindow, OpensCentredOnTheWindowItIsOpenedFrom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    // The main window is half the screen size and starts a quarter of the way in, so a window
    // centred on it has room on both sides.
    main.setGeometry(QRect(screen.topLeft() + QPoint(screen.width() / 4, screen.height() / 4), screen.size() / 2));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ap::HelpWindow* help = ap::OpenHelp(&main);
    ASSERT_NE(help, nullptr);
    ASSERT_LE(help->width(), screen.width());
    // Centres are compared on frame geometry with a 2-pixel tolerance to allow for rounding.
    EXPECT_NEAR(help->frameGeometry().center().x(), main.frameGeometry().center().x(), 2);
    help->close();
}

TEST_F(MainWindow, FitsOnSmallAndLargeScreensWithoutClipping) {
    // Both screen sizes use the same long sample texts, and each must fit without clipping.
    for (const QSize screen : {QSize(1280, 760), QSize(1920, 1040)}) {
        // Sample texts as long as the fields of a real race day.
        form.Jyo->setText(QStringLiteral("琵琶湖"));
        form.Title->setText(QStringLiteral("おおむら桜祭り競走"));
        form.Hizuke->setText(QStringLiteral("   第　７日          ２０２４年　４月　１日                  ボートレース大　村"));
        form.Race_Name->setText(QStringLiteral("一般　　　　"));
        form.Tel_Time->setText(QStringLiteral("１５：２０"));
        form.Toriatukai->setText(QStringLiteral("連単連複"));
        for (int b = 0; b < 6; ++b) {
            const ap::RaceCardRow& r = form.Card[b];
            r.N_No->setText(QStringLiteral("4346"));
            r.N_Name->setText(QStringLiteral("前田健太"));
            r.N_DATA1->setText(QStringLiteral("福岡"));
            r.Z_Fuku->setText(QStringLiteral("100.00"));
            r.M_Fuku->setText(QStringLiteral("44.97"));
            for (QLabel* res : r.Res) res->setText(QStringLiteral("６"));
            r.Hayami->setText(QStringLiteral("11"));
        }
        // The window's minimum size hint must already fit within the screen before it is resized
        // to it.
        EXPECT_LE(form.minimumSizeHint().width(), screen.width());
        EXPECT_LE(form.minimumSizeHint().height(), screen.height());
        form.resize(screen);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // Pending events are processed so the layout has settled before label widths are read.
        QApplication::processEvents();
        for (const QLabel* label : form.findChildren<QLabel*>()) {
            // Hidden and empty labels are skipped. Every other label must be at least as wide as
            // its minimum size hint, meaning its text is not cut off.
            if (!label->isVisibleTo(&form) || label->text().isEmpty()) continue;
            EXPECT_GE(label->width(), label->minimumSizeHint().width())
                << label->objectName().toStdString() << " " << label->text().toStdString() << " at "
                << screen.width() << "x" << screen.height();
        }
    }
}

}  // namespace
