// The racer statistics file on any bytes: records are cut, and every field of every record is
// decoded, without a crash.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::RacerFile(apfuzz::AsBytes(data, size));
    return 0;
}
