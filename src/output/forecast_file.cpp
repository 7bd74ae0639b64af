/*
 * Writes the two forecast layouts line by line to a ForecastSink, and implements the sinks that
 * turn each line into code page 932 bytes ending in CR LF. A venue block looks up the venue's slot
 * and writes its head lines. For each existing race it then reads the card, runs the output-mode
 * forecast and writes that race's lines, and it closes with the venue number plus KEND or YEND.
 * ByteSink keeps the bytes in memory, ForecastFile writes them through a stdio stream, and
 * PartByPartFile opens a ForecastFile at the first line of each part and closes it at EndPart.
 */
#include "output/forecast_file.h"

#include <cerrno>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/boat_line.h"
#include "input/race_day.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"

namespace ap {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::string EncodedLine(std::u16string_view line) {
    std::string bytes = EncodeCp932Lenient(line);
    bytes += kLineEnd;
    return bytes;
}

// What a venue block needs of one race, after its card and output-mode forecast have run.
struct RaceOutput {
    int race = 0;
    RaceCard card;
    Forecast forecast;
};

RaceOutput ForecastOneRace(const ForecastSource& source, int slot, int race) {
    RaceOutput out;
    out.race = race;
    out.card = ReadRaceCard(source.Day, source.Racers, {slot, race});
    out.forecast = ForecastRace(source.Racers, out.card, kForecastOutput);
    return out;
}

// Three head lines: the venue number in two digits followed by the marker (KBGN or YBGN), the
// venue line built from the slot's date line, and the slot's title line trimmed.
void WriteVenueHead(const RaceDay& day, ForecastSink& out, int venue, int slot, std::u16string_view marker) {
    out.WriteLine(TwoDigits(venue) + std::u16string(marker));
    out.WriteLine(VenueLine(venue, day.VenueDateLine(slot)));
    out.WriteLine(Trim(day.VenueTitleLine(slot)));
}

// Runs `writeRace` for races 1, 2, ... of slot `slot` until the first race that does not exist or
// until `afterRace` asks to stop.
template <typename WriteRace>
int ForEachRace(const ForecastSource& source, int slot, const AfterRace& afterRace, WriteRace writeRace) {
    int written = 0;
    // Races are taken from 1 without gaps: a missing race ends the block even if higher numbers
    // exist, and kMaxRaces bounds the loop.
    for (int race = 1; race <= kMaxRaces && source.Day.RaceExists(slot, race); ++race) {
        writeRace(ForecastOneRace(source, slot, race));
        // The race is counted before afterRace is asked, so a stop after race 3 still returns 3;
        // an empty afterRace never stops the block.
        ++written;
        if (afterRace && !afterRace(race)) break;
    }
    return written;
}

}  // namespace

void ByteSink::WriteLine(std::u16string_view line) { bytes += EncodedLine(line); }

ForecastFile::ForecastFile(std::u16string_view path, Mode mode) {
    const std::filesystem::path fsPath = ToFsPath(path);
    // "wb" truncates an existing file and "ab" keeps it and writes at its end; binary mode keeps
    // the CR LF bytes exactly as encoded.
    file_ = std::fopen(fsPath.c_str(), mode == Mode::Create ? "wb" : "ab");
    if (!file_) {
        // errno is read at once, before anything else can change it; ENOENT (a path whose folder
        // does not exist) gets its own error, and every other failure gets the access error with
        // the system's text.
        const int e = errno;
        if (e == ENOENT) throw AppError(kPathNotFound);
        throw AppError(kPathFileAccess, SystemErrorDescription(e));
    }
}

ForecastFile::~ForecastFile() {
    if (file_) std::fclose(file_);
}

void ForecastFile::WriteLine(std::u16string_view line) {
    const std::string bytes = EncodedLine(line);
    if (!file_) throw AppError(kPathFileAccess);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw AppError(kPathFileAccess, SystemErrorDescription(errno));
}

void ForecastFile::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    // file_ is cleared before flushing, so neither a second Close nor the destructor touches the
    // stream again, even when this Close throws.
    file_ = nullptr;
    const bool flushed = std::fflush(f) == 0;
    // The flush's errno is kept because fclose may overwrite it; the error reports the flush's
    // cause when the flush failed and the close's cause otherwise.
    const int e = errno;
    const bool closed = std::fclose(f) == 0;
    if (!flushed || !closed) throw AppError(kPathFileAccess, SystemErrorDescription(flushed ? errno : e));
}

void PartByPartFile::WriteLine(std::u16string_view line) {
    if (!file_) {
        // created_ makes only the first open truncate: the header part creates the file and every
        // later part appends to it, so earlier parts stay on disk.
        file_.emplace(path_, created_ ? ForecastFile::Mode::Append : ForecastFile::Mode::Create);
        created_ = true;
    }
    file_->WriteLine(line);
}

