// The settings reader on any file, and a write into it read back: the reader never fails, and the
// key just written is found with the value written, whatever else the file holds.
#include <cstdlib>

#include "core/errors.h"
#include "core/settings.h"
#include "core/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = apfuzz::ScratchFolder();
    apfuzz::WriteFile(folder / "AquaProg.ini", apfuzz::AsBytes(data, size));
    const std::u16string folderText = ap::FromUtf8(folder.string());

    for (const char16_t* key : {u"FanDATA", u"FanPATH", u"DataPATH", u"F_Format"}) {
        ap::ReadIniValue(ap::kSettingsSection, key, folderText);
        ap::ReadIniValue(u"path", key, folderText);
    }
    ap::ReadIniValue(u"", u"", folderText);

    try {
        ap::WriteIniValue(u"DataPATH", u"/data/レース/", folderText);
    } catch (const ap::AppError&) {
        return 0;
    }
    if (ap::ReadIniValue(ap::kSettingsSection, u"DataPATH", folderText) != u"/data/レース/") std::abort();
    return 0;
}
