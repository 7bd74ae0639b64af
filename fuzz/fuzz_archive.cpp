// The extractor on any bytes: never crashes, and leaves the target only after a success, as one
// regular file no larger than the cap.
#include <cstdlib>
#include <sys/stat.h>

#include "fuzz_support.h"
#include "input/archive.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = apfuzz::ScratchFolder();
    const auto archive = folder / "input.lzh";
    apfuzz::WriteFile(archive, apfuzz::AsBytes(data, size));

    const std::u16string folderText = ap::FromUtf8(folder.string());
    ap::IsLzhArchive(ap::FromUtf8(archive.string()));
    const bool ok = ap::ExtractArchive(nullptr, ap::FromUtf8(archive.string()), folderText, u"~out.tmp");

    const std::string target = (folder / "~out.tmp").string();
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    if (ok != exists) std::abort();  // a failure must not leave a file, a success must
    if (exists && (!S_ISREG(st.st_mode) || st.st_size > ap::kMaxExtractedBytes)) std::abort();
    ::unlink(target.c_str());
    return 0;
}
