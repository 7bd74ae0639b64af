// The panel "学習モデル予想" in the 舟券予想 tab: the model's win probabilities as bars with their
// percentages and the most likely exactas and trifectas of the race shown, from the files the
// settings name; one line instead when the model file or the history database is missing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "core/app_settings.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "input/archive.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "model/training.h"
#include "model_files.h"
#include "test_support.h"
#include "ui/main_window.h"
#include "ui/model_panel.h"
#include "ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using aptest::Q;

class ModelPanelOnScreen : public ::testing::Test {
protected:
    aptest::TempDir app, files;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;

    void SetUp() override {
        store.AppFolder = app.text();
        store.ArchiveSupport = 1;
        // The day before the race day in the history; a small model trained on the fixture days.
        aptest::WriteModelFiles(files.path());
        fs::copy_file(aptest::TestData("history/b230603.lzh"), files / "b230603.lzh");
        ASSERT_TRUE(ap::LoadEntryFile(store, platform, nullptr, ap::FromUtf8((files / "b230603.lzh").string())).loaded);
        store.WK_RCnt = 1;
        store.WK_Race = 1;
    }

    void Settings(const fs::path& model, const fs::path& history) {
        ap::AppSettings settings = ap::ReadAppSettings(store.AppFolder);
        settings.ModelFile = ap::FromUtf8(model.string());
        settings.HistoryDb = ap::FromUtf8(history.string());
        ap::WriteAppSettings(settings, store.AppFolder);
    }
};

TEST_F(ModelPanelOnScreen, BarsPercentagesExactasAndTrifectasOfTheRace) {
    Settings(files / "model.ubj", files / "history.db");
    ap::ModelPanel panel;
    panel.resize(900, 300);
    panel.show();
    panel.ShowRace(store);
    EXPECT_FALSE(panel.ModelMessage->isVisible());

    const auto sources = ap::OpenModelSources((files / "model.ubj").string(), (files / "history.db").string());
    const ap::ModelForecast f = ap::ForecastWithModel(sources, store.Day, 1, 1, store.Day.EntryFileName);
    ASSERT_TRUE(f.Available);
    int widest = 0;
    for (int b = 0; b < 6; ++b) {
        EXPECT_EQ(panel.ModelPercent[b]->text(), QString::fromStdU16String(ap::ProbabilityText(f.Win[b])));
        widest = std::max(widest, panel.ModelBar[b]->width());
    }
    const int best = static_cast<int>(std::max_element(f.Win.begin(), f.Win.end()) - f.Win.begin());
    EXPECT_EQ(panel.ModelBar[best]->width(), widest);
    // One line each, the combinations apart by two full-width blanks.
    EXPECT_EQ(panel.ModelExactas->text().split(QStringLiteral("　　")).size(), ap::kShownExactas);
    EXPECT_EQ(panel.ModelTrifectas->text().split(QStringLiteral("　　")).size(), ap::kShownTrifectas);
    EXPECT_TRUE(panel.ModelExactas->text().startsWith(QString::fromStdString(ap::CombinationText(f.TopExactas[0]))));
}

