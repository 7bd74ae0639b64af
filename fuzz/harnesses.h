// The checks the fuzz targets run on one input, one function per reader of outside input. The
// fuzz targets call them with libFuzzer's inputs; tests/engine/fuzz_regression_test.cpp calls them
// with the inputs kept in tests/data/fuzz. AppError is the only way out of a reader; every other
// exception escapes, and a broken promise fails AQ_FUZZ_CHECK (an abort unless the includer
// defines it otherwise).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/platform.h"
#include "raceday/race_day_store.h"
#include "core/settings.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "input/archive.h"
#include "raceday/entry_load.h"
#include "input/racer_file.h"
#include "results/forecast_check.h"
#include "results/race_result.h"
#include "results/result_panel.h"
#include "results/results_file.h"

namespace apfuzz {

// Splits the forecast check's input into its forecast file and its results file.
inline constexpr std::string_view kCheckSeparator = "\n=====AQ-SPLIT=====\n";

inline void WalkDay(const ap::RaceDay& day) {
    for (int slot = 1; slot <= day.Venues(); ++slot) {
        try {
            ap::VenueNumberOfSlot(day, slot);
        } catch (const ap::AppError&) {
        }
        (void)day.VenueDateLine(slot), (void)day.VenueTitleLine(slot);
        for (int race = 1; race <= day.VenueRaceCount(slot); ++race) {
            (void)day.RaceHeaderLine(slot, race);
            for (int boat = 1; boat <= 6; ++boat) (void)day.BoatLine(slot, race, boat);
        }
    }
}

// The entry file: the reader and the venue list; for an archive also the load the entry window
// starts, which either replaces the race day whole or leaves the one before it and tells why.
inline void EntryFile(std::string_view bytes) {
    try {
        ap::RaceDay day = ap::ReadEntryFile(bytes);
        ap::VenueItems(day);
        WalkDay(day);
    } catch (const ap::AppError&) {
    }

    // A plain text reads as above, and a race day is costly to build under the sanitizers.
    if (!ap::HasLzhHeader(bytes)) return;
    const auto& folder = ScratchFolder();
    const std::u16string folderText = ap::FromUtf8(folder.string());
    ap::RaceDayStore store;
    store.AppFolder = folderText;
    store.ArchiveSupport = 1;
    store.Day.EntryFileName = u"B000000.TXT";
    store.Day.VenueCount = 2;
    ap::ScriptedPlatform platform;
    WriteFile(folder / "B240401.TXT", bytes);
    const ap::EntryLoadResult r = ap::LoadEntryFile(store, platform, nullptr, folderText + u"/B240401.TXT");
    // A failure is always told; a success only when the text lacked its closing line (a warning).
    if (r.loaded) {
        AQ_FUZZ_CHECK(platform.messages.size() <= 1);
        for (const auto& m : platform.messages) AQ_FUZZ_CHECK(m.icon == ap::MsgIcon::Warning);
    } else {
        AQ_FUZZ_CHECK(!platform.messages.empty());
    }
    if (!r.loaded) {
        AQ_FUZZ_CHECK(store.Day.EntryFileName == u"B000000.TXT" && store.Day.VenueCount == 2);
    }
    if (r.loaded) WalkDay(store.Day);
    AQ_FUZZ_CHECK(platform.busyDepth == 0);
}

// The racer statistics file: records are cut and every field of every record is decoded.
inline void RacerFile(std::string_view bytes) {
    ap::RacerRecordLength(bytes);
    std::vector<ap::RacerRecord> records;
    try {
        records = ap::ParseRacerRecords(bytes);
    } catch (const ap::AppError&) {
        return;
    }
    for (const ap::RacerRecord& r : records) {
        r.RegistrationNumber();
        r.NameKanji(), r.NameKana(), r.HomePrefecture(), r.Class(), r.BirthEra(), r.BirthDate();
        r.BirthYear(), r.BirthMonth(), r.BirthDay(), r.Sex(), r.IsMale(), r.Age(), r.Height(), r.Weight();
        r.BloodType(), r.Birthplace();
        r.WinRate(), r.TopTwoRate(), r.Firsts(), r.Seconds(), r.Starts(), r.Finals(), r.MeetingWins();
        r.AverageStart(), r.AverageStartDigits();
        r.PreviousClass(), r.ClassTwoBack(), r.ClassThreeBack(), r.PreviousAbility(), r.CurrentAbility();
        r.PeriodFirstDay(), r.PeriodLastDay(), r.TrainingClass();
        for (int c = 1; c <= 6; ++c) {
            r.CourseStarts(c), r.CourseTopTwoRate(c), r.CourseAverageStart(c), r.CourseAverageStartDigits(c);
            r.CourseStartRank(c), r.CourseFirsts(c), r.CourseSeconds(c);
        }
        r.Field(405, 20), r.NumberField(1, 8);
    }
}

// Venues whose begin line a results file holds, and one it cannot hold.
inline std::set<int> VenuesOf(const ap::ResultsFile& file) {
    std::set<int> venues{0};
    for (int venue = 1; venue <= 24; ++venue)
        if (ap::VenueBeginIndex(file, venue, 0)) venues.insert(venue);
    return venues;
}

// The results file: the result panel and the race result window of every race of every venue the
// file names (and of a venue it does not name).
inline void Results(std::string_view bytes) {
    ap::ResultsFile file = ap::ResultsFileFromBytes(bytes);
    // Hits, misses and no picks at all: each race is shown with one of them in turn (the reading
    // of a race never depends on its picks, only what the panel makes of the payouts).
    static const char16_t* const kPicks[] = {u" 1-2   1-3   2-1   3-1   4-5 ", u" 6-5   5-6 ", u""};
    for (int venue : VenuesOf(file)) {
        // A venue the file does not name fails at its begin line, whatever the race: one is enough.
        const bool named = ap::VenueBeginIndex(file, venue, 0).has_value();
        for (int race = 1; race <= (named ? 12 : 1); ++race) {
            ap::ResultPanel panel;
            std::array<std::u16string, 10> summary;
            file.Next = 0;
            try {
                ap::FillResultPanel(file, venue, race, kPicks[race % 3], race % 2 ? u"連勝複式" : u"", panel, summary);
            } catch (const ap::AppError&) {
            }
            ap::RaceResult result;
            file.Next = 0;
            try {
                ap::FillRaceResult(file, venue, race, result);
            } catch (const ap::AppError&) {
            }
        }
    }
}

// The forecast check on two files: forecast file, kCheckSeparator, results file (without the
// separator both are the whole input). The report keeps what was written before a failure.
inline void ForecastCheck(std::string_view bytes) {
    const std::size_t cut = bytes.find(kCheckSeparator);
    const std::string_view forecastBytes = cut == std::string_view::npos ? bytes : bytes.substr(0, cut);
    const std::string_view resultsBytes =
        cut == std::string_view::npos ? bytes : bytes.substr(cut + kCheckSeparator.size());
    ap::ResultsFile forecast = ap::ResultsFileFromBytes(forecastBytes);
    ap::ResultsFile results = ap::ResultsFileFromBytes(resultsBytes);
    ap::CheckReport report;
    try {
        ap::CheckForecast(forecast, results, report);
    } catch (const ap::AppError&) {
    }
    ap::CheckSummaryLines(report.Totals);
}

// The settings file: the reader never fails, and a key just written is read back as written,
// whatever else the file holds.
inline void Settings(std::string_view bytes) {
    const auto& folder = ScratchFolder();
    WriteFile(folder / "AquaProg.ini", bytes);
    const std::u16string folderText = ap::FromUtf8(folder.string());
    for (const char16_t* key : {u"FanDATA", u"FanPATH", u"DataPATH", u"F_Format"}) {
        ap::ReadIniValue(ap::kSettingsSection, key, folderText);
        ap::ReadIniValue(u"path", key, folderText);
    }
    ap::ReadIniValue(u"", u"", folderText);
    try {
        ap::WriteIniValue(u"DataPATH", u"/data/レース/", folderText);
    } catch (const ap::AppError&) {
        return;
    }
    AQ_FUZZ_CHECK(ap::ReadIniValue(ap::kSettingsSection, u"DataPATH", folderText) == u"/data/レース/");
}

// The extractor: never crashes, and leaves the target only after a success, as one regular file no
// larger than the cap.
inline void Archive(std::string_view bytes) {
    const auto& folder = ScratchFolder();
    const auto archive = folder / "input.lzh";
    WriteFile(archive, bytes);
    const std::u16string folderText = ap::FromUtf8(folder.string());
    ap::IsLzhArchive(ap::FromUtf8(archive.string()));
    const bool ok = ap::ExtractArchive(nullptr, ap::FromUtf8(archive.string()), folderText, u"~out.tmp");
    const std::string target = (folder / "~out.tmp").string();
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    AQ_FUZZ_CHECK(ok == exists);  // a failure must not leave a file, a success must
    if (exists) {
        AQ_FUZZ_CHECK(S_ISREG(st.st_mode) && st.st_size <= ap::kMaxExtractedBytes);
    }
    ::unlink(target.c_str());
}

// The in-memory member reader beside the extractor: the two read an archive by one rule, so they
// accept the same archives and give the same bytes; the member is never larger than the cap.
inline void ArchiveMember(std::string_view bytes) {
    const auto& folder = ScratchFolder();
    const auto archive = folder / "member.lzh";
    WriteFile(archive, bytes);
    const std::u16string archiveText = ap::FromUtf8(archive.string());
    const std::optional<ap::ArchiveMember> member = ap::ReadArchiveMemberAndName(archiveText);
    if (member) {
        AQ_FUZZ_CHECK(static_cast<long long>(member->Bytes.size()) <= ap::kMaxExtractedBytes);
        ap::IsPlainMemberName(member->StoredName);
    }
    const std::string target = (folder / "~member.tmp").string();
    const bool extracted = ap::ExtractArchive(nullptr, archiveText, ap::FromUtf8(folder.string()), u"~member.tmp");
    AQ_FUZZ_CHECK(extracted == member.has_value());
    if (extracted && member) {
        std::ifstream in(target, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        AQ_FUZZ_CHECK(written == member->Bytes);
    }
    ::unlink(target.c_str());
}

}  // namespace apfuzz
