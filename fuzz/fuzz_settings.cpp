// The settings reader on any file, and a write into it read back: the reader never fails, and the
// key just written is found with the value written, whatever else the file holds.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::Settings(apfuzz::AsBytes(data, size));
    return 0;
}
