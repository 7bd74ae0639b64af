// The panel "オッズ・期待値" of the 舟券予想 tab: odds fetched off the window's thread through the
// fetch it is given (here the tests' own), the model's most likely tickets with probability, odds
// and expected return marked above the user's margin, the 120 trifectas sortable, the time and age
// of the odds, one line on failure, and never one race's odds beside another race's probabilities.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>

#include "core/app_settings.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/entry_file.h"
#include "model/model_forecast.h"
#include "model/training.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "model_files.h"
#include "test_support.h"
#include "ui/entry_window.h"
#include "ui/main_window.h"
#include "ui/model_panel.h"
#include "ui/odds_panel.h"
#include "ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using aptest::Q;

// Win probabilities worked by hand with the Harville rule (each later place shared out in
// proportion to the boats left): exacta 1-2 = .40 × .25/.60 = 1/6, 2-1 = .25 × .40/.75 = 2/15,
// quinella 1=2 = 0.3, trifecta 1-2-3 = .40 × .25/.60 × .15/.35 = 1/14.
ap::RaceProbabilities HandModel() {
    return ap::CombinationProbabilities({0.40, 0.25, 0.15, 0.10, 0.06, 0.04});
}

ap::OddsQuery Query(int race) { return {"20230603", 12, race, u"/nowhere"}; }

void Put(ap::RaceOdds& odds, ap::OddsKind kind, std::array<int, 3> boats, double price) {
    ap::KindOdds* k = nullptr;
    for (ap::KindOdds& each : odds.Kinds)
        if (each.Kind == kind) k = &each;
    if (!k) k = &odds.Kinds.emplace_back(ap::KindOdds{kind, {}});
    k->Prices.push_back({boats, price, price});
}

// Odds of the race of `query`: the hand-worked prices below, every other trifecta but 6-5-4 (a
// scratched boat's cell: no price) at 2.0 plus the sum of its boats (8.0 to 17.0: none worth 0.5).
ap::RaceOdds HandOdds(const ap::OddsQuery& query) {
    ap::RaceOdds odds;
    odds.Date = query.Date;
    odds.Venue = query.Venue;
    odds.Race = query.Race;
    odds.Updated = "9:02";
    odds.Fetched = "2023-06-03 09:05:00";
    Put(odds, ap::OddsKind::Win, {1, 0, 0}, 2.8);       // .40 × 2.8 = 1.12
    Put(odds, ap::OddsKind::Win, {2, 0, 0}, 3.6);       // .25 × 3.6 = 0.90
    Put(odds, ap::OddsKind::Exacta, {1, 2, 0}, 6.3);    // 1/6 × 6.3 = 1.05
    Put(odds, ap::OddsKind::Quinella, {1, 2, 0}, 3.0);  // 0.3 × 3.0 = 0.90
    Put(odds, ap::OddsKind::Trifecta, {1, 2, 3}, 21.0); // 1/14 × 21 = 1.50
    // Trio 1=2=3 has no price.
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
            for (int c = 1; c <= 6; ++c) {
                if (a == b || b == c || a == c || (a == 1 && b == 2 && c == 3) || (a == 6 && b == 5 && c == 4)) continue;
                Put(odds, ap::OddsKind::Trifecta, {a, b, c}, 2.0 + a + b + c);
            }
    return odds;
}

// A fetch that answers at once with what `answer` gives and counts its calls.
struct FakeSource {
    std::function<ap::RaceOddsOutcome(const ap::OddsQuery&)> answer;
    std::shared_ptr<std::vector<ap::OddsQuery>> asked = std::make_shared<std::vector<ap::OddsQuery>>();
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

    ap::OddsSource Source() {
        return [answer = answer, asked = asked, lock = lock](const ap::OddsQuery& q, const std::function<bool()>&) {
            {
                std::lock_guard<std::mutex> hold(*lock);
                asked->push_back(q);
            }
            return answer(q);
        };
    }
};

ap::RaceOddsOutcome Fetched(const ap::OddsQuery& q) { return {HandOdds(q), {}}; }

// Runs the panel's fetch to its end.
void FetchAndWait(ap::OddsPanel& panel) {
    int ended = 0;
    const auto connection = QObject::connect(&panel, &ap::OddsPanel::fetchEnded, [&] { ++ended; });
    panel.Fetch();
    EXPECT_TRUE(aptest::WaitFor([&] { return ended > 0; }));
    QObject::disconnect(connection);
}

