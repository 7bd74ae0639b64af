// The forecast over a full race day: 24 venues of 12 races against a racer table of 3000 records,
// as an output run for all venues computes it (race card, then ForecastRace in output mode), beside
// the forecast alone and the interactive mode. One racer in eight is a newcomer missing from the
// table, so the first-match scan of the forecast also runs over the whole table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/text.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "raceday/race_day_store.h"

namespace {

constexpr int kVenues = 24;
constexpr int kRacesPerVenue = 12;
constexpr int kRacers = 3000;

std::string Digits(std::mt19937& rng, int width, int max) {
    char field[16];
    std::snprintf(field, sizeof field, "%0*d", width, std::uniform_int_distribution<int>(0, max)(rng));
    return field;
}

std::string RegistrationNumber(int k) { return std::to_string(2000 + k); }

// A 412-byte record with the fields the forecast reads; the rest blanks.
ap::RacerRecord MakeRacer(std::mt19937& rng, int k) {
    std::string bytes(412, ' ');
    auto put = [&bytes](int first, const std::string& text) { bytes.replace(static_cast<size_t>(first - 1), text.size(), text); };
    put(1, RegistrationNumber(k));
    put(80, "0" + Digits(rng, 2, 30));
    for (int c = 1; c <= 6; ++c) {
        const int first = 83 + 13 * (c - 1);
        put(first, Digits(rng, 3, c == 1 ? 60 : 25));
        put(first + 3, Digits(rng, 4, 900));
        put(first + 7, Digits(rng, 3, 30));
        put(first + 10, Digits(rng, 3, 600));
    }
    put(171, Digits(rng, 4, 7000));
    return ap::RacerRecord(bytes);
}

std::u16string Rate(std::mt19937& rng, int width, int maxHundredths) {
    char field[16];
    const int v = std::uniform_int_distribution<int>(0, maxHundredths)(rng);
    std::snprintf(field, sizeof field, "%*d.%02d", width - 3, v / 100, v % 100);
    return ap::FromUtf8(field);
}

// A boat line with the columns the card reads: 3-6 number, 7-10 name, 19-58 rates, 72-73 早見.
std::u16string BoatLine(std::mt19937& rng, int boat) {
    std::u16string line = ap::IntegerText(boat) + u" ";
    // One racer in eight is a newcomer (numbers above the table's).
    const bool newcomer = std::uniform_int_distribution<int>(0, 7)(rng) == 0;
    const int k = newcomer ? kRacers + std::uniform_int_distribution<int>(0, 999)(rng)
                           : std::uniform_int_distribution<int>(0, kRacers - 1)(rng);
    line += ap::FromUtf8(RegistrationNumber(k)) + u"競艇太郎" + u"30" + u"東京" + u"52" + u"A1";
    line += Rate(rng, 5, 899) + Rate(rng, 6, 8000) + Rate(rng, 5, 899) + Rate(rng, 6, 8000);
    line += u"012" + Rate(rng, 6, 6000) + u"034" + Rate(rng, 6, 6000);
    line += u" 1 2 3 4 5 6  ";
    return line;
}

ap::RaceDayStore MakeRaceDay() {
    std::mt19937 rng(20240401);
    ap::RaceDayStore store;
    store.RacerTable.reserve(kRacers);
    for (int k = 0; k < kRacers; ++k) store.RacerTable.push_back(MakeRacer(rng, k));
    store.RacerCount = kRacers;
    store.Day.VenueCount = kVenues + 1;
    for (int slot = 1; slot <= kVenues; ++slot) {
        store.Day.VenueRaceCount(slot) = kRacesPerVenue;
        for (int race = 1; race <= kRacesPerVenue; ++race) {
            std::u16string number = race < 10 ? u" " + ap::IntegerText(race) : ap::IntegerText(race);
            // Every fourth race is a fixed-entry race.
            std::u16string name = race % 4 == 0 ? u" 一般戦　　　　　　進入固定" : u" 一般戦　　　　　　　　　　";
            store.Day.RaceHeaderLine(slot, race) = number + name + u" 締切予定１５：３０ 連単連複";
            for (int b = 1; b <= 6; ++b) store.Day.BoatLine(slot, race, b) = BoatLine(rng, b);
        }
    }
    return store;
}

ap::RaceDayStore& Day() {
    static ap::RaceDayStore store = MakeRaceDay();
    return store;
}

// What an output run for all venues computes per race.
void BM_OutputRunOverTheDay(benchmark::State& state) {
    ap::RaceDayStore& store = Day();
    int found = 0, fixed = 0;
    for (auto _ : state) {
        found = fixed = 0;
        for (int slot = kVenues; slot >= 1; --slot)
            for (int race = 1; race <= kRacesPerVenue; ++race) {
                ap::RaceCard card = ap::ReadRaceCard(store.Day, store.Racers(), {slot, race});
                ap::Forecast forecast = ap::ForecastRace(store.Racers(), card, ap::kForecastOutput);
                for (const ap::RacerJoin& racer : forecast.Racers) found += racer.Found;
                fixed += card.FixedEntryMark == u"進入固定";
            }
    }
    // Shows that the synthetic lines are read as intended (about 7 boats in 8 found, 72 fixed races).
    state.counters["boats_found"] = found;
    state.counters["fixed_entry_races"] = fixed;
    state.SetItemsProcessed(state.iterations() * kVenues * kRacesPerVenue);
}
BENCHMARK(BM_OutputRunOverTheDay)->Unit(benchmark::kMillisecond);

// The forecast alone, from cards built once.
void BM_ForecastRaceOverTheDay(benchmark::State& state) {
    ap::RaceDayStore& store = Day();
    const int mode = static_cast<int>(state.range(0));
    std::vector<ap::RaceCard> cards;
    for (int slot = 1; slot <= kVenues; ++slot)
        for (int race = 1; race <= kRacesPerVenue; ++race) {
            cards.push_back(ap::ReadRaceCard(store.Day, store.Racers(), {slot, race}));
        }
    for (auto _ : state)
        for (const ap::RaceCard& card : cards) benchmark::DoNotOptimize(ap::ForecastRace(store.Racers(), card, mode));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cards.size()));
}
BENCHMARK(BM_ForecastRaceOverTheDay)->Arg(ap::kForecastOutput)->Arg(ap::kForecastInteractive)->Unit(benchmark::kMillisecond);

}  // namespace
