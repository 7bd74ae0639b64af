// The view windows with real widgets: the member list, the racer detail, the version window, the
// help window with its manual, and the home page.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "core/platform.h"
#include "input/entry_file.h"
#include "raceday/race_day_store.h"
#include "engine/forecast_test_helpers.h"
#include "test_support.h"
#include "ui/about_window.h"
#include "ui/help_window.h"
#include "ui/member_list_window.h"
#include "ui/racer_detail_window.h"
#include "ui/twips.h"
#include "ui_helpers.h"

namespace {

using aptest::Q;

// Resizing both cuts longer text and pads shorter text with spaces, so the result is always
// exactly `width` characters; for example "1 3 F" (5 characters) becomes 12 characters with seven
// trailing spaces.
std::u16string Pad(std::u16string text, size_t width) {
    text.resize(width, u' ');
    return text;
}

// A boat line with the member list's columns: number 3-6, motor 41-49, boat 50-58, results 60-71.
std::u16string Boat(const std::u16string& number, const std::u16string& motor, const std::u16string& results) {
    // The columns only line up if `number` is four characters and `motor` three, because
    // everything else is fixed text. The motor column 41-49 holds the motor number followed by "
    // 33.33". The boat column 50-58 holds " 21 41.36" in every line. `Pad` makes the results
    // exactly columns 60-71.
    return u"1 " + number + u"前田健太38福岡57B1 4.23 24.14 4.55 23.08" + motor + u" 33.33 21 41.36 " +
           Pad(results, 12) + u"  ";
}

// Venue slot 1 with two races; racer 4200 rides both.
void LoadVenue(ap::RaceDayStore& store) {
    store.Jyo = u"大村";
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    // The results strings feed the 今節成績 and 得点 columns. Racer 4100 has none, which is why its
    // score shows as "0" rather than a number with decimals.
    const std::u16string race1[] = {Boat(u"4300", u" 11", u"1 3 F"), Boat(u"4200", u" 12", u"1 1 1 1"),
                                    Boat(u"4100", u" 13", u""),      Boat(u"4600", u" 14", u"2 2"),
                                    Boat(u"4500", u" 15", u"F L"),   Boat(u"4400", u" 16", u"3 2 4")};
    const std::u16string race2[] = {Boat(u"4200", u" 99", u"6"),    Boat(u"4700", u" 21", u"5 5"),
                                    Boat(u"4800", u" 22", u"4"),    Boat(u"4900", u" 23", u"6 6"),
                                    Boat(u"5000", u" 24", u"1"),    Boat(u"5100", u" 25", u"2")};
    for (int b = 0; b < 6; ++b) {
        // `BoatLine` takes venue slot, race and boat, all counted from 1, so `b + 1` maps array
        // index 0-5 to boats 1-6.
        store.Day.BoatLine(1, 1, b + 1) = race1[b];
        store.Day.BoatLine(1, 2, b + 1) = race2[b];
    }
    fctest::SetRacers(store, {fctest::RacerBytes("4200").Put(5, aptest::Sjis("峰　竜太"))});
}

// Reads items in their current display order, so after a header click the list shows the sorted
// order and not the insertion order.
QStringList ColumnTexts(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
    return texts;
}

// Clicks the middle of the column's header section in viewport coordinates. This goes through the
// header's own click-to-sort handling, which is the path a user takes.
void ClickHeader(QTreeWidget* list, int column) {
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

TEST(MemberListWindow, ShowsTheVenuesRacersSortedByNumberAndResortsOnHeaderClicks) {
    ap::RaceDayStore store;
    LoadVenue(store);
    ap::Form8 form(store);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.windowTitle(), QStringLiteral("今節出走メンバー／成績一覧"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("今節出走メンバー／成績一覧"));
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_EQ(form.Label1->font().pointSize(), 12);
    EXPECT_EQ(form.Command1->text(), QStringLiteral("閉じる"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    QTreeWidget* list = form.ListView1;
    const QStringList heads = {QStringLiteral("登録番号"), QStringLiteral("選手名"), QStringLiteral("MT No."),
                               QStringLiteral("MT 率"),    QStringLiteral("BT No."), QStringLiteral("BT 率"),
                               QStringLiteral("今節成績"), QStringLiteral("得点")};
    ASSERT_EQ(list->columnCount(), 8);
    // These widths are in twips, and `TwipsToPixels` converts them at the form's DPI before
    // comparing.
    const int designWidths[] = {650, 1300, 500, 500, 500, 500, 2000, 500};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(list->headerItem()->text(c), heads[c]);
        // Never narrower than the design, and wide enough for its header text.
        EXPECT_GE(list->columnWidth(c), ap::TwipsToPixels(designWidths[c], &form));
        EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(heads[c]));
    }

    // Eleven racers: 4200 once, with race 1's motor; names from the table, empty otherwise.
    EXPECT_EQ(ColumnTexts(list, ap::kMemberNo),
              (QStringList{"4100", "4200", "4300", "4400", "4500", "4600", "4700", "4800", "4900", "5000", "5100"}));
    // Index 1 is 4200 because the list starts sorted by number in ascending order.
    const QTreeWidgetItem* mine = list->topLevelItem(1);
    // The name is compared exactly, including the leading space and the trailing padding.
    EXPECT_EQ(mine->text(ap::kMemberName), QStringLiteral(" 峰　竜太        "));
    EXPECT_EQ(mine->text(ap::kMemberMotorNo), QStringLiteral(" 12"));
    EXPECT_EQ(mine->text(ap::kMemberScore), QStringLiteral("10.00"));
    EXPECT_EQ(list->topLevelItem(0)->text(ap::kMemberName), QString());
    EXPECT_EQ(list->topLevelItem(0)->text(ap::kMemberScore), QStringLiteral("0"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());

    // The first click sorts descending, the next ascending; the selected racer stays selected.
    ClickHeader(list, ap::kMemberScore);
    // The expected order is that of comparing the texts: "10.00" sorts above "0", which sorts
    // above " 8.00", because a leading space sorts below any digit.
    EXPECT_EQ(ColumnTexts(list, ap::kMemberScore).mid(0, 4),
              (QStringList{"10.00", "10.00", "0", " 8.00"}));
    EXPECT_EQ(list->header()->sortIndicatorSection(), ap::kMemberScore);
    EXPECT_EQ(list->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // 4100 was the current item before the sort and is still current afterwards, even though it
    // moved.
    EXPECT_EQ(list->currentItem()->text(ap::kMemberNo), QStringLiteral("4100"));
    ClickHeader(list, ap::kMemberScore);
    // Ascending order starts with a space-led score, again by text comparison.
    EXPECT_EQ(ColumnTexts(list, ap::kMemberScore).first(), QStringLiteral(" 0.00"));
    EXPECT_EQ(ColumnTexts(list, ap::kMemberScore).last(), QStringLiteral("10.00"));
    ClickHeader(list, ap::kMemberMotorNo);
    // A first click on a new column sorts descending. " 25" is the highest motor because 4200's 99
    // from race 2 is not in the list.
    EXPECT_EQ(ColumnTexts(list, ap::kMemberMotorNo).first(), QStringLiteral(" 25"));

    form.Command1->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(MemberListWindow, ListAndButtonFollowTheWindowSize) {
    ap::RaceDayStore store;
    LoadVenue(store);
    ap::Form8 form(store);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(ap::TwipsSize(9000, 6000, &form));
    const QSize outer = form.frameGeometry().size();
    // 1440 twips make an inch, so dividing by the logical DPI gives twips per pixel. At 96 dpi
    // that is 15, so a 600-pixel outer width is 9000 twips. The outer frame size is used, so the
    // expected offsets are measured from the whole window, including its frame.
    const double twipsPerPixel = 1440.0 / form.logicalDpiX();
    const double w = outer.width() * twipsPerPixel;
    const double h = outer.height() * twipsPerPixel;
    // The one-pixel tolerance allows for rounding in the twips-to-pixels conversion.
    EXPECT_NEAR(form.ListView1->width(), ap::TwipsToPixels(w - 400, &form), 1);
    EXPECT_NEAR(form.ListView1->height(), ap::TwipsToPixels(h - 1800, &form), 1);
    EXPECT_NEAR(form.Command1->x(), ap::TwipsToPixels(w - 1600, &form), 1);
    EXPECT_NEAR(form.Command1->y(), ap::TwipsToPixels(h - 1000, &form), 1);
    // The button stays inside the window.
    EXPECT_LE(form.Command1->geometry().bottom(), form.height());
}

TEST(MemberListWindow, OpensModallyOnlyWithARaceDay) {
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    // With no race day loaded, only the warning appears and no window opens, so `WhenModal` is not
    // armed yet.
    ap::ShowMemberList(store, platform, nullptr);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text,
              u"出走表ファイルが読み込まれていません。「ファイル」メニューから出走表ファイルを読込んでください。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Warning);

    LoadVenue(store);
    bool shown = false;
    // The watcher is registered before the call because `ShowMemberList` runs its modal loop and
    // returns only after the action clicks 閉じる.
    aptest::WhenModal<ap::Form8>([&shown](ap::Form8* form) {
        shown = form->ListView1->topLevelItemCount() == 11;
        form->Command1->click();
    });
    ap::ShowMemberList(store, platform, nullptr);
    EXPECT_TRUE(shown);
    // The count is still one, so loading the venue made the second call open the window with no
    // new warning.
    EXPECT_EQ(platform.messages.size(), 1u);
}

// Racer 4321 with the values the window shows (positions of the racer file).
fctest::RacerBytes DetailRecord() {
    // Each `Put` writes bytes at a position of the racer record and returns the record, so the
    // calls chain. Adjacent string literals join into one run of consecutive fields.
    fctest::RacerBytes r("4321");
    r.Put(5, aptest::Sjis("峰　竜太"))
        .Put(21, aptest::Sjis("ﾐﾈ ﾘｭｳﾀ"))
        .Put(36, aptest::Sjis("佐賀"))
        .Put(40, "A1" "S" "450312" "1" "38" "172" "52" "AB" "0050" "0000" "007" "012" "153" "03" "02" "017")
        .Put(83, "042" "0731" "050" "225")
        .Put(161, "A1" "A2" "B1" "7125" "6850" "00000" "20231101" "20240430" "085")
        .Put(199, "012" "008");
    return r;
}

TEST(RacerDetailWindow, ShowsTheSelectedRacersValues) {
    ap::RaceDayStore store;
    fctest::SetRacers(store, {DetailRecord()});
    // `SelectedRacerNo` picks the record the window shows by its registration number.
    store.SelectedRacerNo = 4321;
    ap::Form4 form(store);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.windowTitle(), QStringLiteral("ファン手帳選手データ"));
    EXPECT_EQ(form.TitleLabel->text(), QStringLiteral("ファン手帳選手データ"));
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.No->text(), QStringLiteral("4321"));
    EXPECT_EQ(form.KN_Name->text().trimmed(), QStringLiteral("峰　竜太"));
    EXPECT_EQ(form.K_Name->text().trimmed(), QStringLiteral("ﾐﾈ ﾘｭｳﾀ"));
    EXPECT_EQ(form.Class->text(), QStringLiteral("A1"));
    EXPECT_EQ(form.YY->text(), QStringLiteral("S45"));
    EXPECT_EQ(form.MM->text(), QStringLiteral("3"));
    EXPECT_EQ(form.DD->text(), QStringLiteral("12"));
    EXPECT_EQ(form.Sex->text(), QStringLiteral("男"));
    EXPECT_EQ(form.Win->text(), QStringLiteral(".50"));
    EXPECT_EQ(form.F_Win->text(), QStringLiteral(".0"));
    EXPECT_EQ(form.AveStart->text(), QStringLiteral("0.17"));
    EXPECT_EQ(form.Power->text(), QStringLiteral("68.50"));
    EXPECT_EQ(form.St_Count_Kikan->text(), QStringLiteral("2023/11/01"));
    EXPECT_EQ(form.Yousei_Ki->text(), QStringLiteral("85"));
    EXPECT_EQ(form.S_Count[0]->text(), QStringLiteral("42"));
    EXPECT_EQ(form.CF_Win[0]->text(), QStringLiteral("73.1"));
    EXPECT_EQ(form.S1_Count[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(form.S_Count[5]->text(), QStringLiteral("0"));

    // Names to the left, identity values centred, figures to the right; bold 9 point.
    EXPECT_TRUE(form.KN_Name->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(form.No->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form.Win->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form.Ave_ST[3]->alignment() & Qt::AlignRight);
    EXPECT_TRUE(form.Win->font().bold());
    EXPECT_EQ(form.Win->font().pointSize(), 9);
    // Array labels carry object names of the form name_index, so a lookup by name reaches the same
    // label as the array element.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("S2_Count_5")), form.S2_Count[5]);
    // Every value fits its label.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // Only labels marked with the "value" property are measured, which leaves captions out.
        if (!label->property("value").toBool()) continue;
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text().trimmed()))
            << label->objectName().toStdString();
    }
    form.Command1->click();
    EXPECT_FALSE(form.isVisible());
}

TEST(RacerDetailWindow, ANumberWithoutARecordShowsOnlyTheNumber) {
    ap::RaceDayStore store;
    fctest::SetRacers(store, {DetailRecord()});
    // 1234 has no record in the table, so only the number label is filled.
    store.SelectedRacerNo = 1234;
    bool checked = false;
    aptest::WhenModal<ap::Form4>([&checked](ap::Form4* form) {
        checked = form->No->text() == QStringLiteral("1234") && form->Win->text().isEmpty() &&
                  form->KN_Name->text().isEmpty() && form->S_Count[0]->text().isEmpty();
        form->Command1->click();
    });
    ap::ShowRacerDetail(store, nullptr);
    EXPECT_TRUE(checked);
}

TEST(AboutWindow, ShowsTitleVersionAndClosesOnOk) {
    ap::RaceDayStore store;
    bool checked = false;
    // The checks are gathered into one flag and tested after `ShowAbout` returns. A window that
    // never opens therefore leaves `checked` false, in addition to the failure `WhenModal`
    // reports.
    aptest::WhenModal<ap::frmAbout>([&checked](ap::frmAbout* about) {
        checked = about->windowTitle() == QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報") &&
                  about->lblTitle->text() == QStringLiteral("競艇予想Ａqua Prognosis") &&
                  about->Ver->text() == QStringLiteral("Version 3.23") &&
                  (about->Ver->alignment() & Qt::AlignRight) && !about->lblDescription->text().isEmpty() &&
                  about->picIcon->pixmap().width() > 0 && about->cmdOK->text() == QStringLiteral("OK") &&
                  !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        about->cmdOK->click();
    });
    ap::ShowAbout(store, nullptr);
    EXPECT_TRUE(checked);
}

TEST(HelpWindow, OpensAtTheContentsAndEveryLinkOfTheManualLeadsToAPage) {
    ap::HelpWindow* help = ap::OpenHelp(nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Aquaprognosis ヘルプ"));
    EXPECT_EQ(help->Browser->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("目次")));

    // A page away and back to the contents; a second request reuses the window.
    help->Browser->setSource(QUrl(QStringLiteral("qrc:/help/forecast.html")));
    EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("軸堅い")));
    EXPECT_TRUE(help->Back->isEnabled());
    EXPECT_EQ(ap::OpenHelp(nullptr), help);
    EXPECT_EQ(help->Browser->source(), QUrl(QStringLiteral("qrc:/help/index.html")));

    int pages = 0;
    // Group 1 is the target file without any fragment, and group 2 is an optional fragment
    // including its '#'. For example, href="forecast.html#x" yields "forecast.html" and "#x".
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
    for (QDirIterator it(QStringLiteral(":/help")); it.hasNext();) {
        QFile page(it.next());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        ++pages;
        for (auto m = href.globalMatch(html); m.hasNext();) {
            const auto match = m.next();
            const QString target = match.captured(1);
            // An empty target comes from a same-page link such as href="#x". These are skipped, so
            // their anchors are not checked.
            if (target.isEmpty()) continue;
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + target)) << page.fileName().toStdString()
                                                                          << " links to " << target.toStdString();
            // The anchor must appear as name="..." text in the linked file. An anchor written only
            // as id= would fail here.
            if (match.hasCaptured(2)) {
                QFile linked(QStringLiteral(":/help/") + target);
                ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
                const QString anchor = match.captured(2).mid(1);
                EXPECT_TRUE(QString::fromUtf8(linked.readAll()).contains(QStringLiteral("name=\"%1\"").arg(anchor)))
                    << target.toStdString() << "#" << anchor.toStdString();
            }
        }
    }
    // The lower bound stops the link check from passing vacuously if the help resources were not
    // found.
    EXPECT_GE(pages, 8);
    help->Close->click();
}

