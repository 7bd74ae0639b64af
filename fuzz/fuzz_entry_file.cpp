// The entry file on any bytes: the reader and the venue list never crash (AppError is the only way
// out), and the load the entry window starts from an archive either replaces the race day whole or
// leaves the one before it and tells why.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::EntryFile(apfuzz::AsBytes(data, size));
    return 0;
}
