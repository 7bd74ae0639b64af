// A generated race day on screen: loaded through the entry window, a venue chosen, races and
// venues stepped through in the main window; the card compared with the engine's race card and the
// result panel with the engine's result panel. (The generator's special blocks are listed at the
// top of tools/gen_raceday.cpp: block 1 refunds and voids, 2 cancelled, 3 without data, 4 eleven
// races, 5 not finished.)
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"
#include "input/racer_file.h"
#include "forecast/race_card.h"
#include "results/result_panel.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"
#include "raceday/result_commands.h"
#include "test_support.h"
#include "output/output_run.h"
#include "ui/check_dialog.h"
#include "ui/click_label.h"
#include "ui/entry_window.h"
#include "ui/forecast_view.h"
#include "ui/main_window.h"
#include "ui/member_list_window.h"
#include "ui/print_forecasts.h"
#include "ui/result_panel_view.h"
#include "ui/result_window.h"
#include "ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using aptest::Q;
using aptest::WhenModal;

constexpr int kNormalBlock = 1, kCancelledBlock = 2, kNoDataBlock = 3, kElevenRacesBlock = 4, kUnfinishedBlock = 5;

// Scripted services that can look at the windows when a message box would show.
class WatchingPlatform : public ap::ScriptedPlatform {
public:
    std::function<void()> onMessage;
    ap::MsgAnswer ShowMessage(void* owner, std::u16string_view text, ap::MsgIcon icon, ap::MsgButtons buttons) override {
        if (onMessage) onMessage();
        return ScriptedPlatform::ShowMessage(owner, text, icon, buttons);
    }
};

class RaceDayOnScreen : public ::testing::Test {
protected:
    aptest::TempDir data, app;
    ap::RaceDayStore store;
    WatchingPlatform platform;
    std::unique_ptr<ap::Form1> form;
    std::unique_ptr<QSignalSpy> shown;

    void SetUp() override {
        ASSERT_EQ(aptest::RunGenerator(data.path(), 7), 0);
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        ap::LoadRacerFile(store, data.text() + u"/fan2404.txt");
        form = std::make_unique<ap::Form1>(store, platform);
        shown = std::make_unique<QSignalSpy>(form.get(), &ap::Form1::raceShown);
        // Every race is drawn under the hourglass.
        QObject::connect(form.get(), &ap::Form1::raceShown, [this] { EXPECT_GT(platform.busyDepth, 0); });
    }
    void TearDown() override { EXPECT_EQ(platform.busyDepth, 0); }

    std::u16string DataFile(const char* name) const { return data.text() + u"/" + ap::FromUtf8(name); }

    // "出走表ファイル選択" in a fresh entry window, the chooser answering `path`.
    void Load(ap::Form2& entry, const std::u16string& path) {
        platform.files.push_back(path);
        entry.Command1->click();
    }

    int VenueOfSlot(int slot) const { return ap::VenueNumberOfSlot(store.Day, slot); }

    // The captions of the race card as the window shows them, in the card's order.
    static std::vector<QString> CardCaptions(const ap::Form1& f) {
        std::vector<QString> c{f.Race->text(), f.Race_Name->text(), f.Tel_Time->text(), f.Toriatukai->text()};
        for (const ap::RaceCardRow& r : f.Card) {
            for (const QLabel* l : std::initializer_list<const QLabel*>{r.N_No, r.N_Name, r.N_Nen, r.N_DATA1, r.N_Weight,
                                    r.N_CLASS, r.Z_Win, r.Z_Fuku, r.T_Win, r.T_Fuku, r.M_No, r.M_Fuku, r.B_No,
                                    r.B_Fuku, r.Hayami})
                c.push_back(l->text());
            for (const QLabel* l : r.Res) c.push_back(l->text());
        }
        return c;
    }
    static std::vector<QString> CardCaptions(const ap::RaceCard& card) {
        auto q = [](const std::u16string& t) { return QString::fromStdU16String(t); };
        std::vector<QString> c{q(card.Race), q(card.Race_Name), q(card.Tel_Time), q(card.Toriatukai)};
        for (int b = 0; b < 6; ++b) {
            for (const auto* a : {&card.N_No, &card.N_Name, &card.N_Nen, &card.N_DATA1, &card.N_Weight, &card.N_CLASS,
                                  &card.Z_Win, &card.Z_Fuku, &card.T_Win, &card.T_Fuku, &card.M_No, &card.M_Fuku,
                                  &card.B_No, &card.B_Fuku, &card.Hayami})
                c.push_back(q((*a)[b]));
            for (int k = 0; k < 6; ++k) c.push_back(q(card.Res[k][b]));
        }
        return c;
    }

