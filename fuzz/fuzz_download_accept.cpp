// The download's acceptance test on any body: yes or no with its reason, never a crash, and a yes
// only for an archive the readers take.
#include "download_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    apfuzz::DownloadAccept(apfuzz::AsBytes(data, size));
    return 0;
}
