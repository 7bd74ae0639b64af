// Helpers shared by the tests: scratch folders, fixture paths, the race-day generator.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "output/forecast_file.h"
#include "raceday/race_day_store.h"

namespace aptest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::u16string text() const;  // the path as engine text, no trailing separator
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path TestData(const std::string& name);   // tests/data/<name>
std::filesystem::path RealData(const std::string& name);   // tests/data/real/<name>: the official files of one real day

std::string ReadBytes(const std::filesystem::path& p);
void WriteBytes(const std::filesystem::path& p, const std::string& bytes);
// Encodes UTF-8 text as code page 932 (the fixture texts are written in UTF-8 in the tests).
std::string Sjis(const std::string& utf8);

// True when `folder` holds a temporary file of an extraction ("~" + name + ".tmp").
bool HasTempFiles(const std::filesystem::path& folder);
// The number of the AppError `f` raises; 0 when it raises none.
int ErrorOf(const std::function<void()>& f);

// A race-day store holding the real day's entry file (tests/data/real/B240401.TXT); no racer
// file, no venue chosen.
ap::RaceDayStore RealDayStore();

// The card and the forecast of the store's current race (`WK_RCnt`, `WK_Race`), as the main
// window computes them.
inline ap::RaceCard CardOfCurrentRace(const ap::RaceDayStore& store) {
    return ap::ReadRaceCard(store.Day, store.Racers(), {store.WK_RCnt, store.WK_Race});
}
inline ap::Forecast ForecastOfCurrentRace(const ap::RaceDayStore& store, const ap::RaceCard& card, int mode) {
    return ap::ForecastRace(store.Racers(), card, mode);
}
// The store's race day and racer table as what forecast files are written from.
inline ap::ForecastSource SourceOf(const ap::RaceDayStore& store) {
    return {store.Day, store.Racers(), store.AppVersion};
}

// True once `condition` holds, polled within `limit` (for tests that wait on another process).
template <typename Condition>
bool Within(std::chrono::seconds limit, Condition condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the race-day generator with `seed` into `folder`; returns its exit status.
int RunGenerator(const std::filesystem::path& folder, unsigned seed, const std::string& extraArgs = "");

}  // namespace aptest
