// The result readings of the main window's race on the store: the result panel (`Result_Print`)
// and the race result window's content (`ReadRaceResult`). Both find the results file that belongs
// to the store's `EntryFileName` in `DataFolder` (extracting an archive in `AppFolder`, with
// `owner` as owner window of the extraction's message), read the race from it and release the
// file on every path. Nothing here raises.
#pragma once

#include <string_view>

#include "core/platform.h"
#include "forecast/race_card.h"
#include "results/race_result.h"
#include "results/result_panel.h"
#include "raceday/race_day_store.h"

namespace ap {

// The result of race `at` (the race shown) for the panel. `toriatukai` is the bet types sold
// ("連勝複式", "連勝単式", ...); quinella hits count only when the race's forecast bets on the
// quinella (`QuinellaRace`), as in the forecast files and the check. `panel` is the panel as drawn
// now; the panel to draw next is returned. Its `Summary` gets entries 1, 3, 4 and 5 written (never
// cleared: a caller that wants the race's summary alone passes a panel with an empty one). No
// results file: the panel and the button hidden, nothing else changed.
ResultPanel Result_Print(RaceDayStore& store, PlatformServices& platform, void* owner, RaceRef at,
                         std::u16string_view picksText, std::u16string_view toriatukai,
                         ResultPanel panel = {});

// The result of the current race (venue of slot `WK_RCnt`, race `WK_Race`) for the result window.
RaceResult ReadRaceResult(RaceDayStore& store, PlatformServices& platform, void* owner);

}  // namespace ap
