// Race days for the output tests: a generated day loaded through the engine's own loaders, and a
// hand-made day read from entry-file lines.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/platform.h"
#include "raceday/race_day_store.h"
#include "core/text.h"
#include "entry_fixture.h"
#include "raceday/entry_load.h"
#include "input/racer_file.h"
#include "test_support.h"

namespace aptest {

// Golden files live in tests/data/golden. With AQ_UPDATE_GOLDEN set in the environment a missing
// or different golden file is rewritten from `actual` (and the test still fails, so a rewrite is
// never silent); check the new file by hand before committing it.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = TestData("golden/" + name);
    std::string expected;
    if (std::filesystem::exists(path)) expected = ReadBytes(path);
    if (expected != actual && std::getenv("AQ_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path, actual);
        ADD_FAILURE() << "golden file rewritten: " << path;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(expected == actual) << "differs from " << path;
}

// The generated day of `seed` (date 240401), loaded into a fresh store.
struct GeneratedDay {
    TempDir dir;
    ap::RaceDayStore store;
    ap::ScriptedPlatform platform;

    explicit GeneratedDay(unsigned seed = 7, const std::string& args = "") {
        EXPECT_EQ(RunGenerator(dir.path(), seed, args), 0);
        store.AppFolder = dir.text();
        ap::LoadRacerFile(store, dir.text() + u"/fan2404.txt");
        const ap::EntryLoadResult r = ap::LoadEntryFile(store, platform, nullptr, dir.text() + u"/B240401.TXT");
        EXPECT_TRUE(r.loaded);
        platform.messages.clear();
    }
};

// A store holding the day read from `lines`, named B240401.TXT.
inline ap::RaceDayStore HandMadeStore(const Lines& lines) {
    ap::RaceDayStore store;
    store.Day = ap::ReadEntryFile(EntryBytes(lines));
    store.Day.EntryFileName = u"B240401.TXT";
    return store;
}

inline std::u16string U(const std::string& utf8) { return ap::FromUtf8(utf8); }

}  // namespace aptest
