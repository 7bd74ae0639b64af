// The two forecast file layouts: the own format ("AP" + date), which the forecast check reads back
// at fixed character positions, and the common format ("YAP" + date) for other programs.
//
// Lines go to a `ForecastSink` as engine text; the sinks encode them to code page 932 (leniently:
// the texts come from the files the program read) and end each with CR LF, with no byte-order mark
// and no end-of-file byte. A venue block computes each race's card and output-mode forecast from the
// race day and the racer table it is given, and changes nothing of them. `ForecastFile` raises AppError 76 when the folder is missing
// and 75 (with the system's description) when the file cannot be created or written.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/bet_type.h"
#include "core/version.h"

namespace ap {

class RaceDay;
struct RacerRecord;

// What forecast files are written from: the race day, the racer table and the program's version
// named in the header.
struct ForecastSource {
    const RaceDay& Day;
    std::span<const RacerRecord> Racers{};
    std::u16string_view Version = kProgramVersion;
};

enum class ForecastFormat { Own, Common };

inline constexpr char16_t kOwnFormatName[] = u"Aquaprognosisオリジナルフォーマット";
inline constexpr char16_t kCommonFormatName[] = u"共通ファイルフォーマット";

// Where the lines of a forecast file go.
class ForecastSink {
public:
    virtual ~ForecastSink() = default;
    virtual void WriteLine(std::u16string_view line) = 0;
    // A whole part of the file (its header, a venue block, its trailer) has been written.
    virtual void EndPart() {}
};

// Collects the encoded bytes in memory (tests, benchmarks).
class ByteSink : public ForecastSink {
public:
    void WriteLine(std::u16string_view line) override;
    std::string bytes;
};

// A forecast file on disk, created fresh (replacing an existing file) or opened for appending.
class ForecastFile : public ForecastSink {
public:
    enum class Mode { Create, Append };
    ForecastFile(std::u16string_view path, Mode mode);
    ~ForecastFile() override;  // closes without reporting; call Close() to learn of a failure
    ForecastFile(const ForecastFile&) = delete;
    ForecastFile& operator=(const ForecastFile&) = delete;

    void WriteLine(std::u16string_view line) override;
    // Flushes and closes; raises AppError 75 when what was written did not reach the file.
    void Close();

private:
    std::FILE* file_ = nullptr;
};

// A forecast file written part by part: created at the first line, closed after each part and
// opened again for appending at the next, so the parts written survive a later failure.
class PartByPartFile : public ForecastSink {
public:
    explicit PartByPartFile(std::u16string_view path) : path_(path) {}
    void WriteLine(std::u16string_view line) override;
    void EndPart() override;  // raises AppError 75 when the part did not reach the file

private:
    std::u16string path_;
    std::optional<ForecastFile> file_;
    bool created_ = false;
};

// Called after each race of a venue block with the race just written; false ends the block after
// that race (its end line is still written).
using AfterRace = std::function<bool(int race)>;

// Race number right-aligned in two characters (" 1", "12").
std::u16string RaceNumberText(int race);
// Race number, "R", two blanks, bet type, two blanks, picks text.
std::u16string OwnRaceLine(int race, std::u16string_view betType, std::u16string_view picksText);
// 1 for "◎" up to 5 for "×"; 6 for the two blanks of the sixth boat (and anything else).
int MarkRank(std::u16string_view mark);
// Boat digit, two blanks, mark, rank, blank, registration number, two blanks, name, two blanks, index.
std::u16string CommonBoatLine(int boat, std::u16string_view mark, std::u16string_view number,
                              std::u16string_view name, std::u16string_view index);
// Venue name, "競艇場　", the first 44 characters of the date line trimmed.
std::u16string VenueLine(int venue, std::u16string_view dateLine);

void WriteOwnHeader(std::u16string_view version, ForecastSink& out);
// The block of venue `venue` (its slot in the race day: the later block of a venue listed twice).
// Returns the number of race lines written.
int WriteOwnVenueBlock(const ForecastSource& source, ForecastSink& out, int venue, const AfterRace& afterRace = {});
void WriteCommonHeader(std::u16string_view version, ForecastSink& out);
int WriteCommonVenueBlock(const ForecastSource& source, ForecastSink& out, int venue,
                          const AfterRace& afterRace = {});
void WriteCommonTrailer(ForecastSink& out);

// "AP" (own) or "YAP" (common) followed by the entry file name without its first character.
std::u16string DefaultForecastFileName(std::u16string_view entryFileName, ForecastFormat format);

}  // namespace ap
