// Pictures of the start-up windows for a visual check of the layout; runs only when
// AQ_SHOTS_DIR names a folder to write them into.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QPainter>
#include <QTest>
#include <set>

#include "core/platform.h"
#include "core/text.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "engine/forecast_test_helpers.h"
#include "test_support.h"
#include "ui/click_label.h"
#include "ui/entry_window.h"
#include "ui/main_window.h"
#include "ui/print_forecasts.h"
#include "ui/qt_platform.h"
#include "ui/settings_window.h"
#include "ui/splash_window.h"
#include "ui_helpers.h"

namespace {

// An empty result, whether the variable is unset or set to nothing, makes each test below skip
// before it writes or shows anything.
QString ShotsFolder() { return qEnvironmentVariable("AQ_SHOTS_DIR"); }

// Fills every label of the main window by hand, with no store or race file behind it, so the
// pictures show a full race card without loading data.
void FillSampleRace(ap::Form1& form) {
    form.Jyo->setText(QStringLiteral("大村"));
    form.Title->setText(QStringLiteral("おおむら桜祭り競走"));
    form.Hizuke->setText(QStringLiteral("   第　７日          ２０２４年　４月　１日                  ボートレース大　村"));
    form.Race->setText(QStringLiteral("１"));
    form.Race_Name->setText(QStringLiteral("一般　　　　"));
    form.Tel_Time->setText(QStringLiteral("１５：２０"));
    form.Toriatukai->setText(QStringLiteral("連単連複"));
    // One row per boat and one column per cell in the order of the cells array below. A wrong row
    // or column count would shift text into the wrong labels.
    const char* rows[6][14] = {
        {"4346", "前田健太", "38", "福岡", "57", "B1", "4.23", "24.14", "4.55", "23.08", "69", "33.33", "21", "41.36"},
        {"3741", "松尾基成", "49", "福岡", "58", "B1", "4.05", "18.63", "4.55", "22.64", "45", "42.55", "61", "32.43"},
        {"3809", "吉田　光", "48", "佐賀", "50", "B1", "5.19", "36.07", "5.00", "30.43", "29", "30.16", "76", "28.57"},
        {"3901", "松田憲幸", "46", "山口", "52", "B1", "4.99", "27.45", "5.38", "35.71", "74", "44.97", "24", "22.75"},
        {"5195", "北村寧々", "22", "長崎", "44", "B1", "4.38", "22.64", "3.03", "10.64", "67", "42.02", "23", "32.81"},
        {"5296", "永田　楽", "21", "愛知", "46", "B2", "1.62", "0.00", "0.00", "0.00", "53", "27.96", "17", "38.25"}};
    for (int b = 0; b < 6; ++b) {
        const ap::RaceCardRow& r = form.Card[b];
        QLabel* cells[] = {r.N_No,  r.N_Name, r.N_Nen, r.N_DATA1, r.N_Weight, r.N_CLASS, r.Z_Win,
                           r.Z_Fuku, r.T_Win, r.T_Fuku, r.M_No, r.M_Fuku, r.B_No, r.B_Fuku};
        for (int c = 0; c < 14; ++c) cells[c]->setText(QString::fromUtf8(rows[b][c]));
        // Each result column is a shift of 1 to 6, so every row and every column holds each boat
        // once. For example, b = 2 and d = 5 give (2 + 5) % 6 + 1 = 2.
        for (int d = 0; d < 6; ++d) r.Res[d]->setText(QString::number((b + d) % 6 + 1));
        // Only the odd indexes 1, 3 and 5 (boats 2, 4 and 6) get a mark, so both the filled and
        // the empty look appear in one picture.
        r.Hayami->setText(b % 2 ? QStringLiteral("8") : QString());
    }
    form.Combo1->addItem(QStringLiteral("　24　大村"));
    form.Combo2->addItem(QStringLiteral("　1Ｒ"));
}

TEST(Screenshots, StartUpWindows) {
    const QString folder = ShotsFolder();
    // GTEST_SKIP returns from the test, so nothing below runs without a target folder.
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    // mkpath also creates missing parent folders, and it does nothing if the folder is already
    // there.
    QDir().mkpath(folder);

    ap::frmSplash splash(u"3.23");
    splash.show();
    // Grabbing before the window is exposed could capture an unpainted surface, so the test stops
    // here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    EXPECT_TRUE(splash.grab().save(folder + QStringLiteral("/splash.png")));
    splash.close();

    // Each size builds a fresh store, platform and window, so no state from one size leaks into
    // the pictures of the other.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        ap::RaceDayStore store;
        ap::ScriptedPlatform platform;
        ap::Form1 form(store, platform);
        FillSampleRace(form);
        form.resize(size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (int tab = 0; tab < 3; ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            // Lets the tab switch lay out and repaint before the grab. Without it, the picture
            // could show the previous tab.
            QApplication::processEvents();
            EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/main_%1_tab%2.png").arg(size.width()).arg(tab)));
        }
        // Returns to the first tab so the entry window is pictured over the same view at both
        // sizes.
        form.SSTab1->setCurrentIndex(0);
        // The handler is registered before OpenEntryWindow so that it is in place when the entry
        // window appears. Its reject closes that window so the opening call can return.
        aptest::WhenModal<ap::Form2>([&](ap::Form2* entry) {
            // Lets pending paint and layout events of the newly shown entry window run before it
            // is grabbed.
            QTest::qWait(50);
            QPixmap shot = form.grab();
            QPainter painter(&shot);
            // The entry window's offset from the main window's top-left corner, so its picture is
            // painted where it sits on screen in the combined image.
            const QPoint at = entry->frameGeometry().topLeft() - form.geometry().topLeft();
            painter.drawPixmap(at, entry->grab());
            // Ends the painter before saving so all drawing is finished on the pixmap.
            painter.end();
            EXPECT_TRUE(shot.save(folder + QStringLiteral("/main_entry_%1.png").arg(size.width())));
            entry->grab().save(folder + QStringLiteral("/entry.png"));
            entry->reject();
        });
        form.OpenEntryWindow();
        // Same pattern as the entry window: register first, then open. Here only the settings
        // window itself is saved.
        aptest::WhenModal<ap::Form9>([&](ap::Form9* settings) {
            settings->grab().save(folder + QStringLiteral("/settings.png"));
            settings->reject();
        });
        form.OpenSettingsWindow();
    }
    {
        // The settings window of a first start: no racer file yet, the download offered.
        aptest::TempDir app;
        ap::RaceDayStore store;
        // An empty temporary folder as the application folder, so the window finds no racer file,
        // as on a first start.
        store.AppFolder = app.text();
        ap::ScriptedPlatform platform;
        ap::Form9 first(store, platform, nullptr, /*firstStart=*/true);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        EXPECT_TRUE(first.grab().save(folder + QStringLiteral("/settings_first_start.png")));
    }
}

// The real race day: each tab of a race at the two common screen sizes, a race whose racers the
// racer file partly lacks, and the entry window reopened over the loaded day.
TEST(Screenshots, RealRaceDay) {
    const QString folder = ShotsFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    // The folder of real race-day files named at build time, converted to UTF-16 for the store's
    // path functions.
    const std::u16string real = ap::FromUtf8(AQ_REAL_DATA);

    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        aptest::TempDir app;
        ap::RaceDayStore store;
        store.AppFolder = app.text();
        // Turns on archive support in the store for this day.
        store.ArchiveSupport = 1;
        ap::ScriptedPlatform platform;
        ap::Form1 form(store, platform);
        form.resize(size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const ap::EntryLoadResult loaded = ap::LoadEntryFile(store, platform, nullptr, real + u"/B240401.TXT");
        // Stops here if the real entry file cannot be loaded, because every later picture depends
        // on it.
        ASSERT_TRUE(loaded.loaded);
        // Every racer of the day's first venue has a record, but for boats 2 and 5 of race 1; the
        // racer of boat 3 of race 1 is a rookie without starts.
        auto numberOf = [&](int race, int b) { return ap::ToUtf8(ap::Mid(store.Day.BoatLine(1, race, b), 3, 4)); };
        const std::set<std::string> unknown{numberOf(1, 2), numberOf(1, 5)};
        const std::string rookie = numberOf(1, 3);
        std::vector<fctest::RacerBytes> racers;
        for (int race = 1; race <= store.Day.VenueRaceCount(1); ++race) {
            for (int b = 1; b <= 6; ++b) {
                const std::string number = numberOf(race, b);
                // These numbers get no record at all, so race 1 shows racers missing from the
                // racer file.
                if (unknown.count(number)) continue;
                if (number == rookie) {
                    // A racer with zero starts and all-zero start and ability figures, standing in
                    // for a rookie.
                    racers.push_back(fctest::RacerBytes(number).Starts(0).AverageStart("000").Ability("0000"));
                    continue;
                }
                // Varied but fixed figures per boat. For race 2, boat 3: 55 starts, average start
                // "0" + (10 + (14 + 9) % 15) = "018", ability 5250, course 3 with 23 and course 1
                // with 3. The modulo keeps the part after "0" between 10 and 24, so the string
                // always has three digits.
                racers.push_back(fctest::RacerBytes(number)
                                     .Starts(40 + b * 5)
                                     .AverageStart("0" + std::to_string(10 + (race * 7 + b * 3) % 15))
                                     .Ability(std::to_string(4500 + b * 250))
                                     .Course(b, 20 + b, "015")
                                     .Course(b == 1 ? 2 : 1, 3, "018"));
            }
        }
        // The racer data is set before ShowLoadedRaceDay so the shown races can find their racers.
        fctest::SetRacers(store, racers);
        form.ShowLoadedRaceDay(loaded.venues);
        form.Combo1->setCurrentIndex(0);
        form.Combo2->setCurrentIndex(1);  // race 2: every racer known
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (int tab = 0; tab < 3; ++tab) {
            form.SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/real_%1_tab%2.png").arg(tag).arg(tab)));
        }
        form.Combo2->setCurrentIndex(0);  // race 1: boats 2 and 5 without a record
        // Only the first and third tabs are captured for the race with missing records.
        for (int tab : {0, 2}) {
            form.SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/missing_%1_tab%2.png").arg(tag).arg(tab)));
        }
        aptest::WhenModal<ap::Form2>([&](ap::Form2* entry) {
            QTest::qWait(50);
            entry->grab().save(folder + QStringLiteral("/entry_reopened_%1.png").arg(tag));
            entry->reject();
        });
        // Reopens the entry window over the day that is already loaded. The handler above saves it
        // and closes it.
        form.OpenEntryWindow();
    }
}

// Qt's own dialogs as the program shows them: a question, the open and save choosers and the
// print dialog, all in Japanese.
TEST(Screenshots, StandardDialogs) {
    const QString folder = ShotsFolder();
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    // The real Qt platform rather than the scripted one, so Qt's own dialogs appear.
    ap::QtPlatform platform(QDir::tempPath());
    // Returns a handler that captures name and folder by value. It saves the dialog once it is
    // exposed, then rejects it so the blocking call returns.
    auto shoot = [&](const QString& name) {
        return [name, folder](QDialog* dialog) {
            QTest::qWaitForWindowExposed(dialog);
            dialog->grab().save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
            dialog->reject();
        };
    };
    // Each handler is registered right before the call that shows its dialog. The file dialog
    // pattern is used twice, once for each chooser in turn.
    aptest::WhenModal<QMessageBox>([&](QMessageBox* box) { shoot(QStringLiteral("question"))(box); });
    platform.ShowMessage(nullptr, u"処理を中断してもよろしいですか？", ap::MsgIcon::Question, ap::MsgButtons::YesNo);
    aptest::WhenModal<QFileDialog>([&](QFileDialog* d) { shoot(QStringLiteral("open_dialog"))(d); });
    platform.ShowOpenFileDialog(nullptr, {{u"出走ﾌｧｲﾙ(B*.TXT)", u"B*.txt"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}}, u"");
    aptest::WhenModal<QFileDialog>([&](QFileDialog* d) { shoot(QStringLiteral("save_dialog"))(d); });
    platform.ShowSaveFileDialog(nullptr, {{u"ﾃｷｽﾄﾌｧｲﾙ(*.txt)", u"*.txt"}}, u"", u"AP240401.txt");
    QPrinter printer;
    QPrintDialog print(&printer);
    // Applied before exec, so the picture shows the print dialog with the texts the program gives
    // it.
    ap::CompletePrintDialogTexts(print);
    aptest::WhenModal<QPrintDialog>([&](QPrintDialog* d) { shoot(QStringLiteral("print_dialog"))(d); });
    print.exec();
}

}  // namespace