    // The window shows the card the engine builds for the store's current race.
    void ExpectCardOfCurrentRace(const std::string& where) {
        ap::RaceDayStore copy = store;
        EXPECT_EQ(CardCaptions(*form), CardCaptions(aptest::CardOfCurrentRace(copy))) << where;
        EXPECT_EQ(form->Combo2->currentIndex(), store.WK_Race - 1) << where;
        EXPECT_EQ(form->Combo1->currentIndex(), store.WK_RCnt - 1) << where;
    }

    // Loads the day's plain entry file and chooses the venue of `slot` by its button.
    void LoadAndChoose(int slot) {
        ap::Form2 entry(store, platform, form.get());
        Load(entry, DataFile("B240401.TXT"));
        ASSERT_TRUE(store.Day.Venues() >= slot);
        entry.Command3[VenueOfSlot(slot)]->click();
        ASSERT_EQ(store.WK_RCnt, slot);
    }
};

TEST_F(RaceDayOnScreen, LoadEnablesTheVenuesFoundAndFillsTheVenueList) {
    ap::Form2 entry(store, platform, form.get());
    Load(entry, DataFile("B240401.TXT"));

    ASSERT_EQ(platform.choosers.size(), 1u);
    const std::vector<ap::FileFilter> expected = ap::EntryChooserFilters(1);
    ASSERT_EQ(platform.choosers[0].filters.size(), expected.size());
    EXPECT_EQ(platform.choosers[0].filters[0].pattern, expected[0].pattern);
    EXPECT_TRUE(platform.messages.empty());

    const std::vector<ap::VenueItem> items = ap::VenueItems(store.Day);
    ASSERT_EQ(items.size(), 8u);
    ASSERT_EQ(form->Combo1->count(), 8);
    std::vector<bool> enabled(25, false);
    for (size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(form->Combo1->itemText(static_cast<int>(k)).toStdU16String(), items[k].text);
        enabled[items[k].venue] = true;
    }
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(entry.Command3[n]->isEnabled(), enabled[n]) << "venue " << n;
    EXPECT_TRUE(entry.Command4->isEnabled());
    // No venue yet: nothing selected, nothing drawn.
    EXPECT_EQ(form->Combo1->currentIndex(), -1);
    EXPECT_EQ(form->Combo2->count(), 0);
    EXPECT_TRUE(form->Jyo->text().isEmpty());
    EXPECT_EQ(shown->count(), 0);
}

TEST_F(RaceDayOnScreen, AVenueButtonShowsItsFirstRaceOnceAndClosesTheEntryWindow) {
    ap::Form2 entry(store, platform, form.get());
    Load(entry, DataFile("B240401.TXT"));
    const int slot = kElevenRacesBlock;
    const int venue = VenueOfSlot(slot);
    entry.Command3[venue]->click();

    EXPECT_EQ(shown->count(), 1);
    EXPECT_EQ(entry.result(), QDialog::Accepted);
    EXPECT_EQ(form->Jyo->text().toStdU16String(), ap::VenueName(venue));
    EXPECT_EQ(form->Title->text().toStdU16String(), ap::Trim(store.Day.VenueTitleLine(slot)));
    EXPECT_EQ(form->Hizuke->text().toStdU16String(), ap::Left(store.Day.VenueDateLine(slot), 44));
    ASSERT_EQ(form->Combo2->count(), 11);
    EXPECT_EQ(form->Combo2->itemText(0), QStringLiteral("　1Ｒ"));
    EXPECT_EQ(form->Combo2->itemText(10), QStringLiteral("　11Ｒ"));
    EXPECT_EQ(store.WK_Race, 1);
    ExpectCardOfCurrentRace("race 1");
    EXPECT_FALSE(form->Card[0].N_No->text().isEmpty());
    // The forecast of the race is drawn with it.
    for (const QLabel* total : form->Forecasts().Total) EXPECT_FALSE(total->text().isEmpty());
    // With the forecast and the result drawn the window still fits a small screen.
    EXPECT_LE(form->minimumSizeHint().width(), 1280);
}

TEST_F(RaceDayOnScreen, AVenueWithoutDataOnlyWarns) {
    ap::Form2 entry(store, platform, form.get());
    Load(entry, DataFile("B240401.TXT"));
    const int venue = VenueOfSlot(kNoDataBlock);
    ASSERT_TRUE(entry.Command3[venue]->isEnabled());
    entry.Command3[venue]->click();

    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, ap::VenueName(venue) + u"競艇場\rこの場のデータ更新は、21:00に予定されています。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Warning);
    EXPECT_NE(entry.result(), QDialog::Accepted);
    EXPECT_TRUE(form->Jyo->text().isEmpty());
    EXPECT_EQ(shown->count(), 0);
}

