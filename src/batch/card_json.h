// The race card, the forecast and the result panel of one race as a JSON object, keyed by the
// names the windows give these values (`N_No`, `Ninki`, `ForecastPicksText`, ...). Per-boat values
// are arrays in boat order; texts are UTF-8.
#pragma once

#include <array>
#include <string>

namespace ap {

class RaceDay;
struct RaceCard;
struct Forecast;
struct ResultPanel;
struct ModelForecast;

// The race of `card` in `day`. `summary` is the race's result summary (the result panel's);
// `panel` is null when no results file was found for the race day; `model`, when given, becomes
// the "model" section (the learned model's forecast or the line saying why there is none).
std::string CardJson(const RaceDay& day, const RaceCard& card, const Forecast& forecast,
                     const std::array<std::u16string, 10>& summary, const ResultPanel* panel,
                     const ModelForecast* model = nullptr);

}  // namespace ap
