// The in-memory archive member reader on any bytes: the extractor's verdict and bytes, never a
// crash or a member over the cap.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::ArchiveMember(apfuzz::AsBytes(data, size));
    return 0;
}