// Records each address it is given and then reports that no browser could open it.
class FailingBrowser : public ap::ScriptedPlatform {
public:
    bool OpenUrl(std::u16string_view url) override {
        openedUrls.emplace_back(url);
        return false;
    }
};

TEST(HomePage, AddressFromTheSettingsFileOrTheDefault) {
    aptest::TempDir dir;
    // With no settings file in the folder, the built-in default address is returned.
    EXPECT_EQ(ap::HomePageAddress(dir.text()), u"https://kelp-works.example/aquaprog/");
    // The HomePage value is stored with surrounding spaces in a [WEB] section after another
    // section. The expected result shows those spaces trimmed.
    aptest::WriteBytes(dir / "AquaProg.ini", "[PATH]\r\nF_Format=1\r\n[WEB]\r\nHomePage= http://example.jp/ap/ \r\n");
    EXPECT_EQ(ap::HomePageAddress(dir.text()), u"http://example.jp/ap/");
}

TEST(HomePage, OpensOnlyWebAddressesAndSaysWhenItCannot) {
    ap::ScriptedPlatform platform;
    EXPECT_TRUE(ap::OpenHomePage(platform, u"https://kelp-works.example/aquaprog/"));
    ASSERT_EQ(platform.openedUrls.size(), 1u);
    EXPECT_TRUE(platform.messages.empty());

    // Each rejected address produces a warning made of the fixed text, "\r" and the address,
    // including the empty one.
    for (const char16_t* bad : {u"file:///etc/passwd", u"javascript:alert(1)", u"/usr/bin/xterm", u""}) {
        EXPECT_FALSE(ap::OpenHomePage(platform, bad));
        ASSERT_FALSE(platform.messages.empty());
        EXPECT_EQ(platform.messages.back().text, u"ホームページのアドレスが正しくありません。\r" + std::u16string(bad));
        EXPECT_EQ(platform.messages.back().icon, ap::MsgIcon::Warning);
    }
    // Still one opened address, so no rejected address ever reached the platform.
    EXPECT_EQ(platform.openedUrls.size(), 1u);

    FailingBrowser noBrowser;
    // A well-formed address the platform cannot open gets its own message, different from the one
    // for a bad address.
    EXPECT_FALSE(ap::OpenHomePage(noBrowser, u"http://example.jp/"));
    ASSERT_EQ(noBrowser.messages.size(), 1u);
    EXPECT_EQ(noBrowser.messages[0].text, u"ホームページを開けませんでした。\rhttp://example.jp/");
}

}  // namespace