TEST_F(RaceDayOnScreen, NextAndPreviousStepThroughTheRacesWithoutWrappingAround) {
    LoadAndChoose(kElevenRacesBlock);
    for (int race = 2; race <= 11; ++race) {
        form->Command3->click();
        ASSERT_EQ(store.WK_Race, race);
        ExpectCardOfCurrentRace("next to race " + std::to_string(race));
    }
    EXPECT_EQ(shown->count(), 11);
    const std::vector<QString> last = CardCaptions(*form);
    form->Command3->click();  // on the last race
    EXPECT_EQ(store.WK_Race, 11);
    EXPECT_EQ(CardCaptions(*form), last);
    EXPECT_EQ(shown->count(), 11);

    for (int race = 10; race >= 1; --race) form->Command4->click();
    EXPECT_EQ(store.WK_Race, 1);
    ExpectCardOfCurrentRace("back on race 1");
    EXPECT_EQ(shown->count(), 21);
    form->Command4->click();  // on race 1
    EXPECT_EQ(store.WK_Race, 1);
    EXPECT_EQ(shown->count(), 21);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(RaceDayOnScreen, ListSelectionsAreHandledOnceEach) {
    LoadAndChoose(kNormalBlock);
    shown->clear();

    form->Combo2->setCurrentIndex(6);  // by the program
    EXPECT_EQ(store.WK_Race, 7);
    EXPECT_EQ(shown->count(), 1);
    ExpectCardOfCurrentRace("race list");

    // The user picks with the keyboard: one change, one drawing.
    form->Combo2->setFocus();
    QTest::keyClick(form->Combo2, Qt::Key_Down);
    EXPECT_EQ(store.WK_Race, 8);
    EXPECT_EQ(shown->count(), 2);

    // Another venue: race 1 of it, drawn once.
    form->Combo1->setCurrentIndex(kElevenRacesBlock - 1);
    EXPECT_EQ(store.WK_RCnt, kElevenRacesBlock);
    EXPECT_EQ(store.WK_Race, 1);
    EXPECT_EQ(form->Combo2->count(), 11);
    EXPECT_EQ(form->Jyo->text().toStdU16String(), ap::VenueName(VenueOfSlot(kElevenRacesBlock)));
    EXPECT_EQ(shown->count(), 3);
    ExpectCardOfCurrentRace("venue list");

    // The user chooses the venue already shown again in the list's popup: it starts over at race 1.
    form->Command3->click();
    ASSERT_EQ(store.WK_Race, 2);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Chosen in the list's popup: the popup hands the chosen row over as a click on it does (a
    // simulated click right after the opening would be ignored, which made the test depend on timing).
    auto chooseInPopup = [&](int row) {
        QTest::mouseClick(form->Combo1, Qt::LeftButton);  // opens the popup
        QAbstractItemView* popup = form->Combo1->view();
        ASSERT_TRUE(aptest::WaitFor([&] { return popup->isVisible(); }));
        QWidget* container = popup->parentWidget();
        ASSERT_NE(container, nullptr);
        const QModelIndex index = popup->model()->index(row, 0);
        popup->setCurrentIndex(index);
        ASSERT_TRUE(QMetaObject::invokeMethod(container, "itemSelected", Q_ARG(QModelIndex, index)));
        form->Combo1->hidePopup();
    };
    chooseInPopup(kElevenRacesBlock - 1);
    EXPECT_EQ(store.WK_Race, 1);
    EXPECT_EQ(shown->count(), 5);
    // And another venue there: handled once.
    chooseInPopup(kNormalBlock - 1);
    EXPECT_EQ(store.WK_RCnt, kNormalBlock);
    EXPECT_EQ(shown->count(), 6);
}

TEST_F(RaceDayOnScreen, AVenueWithoutDataInTheListLeavesTheCardOnThePreviousRace) {
    LoadAndChoose(kNormalBlock);
    form->Command3->click();
    const std::vector<QString> before = CardCaptions(*form);
    const QString jyo = form->Jyo->text();
    const std::u16string noDataItem = form->Combo1->itemText(kNoDataBlock - 1).toStdU16String();
    shown->clear();

    form->Combo1->setCurrentIndex(kNoDataBlock - 1);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, noDataItem + u"競艇場\rこの場のデータ更新は、21:00に予定されています。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Warning);
    // After the message the list names the venue the card shows, not the one without data.
    EXPECT_EQ(form->Combo1->currentIndex(), kNormalBlock - 1);
    EXPECT_EQ(store.WK_RCnt, kNormalBlock);
    EXPECT_EQ(store.WK_Race, 2);
    EXPECT_EQ(CardCaptions(*form), before);
    EXPECT_EQ(form->Jyo->text(), jyo);
    EXPECT_EQ(shown->count(), 0);

    // Next race still moves within the venue that is current.
    form->Command3->click();
    EXPECT_EQ(store.WK_Race, 3);
    EXPECT_EQ(store.WK_RCnt, kNormalBlock);
}

TEST_F(RaceDayOnScreen, VenueKeysPassOverAVenueWithoutData) {
    LoadAndChoose(kCancelledBlock);
    struct Case {
        const char* what;
        int step;
        int slotBefore, slotAfter;
    };
    const Case cases[] = {
        {"Ctrl+PageDown", 1, kCancelledBlock, kElevenRacesBlock},
        {"Ctrl+PageUp", -1, kElevenRacesBlock, kCancelledBlock},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(store.WK_RCnt, c.slotBefore) << c.what;
        form->StepVenue(c.step);
        EXPECT_TRUE(platform.messages.empty()) << c.what;
        EXPECT_EQ(store.WK_RCnt, c.slotAfter) << c.what;
        EXPECT_EQ(store.WK_Race, 1) << c.what;
        ExpectCardOfCurrentRace(c.what);
    }
}

TEST_F(RaceDayOnScreen, HayamiJumpsToTheRaceItNamesAndIgnoresOthers) {
    LoadAndChoose(kElevenRacesBlock);
    // The first race with a racer who rides again later.
    int fromRace = 0, row = -1;
    for (int race = 1; race <= 11 && row < 0; ++race) {
        if (race > 1) form->Command3->click();
        for (int b = 0; b < 6; ++b) {
            if (ap::ReadInteger(form->Card[b].Hayami->text().toStdU16String()) > 0) {
                fromRace = race;
                row = b;
                break;
            }
        }
    }
    ASSERT_GE(row, 0) << "the generated day has racers riding twice";
    const int target = static_cast<int>(ap::ReadInteger(form->Card[row].Hayami->text().toStdU16String()));
    shown->clear();
    QTest::mouseDClick(form->Card[row].Hayami, Qt::LeftButton);
    EXPECT_EQ(store.WK_Race, target) << "from race " << fromRace;
    EXPECT_EQ(shown->count(), 1);
    ExpectCardOfCurrentRace("早見");

    // A number beyond the venue's races, and a blank, change nothing.
    for (const QString& text : {QStringLiteral("12"), QString()}) {
        form->Card[0].Hayami->setText(text);
        QTest::mouseDClick(form->Card[0].Hayami, Qt::LeftButton);
        EXPECT_EQ(store.WK_Race, target);
    }
    EXPECT_EQ(shown->count(), 1);
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(RaceDayOnScreen, ReloadingShowsNoVenueAndAFailedLoadKeepsTheDay) {
    LoadAndChoose(kNormalBlock);
    const std::vector<QString> card = CardCaptions(*form);
    const QString jyo = form->Jyo->text();

    // Opened again from the file menu: the venue buttons of the loaded day enabled; a bad file
    // changes nothing.
    std::set<int> venues;
    for (const ap::VenueItem& item : ap::VenueItems(store.Day)) venues.insert(item.venue);
    aptest::WriteBytes(data / "B240402.TXT", aptest::Sjis("STARTB\r\n23BBGN\r\n出走表の途中\r\n"));
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        for (int n = 1; n <= 24; ++n) EXPECT_EQ(entry->Command3[n]->isEnabled(), venues.count(n) == 1) << n;
        EXPECT_TRUE(entry->Command4->isEnabled());
        Load(*entry, DataFile("B240402.TXT"));
        for (int n = 1; n <= 24; ++n) EXPECT_EQ(entry->Command3[n]->isEnabled(), venues.count(n) == 1) << n;
        EXPECT_TRUE(entry->Command4->isEnabled());
        entry->reject();
    });
    form->mnuFileOpen->trigger();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text.rfind(ap::kNotAnEntryFile, 0), 0u);
    EXPECT_EQ(form->Combo1->count(), 8);
    EXPECT_EQ(form->Jyo->text(), jyo);
    EXPECT_EQ(CardCaptions(*form), card);
    EXPECT_EQ(store.WK_RCnt, kNormalBlock);

    // A good file: the venue list is filled again and the window shows no venue.
    ap::Form2 entry(store, platform, form.get());
    Load(entry, DataFile("B240401.TXT"));
    EXPECT_EQ(form->Combo1->count(), 8);
    EXPECT_EQ(form->Combo1->currentIndex(), -1);
    EXPECT_EQ(form->Combo2->count(), 0);
    for (const QLabel* l : {form->Jyo, form->Title, form->Hizuke, form->Race, form->Race_Name, form->Tel_Time,
                            form->Toriatukai})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    for (const QString& caption : CardCaptions(*form)) EXPECT_TRUE(caption.isEmpty());
    for (const QLabel* total : form->Forecasts().Total) EXPECT_TRUE(total->text().isEmpty());
    EXPECT_TRUE(form->ResultFrame->isHidden());
    EXPECT_TRUE(form->Command1->isHidden());
    // The race-day commands are guarded again.
    platform.messages.clear();
    form->Command3->click();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, ap::kNoRaceDayMessage);
}

