// The forecast check on any two files: the input is the forecast file, the separator below, and
// the results file (no separator: both are the whole input). The walk never crashes; AppError is
// the only way out, and the report keeps what was written before it.
#include <cstring>

#include "core/errors.h"
#include "fuzz_support.h"
#include "results/forecast_check.h"
#include "results/results_file.h"

namespace {
constexpr std::string_view kSeparator = "\n=====AQ-SPLIT=====\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = apfuzz::AsBytes(data, size);
    const std::size_t cut = bytes.find(kSeparator);
    const std::string_view forecastBytes = cut == std::string_view::npos ? bytes : bytes.substr(0, cut);
    const std::string_view resultsBytes =
        cut == std::string_view::npos ? bytes : bytes.substr(cut + kSeparator.size());

    ap::ResultsFile forecast = ap::ResultsFileFromBytes(forecastBytes);
    ap::ResultsFile results = ap::ResultsFileFromBytes(resultsBytes);
    ap::CheckReport report;
    try {
        ap::CheckForecast(forecast, results, report);
        ap::CheckSummaryLines(report.Totals);
    } catch (const ap::AppError&) {
        ap::CheckSummaryLines(report.Totals);
    }
    return 0;
}
