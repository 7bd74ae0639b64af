// The results file on any bytes: the result panel and the race result window of every race of
// every venue the file names (and of a venue it does not name) never crash; AppError is the only
// way out.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::Results(apfuzz::AsBytes(data, size));
    return 0;
}