TEST_F(RaceDayOnScreen, PlainAndArchiveLoadsShowTheSameCards) {
    auto cardsOf = [&](const char* file) {
        ap::RaceDayStore day;
        day.AppFolder = store.AppFolder;
        day.ArchiveSupport = 1;
        day.RacerTable = store.RacerTable;
        day.RacerCount = store.RacerCount;
        ap::Form1 main(day, platform);
        {
            ap::Form2 entry(day, platform, &main);
            Load(entry, DataFile(file));
            EXPECT_TRUE(entry.Command4->isEnabled()) << file;
            entry.Command3[ap::VenueNumberOfSlot(day.Day, kElevenRacesBlock)]->click();
        }
        std::vector<std::vector<QString>> cards{CardCaptions(main)};
        for (int race = 2; race <= 11; ++race) {
            main.Command3->click();
            cards.push_back(CardCaptions(main));
        }
        return cards;
    };
    const auto plain = cardsOf("B240401.TXT");
    const auto archive = cardsOf("b240401.lzh");
    EXPECT_EQ(plain, archive);
    EXPECT_FALSE(plain.front()[4].isEmpty());
    EXPECT_TRUE(platform.messages.empty());
    for (const auto& e : fs::directory_iterator(app.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("~")) << e.path();
}

TEST_F(RaceDayOnScreen, AllVenueRunFromTheEntryWindowLeavesItModelessAndShowsTheLastRace) {
    bool ran = false;
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        Load(*entry, DataFile("B240401.TXT"));
        entry->Command4->click();  // the chooser is cancelled: nothing happens
        EXPECT_TRUE(entry->isVisible());
        EXPECT_TRUE(platform.messages.empty());
        platform.files.push_back(DataFile("AP240401.TXT"));
        entry->Command4->click();
        ran = true;
    });
    form->show();
    form->mnuFileOpen->trigger();
    ASSERT_TRUE(ran);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, ap::kOutputDoneMessage);
    EXPECT_TRUE(fs::exists(data / "AP240401.TXT"));

    // The entry window is on screen again, modeless: the file menu cannot open a second one.
    ap::Form2* entry = form->EntryWindow();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_EQ(entry->windowModality(), Qt::NonModal);
    form->mnuFileOpen->trigger();
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[1].text, u"出走登録画面は既に表示されています。");
    EXPECT_EQ(platform.messages[1].icon, ap::MsgIcon::Error);

    // The main window shows the race the run ended on, its lists set to it.
    ASSERT_FALSE(store.Jyo.empty());
    EXPECT_EQ(form->Jyo->text().toStdU16String(), store.Jyo);
    EXPECT_EQ(form->Combo2->count(), store.Day.VenueRaceCount(store.WK_RCnt));
    ExpectCardOfCurrentRace("after the run");

    // A venue chosen there closes it for good.
    entry->Command3[VenueOfSlot(kNormalBlock)]->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->EntryWindow(), nullptr);
    EXPECT_EQ(store.WK_RCnt, kNormalBlock);
}

