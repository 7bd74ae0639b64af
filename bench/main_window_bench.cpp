// The main window stepping through the real race day of tests/data/real on the offscreen platform:
// 次レース and a change of venue, each as the user sees it — race card, forecast, result panel
// and the repaint of the window at 1366x768. One iteration is one change; the window stays shown
// between iterations, so caches warm up as they do for a user working through a day. The "WithModel"
// cases fill the 学習モデル予想 panel too: the shipped model and a race history of the fixture days
// of tests/data/history (within the year before the real day), read once when the day's first race
// is shown, so an iteration is what a race change costs once the day is loaded.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/app_settings.h"
#include "core/platform.h"
#include "core/text.h"
#include "history/race_history.h"
#include "input/racer_file.h"
#include "model/model_forecast.h"
#include "raceday/entry_load.h"
#include "raceday/race_day_store.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/model_panel.h"

#ifndef AQ_REAL_DATA
#error "AQ_REAL_DATA names the folder of the real race day"
#endif
#ifndef AQ_HISTORY_DATA
#error "AQ_HISTORY_DATA names the folder of the fixture days of the race history"
#endif

namespace {

struct Bench {
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;
    std::unique_ptr<ap::Form1> form;
    QString appFolder;

    explicit Bench(bool withModel = false) {
        appFolder = QDir::tempPath() + (withModel ? QStringLiteral("/aq_main_window_bench_model")
                                                  : QStringLiteral("/aq_main_window_bench"));
        QDir().mkpath(appFolder);
        store.AppFolder = appFolder.toStdU16String() + u"/";
        store.ArchiveSupport = 1;
        if (withModel) {
            const std::string db = appFolder.toStdString() + "/history.db";
            QFile::remove(QString::fromStdString(db));
            {
                ap::RaceHistory history(db);
                ap::UpdateHistory(history, ap::FromUtf8(AQ_HISTORY_DATA));
            }
            ap::AppSettings settings = ap::ReadAppSettings(store.AppFolder);
            settings.ModelFile = ap::FromUtf8(ap::ShippedModelPath());
            settings.HistoryDb = ap::FromUtf8(db);
            ap::WriteAppSettings(settings, store.AppFolder);
        }
        const std::u16string real = ap::FromUtf8(AQ_REAL_DATA);
        ap::LoadRacerFile(store, real + u"/fan2210_excerpt_11rec.cp932.txt");
        form = std::make_unique<ap::Form1>(store, platform);
        const ap::EntryLoadResult loaded = ap::LoadEntryFile(store, platform, nullptr, real + u"/B240401.TXT");
        if (!loaded.loaded) throw std::runtime_error("the real entry file did not load");
        form->ShowLoadedRaceDay(loaded.venues);
        form->resize(1366, 768);
        form->show();
        form->Combo1->setCurrentIndex(0);
        Settle();
    }

    // Runs the events a change leaves behind, as the event loop would before the next frame: the
    // layout, and the repaint of everything that changed.
    void Settle() { QApplication::processEvents(); }
};

std::unique_ptr<Bench> theBench, theModelBench;

Bench& TheBench() {
    if (!theBench) theBench = std::make_unique<Bench>();
    return *theBench;
}

Bench& TheModelBench() {
    if (!theModelBench) theModelBench = std::make_unique<Bench>(true);
    return *theModelBench;
}

void NextRace(benchmark::State& state, int tab, Bench& b = TheBench()) {
    b.form->SSTab1->setCurrentIndex(tab);
    b.Settle();
    for (auto _ : state) {
        if (b.form->Combo2->currentIndex() == b.form->Combo2->count() - 1) {
            state.PauseTiming();
            b.form->Combo2->setCurrentIndex(0);
            b.Settle();
            state.ResumeTiming();
        }
        b.form->Command3->click();
        b.Settle();
    }
}

void VenueChange(benchmark::State& state, int tab) {
    Bench& b = TheBench();
    b.form->SSTab1->setCurrentIndex(tab);
    b.Settle();
    for (auto _ : state) {
        b.form->Combo1->setCurrentIndex((b.form->Combo1->currentIndex() + 1) % b.form->Combo1->count());
        b.Settle();
    }
}

void BM_NextRaceBasicTab(benchmark::State& state) { NextRace(state, 0); }
void BM_NextRaceEntryTab(benchmark::State& state) { NextRace(state, 1); }
void BM_NextRacePicksTab(benchmark::State& state) { NextRace(state, 2); }
void BM_NextRacePicksTabWithModel(benchmark::State& state) {
    Bench& b = TheModelBench();
    if (b.form->ModelView->ModelMessage->isVisible()) {
        const std::string why = b.form->ModelView->ModelMessage->text().toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    NextRace(state, 2, b);
}
void BM_VenueChangeBasicTab(benchmark::State& state) { VenueChange(state, 0); }
void BM_VenueChangePicksTab(benchmark::State& state) { VenueChange(state, 2); }

BENCHMARK(BM_NextRaceBasicTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRaceEntryTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRacePicksTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextRacePicksTabWithModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VenueChangeBasicTab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VenueChangePicksTab)->Unit(benchmark::kMillisecond);

// For comparison: a repaint of the whole window with nothing changed.
void BM_RepaintWholeWindow(benchmark::State& state) {
    Bench& b = TheBench();
    b.form->SSTab1->setCurrentIndex(0);
    b.Settle();
    for (auto _ : state) b.form->repaint();
}
BENCHMARK(BM_RepaintWholeWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ap::SetUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theBench.reset();  // the windows go before the application object
    theModelBench.reset();
    return 0;
}
