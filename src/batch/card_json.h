// The race card, the forecast and the result panel of one race as a JSON object, keyed by the
// names the windows give these values (`N_No`, `Ninki`, `ForecastPicksText`, ...). Per-boat values
// are arrays in boat order; texts are UTF-8.
#pragma once

#include <string>

namespace ap {

struct RaceDayStore;
struct RaceCard;
struct Forecast;
struct ResultPanel;

// `panel` is null when no results file was found for the race day.
std::string CardJson(const RaceDayStore& store, const RaceCard& card, const Forecast& forecast,
                     const ResultPanel* panel);

}  // namespace ap