TEST_F(RaceDayOnScreen, SingleVenueRunAndMemberListFromTheToolbar) {
    LoadAndChoose(kElevenRacesBlock);
    for (int k = 0; k < 3; ++k) form->Command3->click();
    platform.files.push_back(DataFile("AP240401.TXT"));
    form->Command2->click();
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, ap::kOutputDoneMessage);
    // The run walked to the venue's last race; the window comes back to the race shown before.
    EXPECT_EQ(store.WK_RCnt, kElevenRacesBlock);
    EXPECT_EQ(store.WK_Race, 4);
    ExpectCardOfCurrentRace("after the run");

    bool listed = false;
    WhenModal<ap::Form8>([&](ap::Form8* list) {
        listed = true;
        list->reject();
    });
    form->Command5->click();
    EXPECT_TRUE(listed);
}

// The panel as drawn against what the engine computes for the same race.
void ExpectPanel(const ap::ResultPanelView& view, const ap::ResultPanel& p, const std::string& where) {
    EXPECT_EQ(!view.Picture3->isHidden(), p.Picture3Visible) << where;
    EXPECT_EQ(!view.Command1->isHidden(), p.Command1Visible) << where;
    EXPECT_EQ(!view.Tekityu->isHidden(), p.ShowTekityu) << where;
    EXPECT_EQ(view.Picture3->property("hit").toBool(), p.HitColours) << where;
    const std::pair<const QLabel*, const ap::PanelLabel*> labels[] = {
        {view.Haitou1, &p.Haitou1}, {view.Haitou2, &p.Haitou2}, {view.R_Ninki1, &p.R_Ninki1}, {view.R_Ninki2, &p.R_Ninki2}};
    for (const auto& [label, value] : labels) {
        EXPECT_EQ(!label->isHidden(), value->Visible) << where << " " << label->objectName().toStdString();
        if (value->Visible) EXPECT_EQ(label->text().toStdU16String(), value->Caption) << where;
    }
    const std::pair<const QLabel*, const ap::PanelPicture*> pictures[] = {
        {view.Result1, &p.Result1}, {view.Result2, &p.Result2}, {view.Result3, &p.Result3}, {view.Result4, &p.Result4},
        {view.R_Henkan[0], &p.R_Henkan[0]}, {view.R_Henkan[1], &p.R_Henkan[1]}, {view.R_Henkan[2], &p.R_Henkan[2]},
        {view.R_Henkan[3], &p.R_Henkan[3]}, {view.R_Henkan[4], &p.R_Henkan[4]}, {view.R_Henkan[5], &p.R_Henkan[5]}};
    for (const auto& [picture, value] : pictures) {
        EXPECT_EQ(!picture->isHidden(), value->Visible) << where << " " << picture->objectName().toStdString();
        if (value->Visible) {
            EXPECT_FALSE(picture->pixmap().isNull()) << where << " " << picture->objectName().toStdString();
        }
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(!view.Ya[i]->isHidden(), p.Ya[i]) << where << " Ya(" << i << ")";
}

TEST_F(RaceDayOnScreen, ResultPanelShowsTheResultOfEachRace) {
    struct Case {
        int slot, race;
        const char16_t* haitou1;  // the status shown, or nullptr for a payout
    };
    const Case cases[] = {
        {kNormalBlock, 1, nullptr},  {kNormalBlock, 2, nullptr},         {kNormalBlock, 3, nullptr},
        {kNormalBlock, 5, u"不成立 "}, {kNormalBlock, 9, u"不成立"},        {kCancelledBlock, 1, u"中止"},
        {kElevenRacesBlock, 4, nullptr}, {kUnfinishedBlock, 1, u"全レース終了未済"},
    };
    LoadAndChoose(kNormalBlock);
    for (const Case& c : cases) {
        const std::string where = "slot " + std::to_string(c.slot) + " race " + std::to_string(c.race);
        if (store.WK_RCnt != c.slot) form->Combo1->setCurrentIndex(c.slot - 1);
        form->Combo2->setCurrentIndex(c.race - 1);
        ASSERT_EQ(store.WK_RCnt, c.slot);
        ASSERT_EQ(store.WK_Race, c.race);

        // The engine on a copy of the store, from the panel state the race started with.
        ap::RaceDayStore copy = store;
        ap::ScriptedPlatform quiet;
        const std::u16string picks =
            aptest::ForecastOfCurrentRace(copy, aptest::CardOfCurrentRace(copy), ap::kForecastInteractive).Picks.ForecastPicksText;
        const ap::ResultPanel expected = ap::Result_Print(copy, quiet, nullptr, {copy.WK_RCnt, copy.WK_Race}, picks,
                                                          form->Toriatukai->text().toStdU16String(), form->ResultView->Current());
        ExpectPanel(*form->ResultView, expected, where);
        EXPECT_FALSE(form->ResultFrame->isHidden()) << where;
        EXPECT_FALSE(form->Command1->isHidden()) << where;
        if (c.haitou1) EXPECT_EQ(form->ResultView->Haitou1->text().toStdU16String(), c.haitou1) << where;
        else EXPECT_TRUE(form->ResultView->Haitou1->text().startsWith(QStringLiteral("配当 "))) << where;
    }
    EXPECT_TRUE(platform.messages.empty());

    // "レース結果詳細" opens the race result window.
    bool opened = false;
    WhenModal<ap::Form7>([&](ap::Form7* window) {
        opened = true;
        window->reject();
    });
    form->Command1->click();
    EXPECT_TRUE(opened);
}

TEST_F(RaceDayOnScreen, WithoutAResultsFileThePanelAndButtonStayHidden) {
    fs::remove(data / "K240401.TXT");
    fs::remove(data / "k240401.lzh");
    LoadAndChoose(kNormalBlock);
    EXPECT_TRUE(form->ResultFrame->isHidden());
    EXPECT_TRUE(form->Command1->isHidden());
    EXPECT_TRUE(form->ResultView->Tekityu->isHidden());
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(RaceDayOnScreen, AResultsFileCutShortHidesThePanelBeforeTheMessage) {
    fs::remove(data / "k240401.lzh");
    const std::string results = aptest::ReadBytes(data / "K240401.TXT");
    aptest::WriteBytes(data / "K240401.TXT", results.substr(0, 40));
    bool panelHiddenAtMessage = false;
    platform.onMessage = [&] { panelHiddenAtMessage = form->ResultFrame->isHidden(); };
    LoadAndChoose(kNormalBlock);
    ASSERT_EQ(platform.messages.size(), 1u);
    EXPECT_EQ(platform.messages[0].text, u"AP予想結果ファイルまたは、競走結果ファイルフォーマットが違います。");
    EXPECT_EQ(platform.messages[0].icon, ap::MsgIcon::Error);
    EXPECT_TRUE(panelHiddenAtMessage);
    EXPECT_EQ(shown->count(), 1);
}

// Pictures of a race day on screen for a look at the layout; only when AQ_SHOTS_DIR names a folder.
TEST_F(RaceDayOnScreen, Pictures) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    {
        ap::Form2 entry(store, platform, form.get());
        Load(entry, DataFile("B240401.TXT"));
        entry.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
        EXPECT_TRUE(entry.grab().save(folder + QStringLiteral("/entry_loaded.png")));
        entry.Command3[VenueOfSlot(kNormalBlock)]->click();
    }
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        form->resize(size);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        for (const int race : {1, 3, 5}) {
            form->Combo2->setCurrentIndex(race - 1);
            for (int tab = 0; tab < 3; ++tab) {
                form->SSTab1->setCurrentIndex(tab);
                QApplication::processEvents();
                EXPECT_TRUE(form->grab().save(
                    folder + QStringLiteral("/day_%1_race%2_tab%3.png").arg(size.width()).arg(race).arg(tab)));
            }
        }
        form->SSTab1->setCurrentIndex(0);
    }
}

}  // namespace