// Where the model file holds the public's model of the payouts, each ticket shows its estimated
// return after its probability; a file without it shows the probabilities alone.
TEST_F(ModelPanelOnScreen, EstimatedReturnsWhereTheModelFileHoldsThePublicModel) {
    for (const char* file : {"public_model.ubj", "model.ubj"}) {
        SCOPED_TRACE(file);
        Settings(files / file, files / "history.db");
        ap::ModelPanel panel;
        panel.resize(900, 300);
        panel.show();
        panel.ShowRace(store);
        const auto sources = ap::OpenModelSources((files / file).string(), (files / "history.db").string());
        const ap::ModelForecast f = ap::ForecastWithModel(sources, store.Day, 1, 1, store.Day.EntryFileName);
        ASSERT_TRUE(f.Available);
        const bool withPublic = std::string(file) == "public_model.ubj";
        ASSERT_EQ(f.ExactaReturns.size(), withPublic ? f.TopExactas.size() : 0u);
        ASSERT_EQ(f.TrifectaReturns.size(), withPublic ? f.TopTrifectas.size() : 0u);
        // The row ends in what its tickets together are estimated to return; each ticket's own
        // return is in the row's tool tip.
        const QStringList exactas = panel.ModelExactas->text().split(QStringLiteral("　　"));
        ASSERT_EQ(exactas.size(), ap::kShownExactas + (withPublic ? 1 : 0));
        for (int i = 0; i < ap::kShownExactas; ++i)
            EXPECT_EQ(exactas[i], QString::fromStdString(ap::CombinationText(f.TopExactas[i])) + QStringLiteral("　") +
                                      QString::fromStdU16String(ap::ProbabilityText(f.TopExactas[i].Probability)));
        const QStringList tips = panel.ModelTrifectas->toolTip().split(QLatin1Char('\n'));
        ASSERT_EQ(tips.size(), ap::kShownTrifectas);
        double sum = 0;
        for (int i = 0; i < ap::kShownTrifectas; ++i) {
            const double r = withPublic ? f.TrifectaReturns[i] : 0;
            EXPECT_EQ(tips[i].endsWith(QStringLiteral("　回収%1％").arg(std::lround(r * 100))), withPublic) << tips[i].toStdString();
            sum += r;
        }
        if (withPublic) {
            EXPECT_EQ(panel.ModelTrifectas->text().section(QStringLiteral("　　"), -1),
                      QStringLiteral("推定回収率 %1％").arg(std::lround(sum / ap::kShownTrifectas * 100)));
            double exactaSum = 0;
            for (double r : f.ExactaReturns) exactaSum += r;
            EXPECT_EQ(exactas.back(), QStringLiteral("推定回収率 %1％").arg(std::lround(exactaSum / ap::kShownExactas * 100)));
        } else {
            EXPECT_FALSE(panel.ModelTrifectas->text().contains(QStringLiteral("回収")));
        }
    }
}

// Race after race the panel shows what the model gives each race on its own, reading the history
// once for the day; another day loaded is read anew.
TEST_F(ModelPanelOnScreen, EveryRaceOfTheDayFromOneReadOfTheHistory) {
    Settings(files / "model.ubj", files / "history.db");
    const auto sources = ap::OpenModelSources((files / "model.ubj").string(), (files / "history.db").string());
    ap::ModelPanel panel;
    panel.show();
    int races = 0;
    for (const fs::path& day : {files / "b230603.lzh", files / "days" / "b230602.lzh", files / "b230603.lzh"}) {
        SCOPED_TRACE(day.filename().string());
        ASSERT_TRUE(ap::LoadEntryFile(store, platform, nullptr, ap::FromUtf8(day.string())).loaded);
        for (int slot = 1; slot <= store.Day.Venues(); ++slot) {
            for (int race = 1; race <= store.Day.VenueRaceCount(slot); ++race) {
                store.WK_RCnt = slot;
                store.WK_Race = race;
                panel.ShowRace(store);
                const ap::ModelForecast f = ap::ForecastWithModel(sources, store.Day, slot, race, store.Day.EntryFileName);
                ASSERT_TRUE(f.Available);
                for (int b = 0; b < 6; ++b) EXPECT_EQ(panel.ModelPercent[b]->text(), QString::fromStdU16String(ap::ProbabilityText(f.Win[b])));
                EXPECT_EQ(panel.ModelTrifectas->text().split(QStringLiteral("　　")),
                          QString::fromStdU16String(ap::CombinationLines(f.TopTrifectas)).split('\n'));
                ++races;
            }
        }
    }
    EXPECT_GT(races, 100);
    EXPECT_EQ(panel.HistoryReads(), 3);
}

