// The extractor on any bytes: never crashes, and leaves the target only after a success, as one
// regular file no larger than the cap.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::Archive(apfuzz::AsBytes(data, size));
    return 0;
}