// The panel's colour as painted, sampled in a corner of its body (no control stands there).
QColor PanelColour(ap::Form1& form) {
    const QImage image = form.ResultPanel->grab().toImage();
    return image.pixelColor(2, 2);
}

// The first time the tab "舟券予想" shows after start-up, the panel has the colour of the race
// drawn last, whatever races were drawn while the tab was hidden.
TEST_F(RaceDayOnScreen, ResultPanelColourOnTheFirstShowingOfItsTabIsTheCurrentRaces) {
    LoadAndChoose(kNormalBlock);
    int hitRace = 0, missRace = 0;
    for (int race = 1; race <= store.Day.VenueRaceCount(kNormalBlock); ++race) {
        ap::RaceDayStore copy = store;
        copy.WK_Race = race;
        ap::ScriptedPlatform quiet;
        const ap::RaceCard card = aptest::CardOfCurrentRace(copy);
        const std::u16string picks = aptest::ForecastOfCurrentRace(copy, card, ap::kForecastInteractive).Picks.ForecastPicksText;
        const ap::ResultPanel p = ap::Result_Print(copy, quiet, nullptr, {kNormalBlock, race}, picks, card.Toriatukai, {});
        if (!p.Picture3Visible || !p.Status.empty()) continue;
        if (p.HitColours && !hitRace) hitRace = race;
        if (!p.HitColours && !missRace) missRace = race;
    }
    ASSERT_NE(hitRace, 0);
    ASSERT_NE(missRace, 0);

    const QColor white(255, 255, 255), cyan(0, 255, 255);
    struct Case {
        const char* what;
        std::vector<int> races;  // drawn in this order while the tab is hidden; the last stays
        QColor colour;
    };
    const Case cases[] = {
        {"a hit, then a miss", {hitRace, missRace}, white},
        {"a miss, then a hit", {missRace, hitRace}, cyan},
        {"a hit, a miss, a hit", {hitRace, missRace, hitRace}, cyan},
        {"a hit only", {hitRace}, cyan},
    };
    for (const Case& c : cases) {
        ap::RaceDayStore fresh;
        fresh.AppFolder = app.text();
        fresh.ArchiveSupport = 1;
        fresh.RacerTable = store.RacerTable;
        fresh.RacerCount = store.RacerCount;
        ap::Form1 main(fresh, platform);
        main.resize(1366, 768);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_EQ(main.SSTab1->currentIndex(), 0);
        {
            ap::Form2 entry(fresh, platform, &main);
            Load(entry, DataFile("B240401.TXT"));
            entry.Command3[VenueOfSlot(kNormalBlock)]->click();
        }
        for (int race : c.races) {
            main.Combo2->setCurrentIndex(race - 1);
            QCoreApplication::processEvents();
        }
        main.SSTab1->setCurrentIndex(2);
        QCoreApplication::processEvents();
        EXPECT_EQ(PanelColour(main), c.colour) << c.what << ": " << PanelColour(main).name().toStdString();
    }
}