namespace {

// Pictures of the view windows for a visual check; runs only when AQ_SHOTS_DIR names a folder.
TEST(ViewShots, WritesPicturesOfTheViews) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "AQ_SHOTS_DIR not set";

    // A store with a loaded day is used, with its race position, venue and racer table then set
    // for these windows.
    ap::RaceDayStore store = aptest::RealDayStore();
    store.WK_RCnt = 1;
    store.WK_Race = 1;
    store.Jyo = u"桐生";
    fctest::SetRacers(store, {DetailRecord()});
    store.SelectedRacerNo = 4321;

    ap::Form8 members(store);
    members.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&members));
    members.grab().save(folder + QStringLiteral("/member_list.png"));
    // One click on the score header sorts descending, so the second picture shows the highest
    // scores first.
    ClickHeader(members.ListView1, ap::kMemberScore);
    members.grab().save(folder + QStringLiteral("/member_list_by_score.png"));

    ap::Form4 detail(store);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    detail.grab().save(folder + QStringLiteral("/racer_detail.png"));

    // The about window is built from the store's version string directly rather than through
    // `ShowAbout`, so it is not modal and can be captured.
    ap::frmAbout about(store.AppVersion);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    about.grab().save(folder + QStringLiteral("/about.png"));

    ap::HelpWindow* help = ap::OpenHelp(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    help->grab().save(folder + QStringLiteral("/help_contents.png"));
    help->Browser->setSource(QUrl(QStringLiteral("qrc:/help/forecast.html")));
    help->grab().save(folder + QStringLiteral("/help_forecast.png"));
    help->close();
}

}  // namespace
