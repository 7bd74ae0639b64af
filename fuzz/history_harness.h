// The check the race history's fuzz target runs on one input (fuzz/fuzz_history.cpp; kept apart
// from harnesses.h, whose readers need no database library): a day's results and entry bytes go
// through the history's checks and, when they pass, into a database in memory and back out.
// AppError is the only way out of the readers; a database fault escapes, and a broken promise
// fails AQ_FUZZ_CHECK.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "fuzz_support.h"
#include "history/race_history.h"

namespace apfuzz {

// Splits the input into the results file and, after it, the entry file.
inline constexpr std::string_view kHistorySeparator = "\n=====AQ-SPLIT=====\n";

// The results bytes (and the entry bytes, when the input holds the separator): a day refused by
// the checks has no race to store; a day taken has races (unless it waits for its last results),
// and the database gives back as many races as went in, each with its venue, race, boats and
// payout lines, and the file recorded for the day.
inline void HistoryIngestion(std::string_view input) {
    constexpr int kDate = 20240401;
    const std::size_t split = input.find(kHistorySeparator);
    const std::string_view results = input.substr(0, split);
    std::optional<std::string_view> entry;
    if (split != std::string_view::npos) entry = input.substr(split + kHistorySeparator.size());

    ap::CheckedHistoryDay checked;
    try {
        checked = ap::CheckHistoryDay(kDate, results, entry);
    } catch (const ap::AppError&) {
        return;
    }
    if (!checked.Usable()) {
        AQ_FUZZ_CHECK(checked.Day.Races.empty());
        return;
    }
    if (checked.Day.Unfinished) return;
    AQ_FUZZ_CHECK(!checked.Day.Races.empty());

    // One database for the whole run: each input replaces the same day.
    static ap::RaceHistory history(":memory:");
    history.AddDay(checked.Day, {{u'K', u"K240401.TXT", static_cast<long long>(results.size()), 0, true}});
    const std::vector<ap::HistoryRace> stored = history.Races(kDate, kDate);
    AQ_FUZZ_CHECK(stored.size() == checked.Day.Races.size());
    for (std::size_t i = 0; i < stored.size() && i < checked.Day.Races.size(); ++i) {
        const ap::HistoryRace &out = stored[i], &in = checked.Day.Races[i];
        AQ_FUZZ_CHECK(out.Venue == in.Venue && out.Race == in.Race && out.Void == in.Void);
        AQ_FUZZ_CHECK(out.Venue >= 1 && out.Venue <= 24 && out.Race >= 1 && out.Race <= 12);
        AQ_FUZZ_CHECK(out.Payouts.size() == in.Payouts.size());
        for (int b = 0; b < ap::kHistoryBoats; ++b) {
            const ap::HistoryBoat &x = out.Boats[b], &y = in.Boats[b];
            AQ_FUZZ_CHECK(x.Boat == b + 1 && x.Racer == y.Racer && x.EntryKnown == y.EntryKnown);
            AQ_FUZZ_CHECK(x.Course == y.Course && x.Course >= 0 && x.Course <= ap::kHistoryBoats);
            AQ_FUZZ_CHECK(x.Place == y.Place && x.Place >= 0 && x.Place <= ap::kHistoryBoats);
        }
    }
    AQ_FUZZ_CHECK(history.SourcesOfDay(kDate).size() == 1);
}

}  // namespace apfuzz
