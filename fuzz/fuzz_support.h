// Shared by the fuzz targets: the check of a promise and a scratch folder of this process for the
// readers that take a path.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// A broken promise aborts the fuzzing run; the regression test defines it as a test expectation
// before including the harnesses.
#ifndef AQ_FUZZ_CHECK
#define AQ_FUZZ_CHECK(condition) \
    do {                         \
        if (!(condition)) std::abort(); \
    } while (false)
#endif

namespace apfuzz {

// A folder made once per fuzzing process and removed at exit.
inline const std::filesystem::path& ScratchFolder() {
    // Never destroyed, so the clean-up at exit can still use it.
    static const std::filesystem::path* folder = [] {
        // In memory where there is such a folder: the settings write of a load syncs its file.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "aqfuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchFolder(), ec);
        });
        return made;
    }();
    return *folder;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view AsBytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace apfuzz