// The row of `table` whose column `column` reads `text`, -1 when none does.
int RowOf(const QTableWidget* table, int column, const QString& text) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, column) && table->item(r, column)->text() == text) return r;
    return -1;
}

class OddsPanelTest : public ::testing::Test {
protected:
    aptest::TempDir app;
    ap::OddsPanel panel{app.text()};

    void SetUp() override {
        panel.resize(700, 400);
        panel.SetClock([] { return QDateTime(QDate(2023, 6, 3), QTime(9, 8, 30)); });
        panel.show();
    }
    QString Cell(const QTableWidget* table, int row, int column) { return table->item(row, column)->text(); }
    bool Marked(const QTableWidget* table, int row) {
        return table->item(row, 0)->background().style() != Qt::NoBrush;
    }
};

// The model's most likely tickets of each bet type with probability, odds and expected return
// against hand-worked values, marked above the margin; a new margin marks anew and is kept.
TEST_F(OddsPanelTest, ExpectedReturnsOfTheModelsTicketsAgainstHandWorkedValuesMarkedAboveTheMargin) {
    FakeSource fake{Fetched};
    panel.SetSource(fake.Source());
    panel.ShowRace(Query(1), HandModel());
    EXPECT_EQ(panel.OddsStatus->text(), Q(ap::kOddsHint));
    EXPECT_TRUE(panel.FetchButton->isEnabled());
    EXPECT_DOUBLE_EQ(panel.MarginBox->value(), 1.0);
    FetchAndWait(panel);
    ASSERT_TRUE(panel.Odds().has_value());
    ASSERT_EQ(fake.asked->size(), 1u);
    EXPECT_EQ(fake.asked->front(), Query(1));
    EXPECT_EQ(panel.OddsStatus->text(), QStringLiteral("オッズ更新時間 9:02（取得 3分前）"));

    const QTableWidget* best = panel.BestTable;
    EXPECT_EQ(best->rowCount(), 5 * ap::kOddsTicketsPerKind);
    struct Case {
        const char* kind;
        const char* ticket;
        const char* probability;
        const char* odds;
        const char* value;  // at margin 1.00
        bool marked;
        bool markedAt110;
    };
    const Case cases[] = {
        {"単勝", "1", "40.0％", "2.8", "★1.12", true, true},
        {"単勝", "2", "25.0％", "3.6", "0.90", false, false},
        {"単勝", "3", "15.0％", "－", "－", false, false},
        {"２連単", "1-2", "16.7％", "6.3", "★1.05", true, false},
        {"２連複", "1=2", "30.0％", "3.0", "0.90", false, false},
        {"３連単", "1-2-3", "7.1％", "21.0", "★1.50", true, true},
        {"３連複", "1=2=3", "", "－", "－", false, false},
    };
    for (const Case& c : cases) {
        int row = -1;
        for (int r = 0; r < best->rowCount(); ++r)
            if (Cell(best, r, 0) == QString::fromUtf8(c.kind) && Cell(best, r, 1) == QString::fromUtf8(c.ticket)) row = r;
        ASSERT_GE(row, 0) << c.kind << " " << c.ticket;
        if (*c.probability) EXPECT_EQ(Cell(best, row, 2), QString::fromUtf8(c.probability)) << c.ticket;
        EXPECT_EQ(Cell(best, row, 3), QString::fromUtf8(c.odds)) << c.ticket;
        EXPECT_EQ(Cell(best, row, 4), QString::fromUtf8(c.value)) << c.ticket;
        EXPECT_EQ(Marked(best, row), c.marked) << c.ticket;
    }
    // Each kind's tickets in the model's order, most likely first.
    EXPECT_EQ(Cell(best, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(best, 3, 1), QStringLiteral("1-2"));
    EXPECT_EQ(Cell(best, 9, 1), QStringLiteral("1-2-3"));

    panel.MarginBox->setValue(1.10);
    for (const Case& c : cases) {
        int row = -1;
        for (int r = 0; r < best->rowCount(); ++r)
            if (Cell(best, r, 0) == QString::fromUtf8(c.kind) && Cell(best, r, 1) == QString::fromUtf8(c.ticket)) row = r;
        EXPECT_EQ(Marked(best, row), c.markedAt110) << c.ticket;
        EXPECT_EQ(Cell(best, row, 4).startsWith(QStringLiteral("★")), c.markedAt110) << c.ticket;
    }
    EXPECT_EQ(ap::ReadAppSettings(app.text()).OddsMargin, u"1.10");
    // A panel opened later starts from the margin kept.
    ap::OddsPanel again(app.text());
    EXPECT_DOUBLE_EQ(again.MarginBox->value(), 1.10);
}

// All 120 trifectas, by expected return at first (those without a price last), and by the
// column whose heading is clicked; a new margin keeps the order chosen.
TEST_F(OddsPanelTest, TheTrifectaTableHoldsAll120AndSortsByTheColumnChosen) {
    FakeSource fake{Fetched};
    panel.SetSource(fake.Source());
    panel.ShowRace(Query(1), HandModel());
    FetchAndWait(panel);
    QTableWidget* table = panel.TrifectaTable;
    ASSERT_EQ(table->rowCount(), 120);
    QSet<QString> tickets;
    for (int r = 0; r < 120; ++r) tickets.insert(Cell(table, r, 0));
    EXPECT_EQ(tickets.size(), 120);

    auto column = [&](int c) {
        std::vector<double> keys;
        for (int r = 0; r < table->rowCount(); ++r) keys.push_back(table->item(r, c)->data(Qt::UserRole).toDouble());
        return keys;
    };
    auto descending = [](const std::vector<double>& keys) { return std::is_sorted(keys.rbegin(), keys.rend()); };
    EXPECT_TRUE(descending(column(3)));
    EXPECT_EQ(Cell(table, 119, 0), QStringLiteral("6-5-4"));
    EXPECT_EQ(Cell(table, 119, 3), QStringLiteral("－"));
    // The best value is 1-2-3 (1.50; the next, 2-1-3, is worth 0.46).
    EXPECT_EQ(Cell(table, 0, 0), QStringLiteral("1-2-3"));
    EXPECT_EQ(Cell(table, 0, 3), QStringLiteral("★1.50"));
    // Numbers sort as numbers, not as texts ("9.5" after "10.0" as text would put it first).
    QHeaderView* head = table->horizontalHeader();
    auto click = [&](int section) {
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(head->sectionViewportPosition(section) + 4, head->height() / 2));
    };
    click(2);
    const std::vector<double> odds = column(2);
    EXPECT_TRUE(std::is_sorted(odds.begin(), odds.end()) || descending(odds));
    EXPECT_NE(odds.front(), odds.back());
    click(1);
    if (!descending(column(1))) click(1);
    EXPECT_TRUE(descending(column(1)));
    EXPECT_EQ(Cell(table, 0, 0), QStringLiteral("1-2-3"));  // the model's likeliest
    panel.MarginBox->setValue(2.0);
    EXPECT_TRUE(descending(column(1)));
    EXPECT_EQ(Cell(table, 0, 3), QStringLiteral("1.50"));
}

