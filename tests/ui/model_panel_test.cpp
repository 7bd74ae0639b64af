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
        fs::create_directories(files / "days");
        for (const char* name : {"b230601.lzh", "k230601.lzh", "b230602.lzh", "k230602.lzh"})
            fs::copy_file(aptest::TestData(std::string("history/") + name), files / "days" / name);
        {
            ap::RaceHistory h((files / "history.db").string());
            ap::UpdateHistory(h, ap::FromUtf8((files / "days").string()));
            ap::TrainSettings settings;
            settings.MaxRounds = 10;
            settings.Threads = 1;
            std::ostringstream log;
            ap::TrainWinModel(ap::BuildFeatureTable(h, 20230601, 20230601), ap::BuildFeatureTable(h, 20230602, 20230602),
                              settings, log)
                .Model->Save((files / "model.ubj").string());
        }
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
    EXPECT_EQ(panel.ModelExactas->text().split('\n').size(), ap::kShownExactas);
    EXPECT_EQ(panel.ModelTrifectas->text().split('\n').size(), ap::kShownTrifectas);
    EXPECT_TRUE(panel.ModelExactas->text().startsWith(QString::fromStdString(ap::CombinationText(f.TopExactas[0]))));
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

TEST_F(ModelPanelOnScreen, Pictures) {
    const QString folder = qEnvironmentVariable("AQ_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set AQ_SHOTS_DIR to write the pictures";
    QDir().mkpath(folder);
    for (const bool withFiles : {true, false}) {
        Settings(files / "model.ubj", withFiles ? files / "history.db" : files / "none.db");
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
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