TEST_F(ModelPanelOnScreen, OneLineWhenTheModelOrTheHistoryIsMissingAndTheForecastStaysAsItWas) {
    const struct {
        fs::path model, history;
        const char16_t* line;
    } cases[] = {
        {files / "none.ubj", files / "history.db", ap::kNoModelFile},
        {files / "model.ubj", files / "none.db", ap::kNoHistoryDatabase},
    };
    for (const auto& c : cases) {
        Settings(c.model, c.history);
        ap::Form1 form(store, platform);
        form.ShowCurrentRace();
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_EQ(form.ModelView->ModelMessage->text(), Q(c.line));
        EXPECT_FALSE(form.ModelView->ModelMessage->isHidden());
        for (const QLabel* bar : form.ModelView->ModelBar) EXPECT_FALSE(bar->isVisibleTo(form.ModelView));
        // The panel sits in the 舟券予想 tab.
        EXPECT_TRUE(form.SSTab1->widget(2)->isAncestorOf(form.ModelView));
        EXPECT_EQ(form.SSTab1->tabText(2), QStringLiteral("舟券予想"));
    }
}

// With the model's figures shown, the window still fits a 1366x768 screen (less the title bar and
// a desktop panel) on every tab, and the panel's bars grow with the room it is given.
TEST_F(ModelPanelOnScreen, TheWindowWithTheModelsFiguresFitsA1366x768Screen) {
    // The model with the public's model: its lines are the longest.
    Settings(files / "public_model.ubj", files / "history.db");
    ap::Form1 form(store, platform);
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ShowCurrentRace();
    for (int tab = form.SSTab1->count() - 1; tab >= 0; --tab) {
        form.SSTab1->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    form.SSTab1->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_TRUE(form.ModelView->ModelMessage->isHidden());
    const QSize least = form.minimumSize().expandedTo(form.minimumSizeHint());
    EXPECT_LE(least.width(), 1366);
    EXPECT_LE(least.height(), 768 - 60);
    // Every bar and figure inside the window.
    for (int b = 0; b < 6; ++b) {
        const QRect bar(form.ModelView->ModelBar[b]->mapTo(&form, QPoint(0, 0)), form.ModelView->ModelBar[b]->size());
        EXPECT_TRUE(form.rect().contains(bar)) << b;
        const QRect figure(form.ModelView->ModelPercent[b]->mapTo(&form, QPoint(0, 0)), form.ModelView->ModelPercent[b]->size());
        EXPECT_TRUE(form.rect().contains(figure)) << b;
    }

    // Bars are shares of one full length that follows the panel's width.
    auto widest = [&] {
        int w = 0;
        for (const QLabel* bar : form.ModelView->ModelBar) w = std::max(w, bar->width());
        return w;
    };
    const int small = widest();
    const int shortBar = form.ModelView->ModelBar[0]->height();
    const int lowPanel = form.ModelView->height();
    form.resize(1920, 1080);
    QApplication::processEvents();
    EXPECT_GT(widest(), small * 5 / 4);
    // The panel and its bar also grow in height where the window has room, within bounds.
    EXPECT_GT(form.ModelView->ModelBar[0]->height(), shortBar);
    EXPECT_GT(form.ModelView->height(), lowPanel);
    EXPECT_LE(form.ModelView->height(), lowPanel * 3);
}

TEST_F(ModelPanelOnScreen, Pictures) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    for (const bool withFiles : {true, false}) {
        Settings(files / "public_model.ubj", withFiles ? files / "history.db" : files / "none.db");
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            ap::Form1 form(store, platform);
            form.resize(size);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            form.ShowCurrentRace();
            form.SSTab1->setCurrentIndex(2);
            QApplication::processEvents();
            EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/model_panel_%1_%2.png")
                                                      .arg(size.width())
                                                      .arg(withFiles ? QStringLiteral("shown") : QStringLiteral("missing"))));
        }
    }
}

}  // namespace
