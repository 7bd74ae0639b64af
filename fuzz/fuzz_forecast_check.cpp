// The forecast check on any two files: the input is the forecast file, apfuzz::kCheckSeparator and
// the results file (no separator: both are the whole input). The walk never crashes; AppError is
// the only way out, and the report keeps what was written before it.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::ForecastCheck(apfuzz::AsBytes(data, size));
    return 0;
}