// Output runs and printing walk the venue's races; afterwards the window shows the race the user
// was on, its lists set to it, not the last race written.
TEST_F(RaceDayOnScreen, OutputRunsAndPrintingComeBackToTheRaceShownBefore) {
    const bool printerAttached = !QPrinterInfo::defaultPrinterName().isEmpty();
    struct Case {
        const char* what;
        std::function<void()> run;
        const char16_t* done;  // the completion message
    };
    const Case cases[] = {
        {"toolbar output run", [&] {
             platform.files.push_back(DataFile("AP240401.TXT"));
             form->Command2->click();
         }, ap::kOutputDoneMessage},
        {"file menu output run", [&] {
             platform.files.push_back(DataFile("AP240401.TXT"));
             form->mnuFileOutput->trigger();
         }, ap::kOutputDoneMessage},
        {"all-venue run of the entry window", [&] {
             // The entry window stays on screen, modeless, after an earlier run.
             ASSERT_NE(form->EntryWindow(), nullptr);
             platform.files.push_back(DataFile("AP240401.TXT"));
             form->EntryWindow()->Command4->click();
         }, ap::kOutputDoneMessage},
        {"print", [&] {
             // Printing to a file, as the dialog offers it where no printer is attached.
             WhenModal<QPrintDialog>([&](QPrintDialog* dialog) { dialog->accept(); });
             form->mnuFilePrint->trigger();
         }, u"印刷完了"},
    };
    // A day loaded and written once from the entry window, which then stays, and a venue chosen.
    WhenModal<ap::Form2>([&](ap::Form2* entry) {
        Load(*entry, DataFile("B240401.TXT"));
        platform.files.push_back(DataFile("AP240401.TXT"));
        entry->Command4->click();  // the run ends the entry window's modal loop
    });
    form->mnuFileOpen->trigger();
    form->Combo1->setCurrentIndex(kElevenRacesBlock - 1);
    ASSERT_EQ(store.WK_RCnt, kElevenRacesBlock);
    for (const Case& c : cases) {
        if (printerAttached && std::string(c.what) == "print") continue;  // never print on paper in a test
        form->Combo2->setCurrentIndex(4);  // race 5
        platform.messages.clear();
        c.run();
        ASSERT_FALSE(platform.messages.empty()) << c.what;
        EXPECT_EQ(platform.messages.back().text, c.done) << c.what;
        EXPECT_EQ(store.WK_RCnt, kElevenRacesBlock) << c.what;
        EXPECT_EQ(store.WK_Race, 5) << c.what;
        ExpectCardOfCurrentRace(c.what);
    }
    if (!printerAttached) {
        // The printed file went where the dialog proposed it: the race files' folder, named after
        // the day and the venue.
        const std::u16string pdf = ap::ProposedPrintFile(store);
        EXPECT_EQ(pdf, DataFile("AP240401_") + store.Jyo + u".pdf");
        EXPECT_TRUE(fs::exists(ap::ToFsPath(pdf)));
    }
}

TEST_F(RaceDayOnScreen, TheCheckDialogOffersTheForecastFileJustWritten) {
    LoadAndChoose(kNormalBlock);
    auto proposed = [&] {
        QString text;
        WhenModal<ap::Form5>([&](ap::Form5* dialog) {
            text = dialog->Text1->text();
            dialog->reject();
        });
        form->mnuToolCheck->trigger();
        return text;
    };
    EXPECT_TRUE(proposed().isEmpty());  // nothing written yet
    platform.files.push_back(DataFile("APtest.TXT"));
    form->Command2->click();
    EXPECT_EQ(proposed().toStdU16String(), DataFile("APtest.TXT"));
    // A file that is gone is not proposed.
    fs::remove(ap::ToFsPath(DataFile("APtest.TXT")));
    EXPECT_TRUE(proposed().isEmpty());
}
