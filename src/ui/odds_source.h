// Where the odds panel gets a race's odds from: one function, called off the window's thread, that
// fetches the current odds of one race (and records them, where the program keeps a record) and
// says in one line why when it cannot. The panel knows nothing of pages or connections; the tests
// give it a function of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "odds/odds.h"

namespace ap {

struct OddsQuery {
    std::string Date;          // "YYYYMMDD"
    int Venue = 0;             // 1..24
    int Race = 0;              // 1..12
    std::u16string AppFolder;  // the folder of the settings file (the addresses, the history database)

    bool operator==(const OddsQuery&) const = default;
};

struct RaceOddsOutcome {
    std::optional<RaceOdds> Odds;  // the odds fetched; none on failure
    std::u16string Failure;        // the one line saying why there are none
};

// Fetches the odds `query` names; `cancelled` is polled while waiting and receiving (true: give up
// soon, the outcome is then not shown). May raise; a raise is shown as a failure.
using OddsSource = std::function<RaceOddsOutcome(const OddsQuery& query, const std::function<bool()>& cancelled)>;

// The fetch the main window's panel uses (empty while the program has none: the panel then says so).
OddsSource ProgramOddsSource();

}  // namespace ap