void PartByPartFile::EndPart() {
    // A part with no lines opened no file, so there is nothing to close; Close runs before reset
    // so that a failed flush raises here instead of being dropped by the destructor.
    if (!file_) return;
    file_->Close();
    file_.reset();
}

std::u16string RaceNumberText(int race) {
    std::u16string text = IntegerText(race);
    if (text.size() < 2) text.insert(0, 2 - text.size(), u' ');
    return text;
}

std::u16string OwnRaceLine(int race, std::u16string_view betType, std::u16string_view picksText) {
    return RaceNumberText(race) + u"R  " + std::u16string(betType) + u"  " + std::u16string(picksText);
}

int MarkRank(std::u16string_view mark) {
    static constexpr std::u16string_view kMarks[] = {u"◎", u"○", u"▲", u"△", u"×"};
    for (int rank = 1; rank <= 5; ++rank)
        if (mark == kMarks[rank - 1]) return rank;
    return 6;
}

std::u16string CommonBoatLine(int boat, std::u16string_view mark, std::u16string_view number,
                              std::u16string_view name, std::u16string_view index) {
    // Example: boat 1 with "◎" gives "1  ◎1 " followed by number, name and index, each separated
    // by two blanks.
    return IntegerText(boat) + u"  " + std::u16string(mark) + IntegerText(MarkRank(mark)) + u" " +
           std::u16string(number) + u"  " + std::u16string(name) + u"  " + std::u16string(index);
}

std::u16string VenueLine(int venue, std::u16string_view dateLine) {
    return VenueName(venue) + u"競艇場　" + Trim(Left(dateLine, 44));
}

void WriteOwnHeader(std::u16string_view version, ForecastSink& out) {
    out.WriteLine(u"***** 競艇予想ソフトAquaprognosis Ver. " + std::u16string(version) + u"予想結果 *****");
}

int WriteOwnVenueBlock(const ForecastSource& source, ForecastSink& out, int venue, const AfterRace& afterRace) {
    const int slot = source.Day.SlotOfVenue(venue);
    WriteVenueHead(source.Day, out, venue, slot, u"KBGN");
    const int written = ForEachRace(source, slot, afterRace, [&](const RaceOutput& r) {
        out.WriteLine(OwnRaceLine(r.race, BetTypeOfRace(r.card.Toriatukai, r.race), r.forecast.Picks.ForecastPicksText));
    });
    out.WriteLine(TwoDigits(venue) + u"KEND");
    return written;
}

void WriteCommonHeader(std::u16string_view version, ForecastSink& out) {
    out.WriteLine(u"STARTY");
    out.WriteLine(u"競艇予想ソフトAquaprognosis Ver. " + std::u16string(version));
    out.WriteLine(u"");
}

int WriteCommonVenueBlock(const ForecastSource& source, ForecastSink& out, int venue, const AfterRace& afterRace) {
    const int slot = source.Day.SlotOfVenue(venue);
    WriteVenueHead(source.Day, out, venue, slot, u"YBGN");
    const int written = ForEachRace(source, slot, afterRace, [&](const RaceOutput& r) {
        out.WriteLine(RaceNumberText(r.race) + u"R  ");
        out.WriteLine(u"艇 印　登番　 選手名　指数");
        out.WriteLine(u"-------------------------");
        const ScoreTable& scores = r.forecast.Scores;
        // Each boat's line takes its registration number and name from the day's stored boat line,
        // its mark from Scores.Ninki and its index from Scores.Total.
        for (int b = 1; b <= kBoatsPerRace; ++b) {
            const BoatLineFields line = ReadBoatLine(source.Day.BoatLine(slot, r.race, b));
            out.WriteLine(CommonBoatLine(b, scores.Ninki[b - 1], line.Number, line.Name,
                                         scores.Total[b - 1]));
        }
        out.WriteLine(r.forecast.Picks.ForecastVerdict);
        out.WriteLine(u"予想 " + r.forecast.Picks.ForecastExactaList);
        out.WriteLine(u"");
    });
    out.WriteLine(TwoDigits(venue) + u"YEND");
    return written;
}

void WriteCommonTrailer(ForecastSink& out) { out.WriteLine(u"FINALY"); }

std::u16string DefaultForecastFileName(std::u16string_view entryFileName, ForecastFormat format) {
    // MidFrom from character 2 drops the first character: an entry file "K123.TXT" gives
    // "AP123.TXT" or "YAP123.TXT".
    return (format == ForecastFormat::Common ? u"YAP" : u"AP") + MidFrom(entryFileName, 2);
}

}  // namespace ap