// A failure is one line in the panel, in place of odds shown before.
TEST_F(OddsPanelTest, AFailureIsOneLineAndLeavesNoOddsShown) {
    struct Case {
        const char* name;
        std::function<ap::RaceOddsOutcome(const ap::OddsQuery&)> answer;
        QString line;
    };
    const Case cases[] = {
        {"the fetch's own line",
         [](const ap::OddsQuery&) {
             return ap::RaceOddsOutcome{std::nullopt, u"オッズのページ（odds3t）の表が想定と違います。"};
         },
         QStringLiteral("オッズのページ（odds3t）の表が想定と違います。")},
        {"no line given", [](const ap::OddsQuery&) { return ap::RaceOddsOutcome{}; }, Q(ap::kOddsFailed)},
        {"a raise", [](const ap::OddsQuery&) -> ap::RaceOddsOutcome { throw std::runtime_error("socket"); },
         Q(ap::kOddsFailed)},
        {"another race's odds", [](const ap::OddsQuery& q) { return Fetched(Query(q.Race + 1)); },
         Q(ap::kOddsOtherRace)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource good{Fetched};
        panel.SetSource(good.Source());
        panel.ShowRace(Query(1), HandModel());
        FetchAndWait(panel);
        ASSERT_TRUE(panel.Odds().has_value());

        FakeSource bad{c.answer};
        panel.SetSource(bad.Source());
        FetchAndWait(panel);
        EXPECT_EQ(panel.OddsStatus->text(), c.line);
        EXPECT_TRUE(panel.OddsStatus->property("failure").toBool());
        EXPECT_FALSE(panel.Odds().has_value());
        EXPECT_FALSE(panel.BestTable->isVisible());
        EXPECT_FALSE(panel.TrifectaTable->isVisible());
        EXPECT_TRUE(panel.FetchButton->isEnabled());  // the user can try again
    }
}

// The button waits for what it needs, and says why in the panel's line.
TEST_F(OddsPanelTest, NothingToFetchWithoutModelDateOrSource) {
    FakeSource fake{Fetched};
    struct Case {
        const char* name;
        std::optional<ap::OddsQuery> query;
        std::optional<ap::RaceProbabilities> model;
        bool source;
        const char16_t* line;
    };
    const Case cases[] = {
        {"no model", Query(1), std::nullopt, true, ap::kOddsNoModel},
        {"no date", std::nullopt, HandModel(), true, ap::kOddsNoRaceDate},
        {"no fetch", Query(1), HandModel(), false, ap::kOddsNoSource},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.SetSource(c.source ? fake.Source() : ap::OddsSource{});
        panel.ShowRace(c.query, c.model);
        EXPECT_EQ(panel.OddsStatus->text(), Q(c.line));
        EXPECT_FALSE(panel.FetchButton->isEnabled());
        panel.Fetch();
        QApplication::processEvents();
        EXPECT_FALSE(panel.Fetching());
    }
    EXPECT_TRUE(fake.asked->empty());
}

// A race change clears the odds; odds that arrive after the change (fetched for the race left)
// are dropped, and the fetch was told to give up.
TEST_F(OddsPanelTest, ARaceChangeNeverLeavesOneRacesOddsBesideAnothersProbabilities) {
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto toldToStop = std::make_shared<std::atomic<bool>>(false);
    panel.SetSource([open, entered, toldToStop](const ap::OddsQuery& q, const std::function<bool()>& cancelled) {
        entered->store(true);
        open.wait();
        toldToStop->store(cancelled());
        return Fetched(q);
    });
    panel.ShowRace(Query(1), HandModel());
    int ended = 0;
    QObject::connect(&panel, &ap::OddsPanel::fetchEnded, [&] { ++ended; });
    panel.Fetch();
    ASSERT_TRUE(aptest::WaitFor([&] { return entered->load(); }));
    EXPECT_FALSE(panel.FetchButton->isEnabled());
    EXPECT_EQ(panel.OddsStatus->text(), Q(ap::kOddsFetching));

    ap::RaceProbabilities other = ap::CombinationProbabilities({0.1, 0.1, 0.1, 0.1, 0.1, 0.5});
    panel.ShowRace(Query(2), other);
    gate->set_value();
    ASSERT_TRUE(aptest::WaitFor([&] { return ended == 1; }));
    EXPECT_TRUE(toldToStop->load());
    EXPECT_FALSE(panel.Odds().has_value());
    EXPECT_FALSE(panel.BestTable->isVisible());
    EXPECT_EQ(panel.OddsStatus->text(), Q(ap::kOddsHint));
    EXPECT_TRUE(panel.FetchButton->isEnabled());

    // Race 2's own odds are shown; the same race shown again keeps them, with their age anew.
    FetchAndWait(panel);
    ASSERT_TRUE(panel.Odds().has_value());
    EXPECT_EQ(panel.Odds()->Race, 2);
    EXPECT_EQ(RowOf(panel.BestTable, 1, QStringLiteral("6")), 0);  // the other model's favourite
    panel.SetClock([] { return QDateTime(QDate(2023, 6, 3), QTime(10, 17, 0)); });
    panel.ShowRace(Query(2), other);
    EXPECT_TRUE(panel.Odds().has_value());
    EXPECT_EQ(panel.OddsStatus->text(), QStringLiteral("オッズ更新時間 9:02（取得 1時間12分前）"));
    // Another race, and a race whose model has no forecast, clear them.
    panel.ShowRace(Query(3), other);
    EXPECT_FALSE(panel.Odds().has_value());
    EXPECT_FALSE(panel.BestTable->isVisible());
    FetchAndWait(panel);
    panel.ShowRace(Query(3), std::nullopt);
    EXPECT_FALSE(panel.Odds().has_value());
    EXPECT_EQ(panel.OddsStatus->text(), Q(ap::kOddsNoModel));
}

TEST(OddsPanelTexts, TimeAndAgeOfTheOdds) {
    struct Case {
        const char* updated;
        const char* fetched;
        QTime now;
        const char* text;
    };
    const Case cases[] = {
        {"9:02", "2023-06-03 09:05:00", QTime(9, 8, 30), "オッズ更新時間 9:02（取得 3分前）"},
        {"9:02", "2023-06-03 09:05:00", QTime(9, 5, 59), "オッズ更新時間 9:02（取得 たった今）"},
        {"9:02", "2023-06-03 09:05:00", QTime(9, 4, 0), "オッズ更新時間 9:02（取得 たった今）"},  // a clock set back
        {"9:02", "2023-06-03 09:05:00", QTime(10, 5, 0), "オッズ更新時間 9:02（取得 1時間前）"},
        {"15:41", "2023-06-03 09:05:00", QTime(11, 17, 0), "オッズ更新時間 15:41（取得 2時間12分前）"},
        {"", "2023-06-03 09:05:00", QTime(9, 7, 0), "オッズ更新時間 －（取得 2分前）"},
        {"9:02", "", QTime(9, 7, 0), "オッズ更新時間 9:02"},
        {"9:02", "03/06/2023 9:05", QTime(9, 7, 0), "オッズ更新時間 9:02"},
    };
    for (const Case& c : cases) {
        ap::RaceOdds odds;
        odds.Updated = c.updated;
        odds.Fetched = c.fetched;
        EXPECT_EQ(ap::OddsTimeText(odds, QDateTime(QDate(2023, 6, 3), c.now)), QString::fromUtf8(c.text)) << c.fetched;
    }
}

TEST(OddsPanelTexts, TheMarginOfTheSettingsFile) {
    const std::pair<std::u16string, double> cases[] = {
        {u"", 1.0},   {u"1.25", 1.25}, {u" 2 ", 2.0},  {u"0.5", 0.5},  {u"9.99", 9.99}, {u"abc", 1.0},
        {u"0.1", 1.0}, {u"10", 1.0},    {u"nan", 1.0}, {u"inf", 1.0},  {u"-1.5", 1.0},  {u"1,5", 1.0},
    };
    for (const auto& [text, margin] : cases) EXPECT_DOUBLE_EQ(ap::OddsMarginOfSetting(text), margin) << aptest::Q(text.c_str()).toStdString();
    for (double margin : {0.5, 1.0, 1.05, 2.4, 9.99}) EXPECT_DOUBLE_EQ(ap::OddsMarginOfSetting(ap::OddsMarginSetting(margin)), margin);
    EXPECT_EQ(ap::OddsMarginSetting(1.0), u"1.00");
}

// In the main window: beside the model's panel in the 舟券予想 tab, F5 fetches the odds of the race
// shown with its date, venue and race, and the next race clears them.
class OddsInTheWindow : public ::testing::Test {
protected:
    aptest::TempDir app, files;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;

    void SetUp() override {
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        aptest::WriteModelFiles(files.path());
        ap::AppSettings settings;
        settings.ModelFile = ap::FromUtf8((files / "model.ubj").string());
        settings.HistoryDb = ap::FromUtf8((files / "history.db").string());
        ap::WriteAppSettings(settings, store.AppFolder);
        fs::copy_file(aptest::TestData("history/b230603.lzh"), files / "b230603.lzh");
        ASSERT_TRUE(ap::LoadEntryFile(store, platform, nullptr, ap::FromUtf8((files / "b230603.lzh").string())).loaded);
        store.WK_RCnt = 1;
        store.WK_Race = 1;
    }
};

TEST_F(OddsInTheWindow, F5FetchesTheRaceShownAndTheNextRaceClearsIt) {
    ap::Form1 form(store, platform);
    FakeSource fake{Fetched};
    form.OddsView->SetSource(fake.Source());
    form.resize(1366, 768);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    {
        // The day loaded and its first venue chosen as a user does, in the entry window.
        ap::Form2 entry(store, platform, &form);
        platform.files.push_back(ap::FromUtf8((files / "b230603.lzh").string()));
        entry.Command1->click();
        entry.Command3[ap::VenueNumberOfSlot(store.Day, 1)]->click();
    }
    ASSERT_EQ(store.WK_RCnt, 1);
    ASSERT_EQ(store.WK_Race, 1);
    form.SSTab1->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_TRUE(form.OddsView->isVisible());
    EXPECT_EQ(form.OddsView->OddsStatus->text(), Q(ap::kOddsHint));

    int ended = 0;
    QObject::connect(form.OddsView, &ap::OddsPanel::fetchEnded, [&] { ++ended; });
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(aptest::WaitFor([&] { return ended == 1; }));
    ASSERT_EQ(fake.asked->size(), 1u);
    const ap::OddsQuery asked = fake.asked->front();
    EXPECT_EQ(asked.Date, "20230603");
    EXPECT_EQ(asked.Venue, ap::VenueNumberOfSlot(store.Day, 1));
    EXPECT_GE(asked.Venue, 1);
    EXPECT_LE(asked.Venue, 24);
    EXPECT_EQ(asked.Race, 1);
    EXPECT_EQ(asked.AppFolder, store.AppFolder);
    ASSERT_TRUE(form.OddsView->Odds().has_value());
    EXPECT_TRUE(form.OddsView->TrifectaTable->isVisible());
    // The model's favourite in the panel above is the first 単勝 row below.
    ASSERT_TRUE(form.ModelView->Probabilities().has_value());
    const ap::WinProbabilities& win = form.ModelView->Probabilities()->Win;
    const int favourite = static_cast<int>(std::max_element(win.begin(), win.end()) - win.begin()) + 1;
    EXPECT_EQ(form.OddsView->BestTable->item(0, 1)->text(), QString::number(favourite));

    // With the odds shown the window still fits a 1280x800 and a 1366x768 screen.
    const QSize least = form.minimumSize().expandedTo(form.minimumSizeHint());
    EXPECT_LE(least.width(), 1280);
    EXPECT_LE(least.height(), 768 - 60);

    // PageDown, from the margin's box or the table as from anywhere in the window, is the next race.
    form.OddsView->MarginBox->setFocus();
    ASSERT_TRUE(aptest::WaitFor([&] { return form.OddsView->MarginBox->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(store.WK_Race, 2);
    EXPECT_DOUBLE_EQ(form.OddsView->MarginBox->value(), 1.0);
    EXPECT_FALSE(form.OddsView->Odds().has_value());
    EXPECT_FALSE(form.OddsView->TrifectaTable->isVisible());
    EXPECT_EQ(fake.asked->size(), 1u);

    // Race 2's odds from its own fetch; PageUp from the table goes back and clears them.
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(aptest::WaitFor([&] { return ended == 2; }));
    ASSERT_EQ(fake.asked->size(), 2u);
    EXPECT_EQ(fake.asked->back().Race, 2);
    ASSERT_TRUE(form.OddsView->Odds().has_value());
    form.OddsView->TrifectaTable->setFocus();
    ASSERT_TRUE(aptest::WaitFor([&] { return form.OddsView->TrifectaTable->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QApplication::processEvents();
    EXPECT_EQ(store.WK_Race, 1);
    EXPECT_FALSE(form.OddsView->Odds().has_value());

    // Once the results file is beside the entry file, the race's result takes the odds' column.
    fs::copy_file(aptest::TestData("history/k230603.lzh"), files / "k230603.lzh");
    form.ShowCurrentRace();
    QApplication::processEvents();
    EXPECT_TRUE(form.ResultFrame->isVisible());
    EXPECT_FALSE(form.OddsView->isVisible());
    EXPECT_LE(form.minimumSizeHint().width(), 1280);
}

TEST_F(OddsInTheWindow, Pictures) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)}) {
        ap::Form1 form(store, platform);
        FakeSource fake{Fetched};
        form.OddsView->SetSource(fake.Source());
        form.OddsView->SetClock([] { return QDateTime(QDate(2023, 6, 3), QTime(9, 8, 30)); });
        form.resize(size);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.ShowCurrentRace();
        form.SSTab1->setCurrentIndex(2);
        FetchAndWait(*form.OddsView);
        QApplication::processEvents();
        EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/odds_panel_%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

}  // namespace
