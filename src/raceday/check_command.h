// The check dialog's command "照合開始" on the store: the messages, the extraction of an archived
// results file (in the store's `AppFolder`), the report-name chooser, the report (code page 932,
// CR LF) written as the check goes into a temporary file that a rename puts in its place, and the
// question whether to show it. The check itself is results/forecast_check.h.
#pragma once

#include <string_view>

#include "core/platform.h"
#include "results/forecast_check.h"
#include "raceday/race_day_store.h"

namespace ap {

// The command "照合開始" for the forecast file at `forecastPath` (the dialog's text), with
// `owner` as owner window of the messages, the extraction and the chooser.
CheckOutcome RunForecastCheck(RaceDayStore& store, PlatformServices& platform, void* owner,
                              std::u16string_view forecastPath, const CheckTargets& targets = {});

}  // namespace ap
