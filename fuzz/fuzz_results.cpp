// The results file on any bytes: the result panel and the race result window of every race of
// every venue the file names (and of a venue it does not name) never crash; AppError is the only
// way out.
#include <set>

#include "core/errors.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "results/race_result.h"
#include "results/result_panel.h"
#include "results/results_file.h"

namespace {

// Venues whose begin line the file holds, and one it cannot hold.
std::set<int> VenuesOf(const ap::ResultsFile& file) {
    std::set<int> venues{0};
    for (const std::u16string& line : file.Lines) {
        if (!ap::IsAnyVenueBeginLine(line)) continue;
        const long long v = ap::ReadInteger(ap::Left(ap::Trim(line), 2));
        if (v >= 1 && v <= 24) venues.insert(static_cast<int>(v));
    }
    return venues;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ap::ResultsFile file = ap::ResultsFileFromBytes(apfuzz::AsBytes(data, size));
    static const char16_t* const kPicks[] = {u" 1-2   1-3   2-1   3-1   4-5 ", u" 6-5   5-6 ", u""};
    for (int venue : VenuesOf(file)) {
        for (int race = 1; race <= 12; ++race) {
            for (const char16_t* picks : kPicks) {
                ap::ResultPanel panel;
                std::array<std::u16string, 10> summary;
                file.Next = 0;
                try {
                    ap::FillResultPanel(file, venue, race, picks, race % 2 ? u"連勝複式" : u"", panel, summary);
                } catch (const ap::AppError&) {
                }
            }
            ap::RaceResult result;
            file.Next = 0;
            try {
                ap::FillRaceResult(file, venue, race, result);
            } catch (const ap::AppError&) {
            }
        }
    }
    return 0;
}
