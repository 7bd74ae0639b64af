// The race history's intake of a day on any bytes: the input is the results file, then
// apfuzz::kHistorySeparator and the entry file (no separator: no entry file). A refused day stores
// nothing; a day taken goes into a database in memory and comes back out whole.
#include "history_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::HistoryIngestion(apfuzz::AsBytes(data, size));
    return 0;
}
