// The race results file of a day, once found (results/results_location.h finds and unpacks it):
// how a venue and a race are located in its lines, and the typed values of the lines that the
// result panel, the race result window and the forecast check read.
//
// The file is read whole into a `ResultsFile` (decoded lines and a reading position); venues and
// races are found through an index of the file's lines, and the readers walk on from there line
// by line with their own counting.
//
// Two layouts of the lines are read, each recognised from the data itself: the classic one and
// today's official one, whose payout section lists 単勝, 複勝, ２連単, ２連複, 拡連複 (with its
// continuation lines), ３連単 and ３連複 at other columns, whose racer names are eight characters
// and whose venue blocks open with a summary table of the day's payouts. A venue block is in
// today's layout when one of its payout lines names a three-character bet type at characters 9-11. Reading past the last line raises AppError 62; a
// file that does not exist raises 53 (75/76 for an unreadable path or a missing folder). Column
// fields never fail: a field beyond the end of a short line is empty and a non-number reads as 0.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "core/text_lines.h"

namespace ap {

inline constexpr char16_t kResultsFormatError[] =
    u"AP予想結果ファイルまたは、競走結果ファイルフォーマットが違います。";

// ---------------------------------------------------------------------------------------------
// Sequential reading

// Where the lines the readers look for stand, found in one pass over the lines: finding a venue or
// a race is then a look-up, not a walk from the top of the file.
struct ResultsIndex;

struct ResultsFile {
    TextLines Lines;                    // decoded, without line ends
    std::size_t Next = 0;               // index of the next line to read
    // Built for `Lines` on first use (and by `ResultsFileFromBytes`); copies share it.
    mutable std::shared_ptr<const ResultsIndex> Index{};
};

inline constexpr char16_t kResultsFileStartLine[] = u"STARTK";

// True when the file is a results file as published: its first line is "STARTK" and every venue
// block that begins also ends (its end line before the next begin line or the file's end). Used to
// accept a fetched file.
bool IsResultsFileText(const ResultsFile& file);

// The venues whose block is still a placeholder (line 1 empty: its races are not all over), in
// file order. A results file fetched before the day's last race has some.
std::vector<int> UnfinishedVenues(const ResultsFile& file);

// Reads and decodes the whole file (AppError 53/75/76 as for any read). The same bytes as the
// last call read are not decoded again.
ResultsFile LoadResultsFile(std::u16string_view path);
// The same from bytes already in memory. Lines end at CR LF, LF or CR, and at LF CR (a copy that
// turned the CR LF around), so such a copy reads like the file it came from.
ResultsFile ResultsFileFromBytes(std::string_view bytes);

// The next line; AppError 62 when the file has no more lines.
std::u16string ReadLine(ResultsFile& file);
// The line read last ("" before the first read).
std::u16string CurrentLine(const ResultsFile& file);
// Reads `count` lines and returns the last of them.
std::u16string SkipLines(ResultsFile& file, int count);
// The same lines as views into the file, valid while it lives (for walks that build nothing).
std::u16string_view ReadLineView(ResultsFile& file);
std::u16string_view CurrentLineView(const ResultsFile& file);

// ---------------------------------------------------------------------------------------------
// Venue block

// jj + "KBGN" (01KBGN for venue 1).
std::u16string VenueBeginLine(int venue);
// Trimmed line with "END" at characters 4-6: a venue's end line (line 27 of a cancelled meeting).
bool IsVenueEndLine(std::u16string_view line);
// Trimmed line with "BGN" at characters 4-6.
bool IsAnyVenueBeginLine(std::u16string_view line);

// Reads from the current position until a line equals the venue's begin line and returns that
// line's index; the begin line is then the current line. AppError 62 when the venue is not there.
std::size_t FindVenueBlock(ResultsFile& file, int venue);
// The index of the first line from `from` on that equals the venue's begin line, moving nothing;
// nullopt when there is none.
std::optional<std::size_t> VenueBeginIndex(const ResultsFile& file, int venue, std::size_t from);

enum class ResultsLayout { Classic, Today };

// The layout of the venue block around line `index` (any line of the block, its end line too).
ResultsLayout VenueLayoutAt(const ResultsFile& file, std::size_t index);

// Index of the first line from `from` on that ends the venue: its end line or another venue's
// begin line; the number of lines when the file ends first.
std::size_t VenueEndIndex(const ResultsFile& file, std::size_t from);

inline constexpr int kVenueStatusLine = 1;   // empty while the venue's races are not all finished
inline constexpr int kFirstRaceLine = 27;    // header of race 1, or the end line of a cancelled meeting

enum class VenueStatus { Racing, NotFinished, Cancelled };

// Right after `FindVenueBlock`: reads line 1 of the block and, unless it is empty (not finished;
// only tested when `testLine1`), lines 2 to 27. Racing leaves line 27 (race 1's header) current.
VenueStatus ReadVenueStatus(ResultsFile& file, bool testLine1 = true);

// ---------------------------------------------------------------------------------------------
// Race section (offsets from the race header H)

inline constexpr int kFinishLinesOffset = 3;   // H+3 .. H+8, in finishing order
inline constexpr int kSeparatorOffset = 9;
inline constexpr int kWinLineOffset = 10;      // or "レース不成立"
inline constexpr int kPlaceLineOffset = 11;
inline constexpr int kFirstPairLineOffset = 12;  // H+13 when H+12 is empty

// Characters 3-5 trimmed equal the race number without leading zero + "R".
bool IsRaceHeader(std::u16string_view line, int race);

// Index of the header of `race` among the lines from `from` on, moving nothing. The search stops
// at the venue's end (its end line or another venue's begin line): nullopt, the race has no
// section in this venue (a later race of a day cut short). AppError 62 when the file ends first.
std::optional<std::size_t> RaceHeaderIndex(const ResultsFile& file, std::size_t from, int race);

// Starting with the current line (line 27 of the block after `ReadVenueStatus`; usually race 1's
// header, but today's summary table can push it to line 28), reads on until the header of `race`
// and leaves it current; returns its index. Nullopt when the venue ends first (its end line is
// then current). AppError 62 at the end of the file.
std::optional<std::size_t> FindRaceInVenue(ResultsFile& file, int race);
// The same where a race without a section is a format error: AppError 62.
std::size_t FindRaceSection(ResultsFile& file, int race);

// Trimmed line is "レース不成立".
bool IsVoidRaceLine(std::u16string_view line);
// Last three characters "不成立": the exacta and quinella bets are void.
bool IsVoidPairLine(std::u16string_view line);

struct FinishLine {
    std::u16string_view RacerNumber;  // characters 9-12: the registration number
    std::u16string_view Finish;       // characters 3-4: "01".."06" or a code ("S0".."S2" and "00" today:
                                      // no finish, tickets not refunded)
    std::u16string_view Boat;         // character 7
    std::u16string_view RacerName;    // characters 14-20; 14-21 in today's layout
    int ColumnShift = 0;              // 1 when the value of character 39 is 0 (every later column moves right)
    std::u16string_view Course;       // character 39+S; " " when the boat did not start
    std::u16string_view StartTiming;  // characters 43+S..47+S
    char16_t StartMark = u' ';        // character 43+S: ' ', 'F' (flying) or 'L' (late)
    double StartSeconds = 0;          // value of characters 44+S..47+S
    std::u16string_view RaceTime;     // characters 53+S..58+S
    char16_t RefundCode = 0;          // 'F', 'L' or 'K' when the trimmed line begins with one (tickets refunded)

    bool Refunded() const { return RefundCode != 0; }
};
// The texts of a parsed line are views into `line`.
FinishLine ParseFinishLine(std::u16string_view line, ResultsLayout layout = ResultsLayout::Classic);
// A string made for the call is refused at compile time (TemporaryString, core/text.h).
template <TemporaryString T>
FinishLine ParseFinishLine(T&& line, ResultsLayout layout = ResultsLayout::Classic) = delete;

// Today's layout is recognised by a blank at 14 with the boat at 16 or "特払い" at 19-21.
struct WinLine {
    ResultsLayout Layout = ResultsLayout::Classic;
    int Boat = 0;                        // value of character 14 (16 today); 0 on a special payout line
    std::u16string_view BoatText;        // character 14 (16)
    bool SpecialPayout = false;          // Boat 0 and "特払い" at characters 17-19 (19-21)
    long long SpecialAmount = 0;         // characters 20-24 (the number after "特払い")
    long long Payout = 0;                // characters 23-27 (the number ending at 29)
    bool HasSecond = false;              // dead heat: the line has at least 30 characters (a boat at 32)
    std::u16string_view SecondBoatText;  // character 30 (32)
    long long SecondPayout = 0;          // characters 39-43 (the number ending at 45)
};
WinLine ParseWinLine(std::u16string_view line);
template <TemporaryString T>
WinLine ParseWinLine(T&& line) = delete;

// Today's layout is recognised by a blank at 14 with the first boat at 16, or "特払い" at 19-21.
struct PlaceLine {
    ResultsLayout Layout = ResultsLayout::Classic;
    std::u16string_view Field;    // characters 14-21, trimmed
    bool Void = false;            // "不成立"
    bool SpecialPayout = false;   // "特払い"
    long long SpecialAmount = 0;  // characters 20-24 (the number after "特払い")
    int Count = 0;                // place boats given: 0 to 3 (2 from 30 characters on, 3 from 46;
                                  // today one per boat at 16, 32, 48)
    std::array<std::u16string_view, 3> BoatText{};  // characters 14, 30, 46 (16, 32, 48)
    std::array<long long, 3> Payout{};              // characters 23-27, 39-43, 55-59 (ending at 29, 45, 61)
};
PlaceLine ParsePlaceLine(std::u16string_view line);
template <TemporaryString T>
PlaceLine ParsePlaceLine(T&& line) = delete;

// The named bet types of a pair line; a blank bet type is a `ContinuationLine` (one more winning
// combination of a dead heat, of the bet type of the named line above it). Today's files name
// "２連単" (Exacta), "２連複" (Quinella), "拡連複" (Wide), "３連単" (Trifecta) and "３連複" (Trio);
// the last three are bets of their own, never a dead heat of an exacta or quinella.
enum class PairKind { Exacta, Quinella, Continuation, Other, Wide, Trifecta, Trio };

// The kind named by today's three-character bet type ("２連単" ...), Other for any other text.
PairKind TodayBetKind(std::u16string_view betType);
// A payout line of today's layout naming its bet type at characters 9-11.
bool IsTodayPayoutLine(std::u16string_view line);

// Classic layout: bet type at 9-10, combination 14-19, payout 23-29, popularity 36-39. Today's
// layout: bet type at 9-11, combination from 15 up to the first blank, payout ending at 28, "人気"
// at 31-32, popularity ending at 38; its continuation line has blanks up to 17, the combination
// from 18, the payout ending at 31 and the popularity ending at 41. Special lines of today:
// "特払い" and its amount behind the bet type (`Special`), "不成立" at 15-17 (`Void`).
struct PairLine {
    ResultsLayout Layout = ResultsLayout::Classic;
    std::u16string_view BetType;  // characters 9-10: "連単", "連複", blank on a continuation line
                                  // (today 9-11: "２連単" ...)
    PairKind Kind = PairKind::Other;
    PairKind Continues = PairKind::Other;  // the named kind this line pays (named or continued);
                                           // Other before any named line
    std::u16string_view Combination;  // characters 14-19, trimmed ("1-6"); empty on a special line
    std::u16string_view PayoutField;  // characters 23-29, trimmed; empty on a special line
    long long Payout = 0;
    std::u16string_view Popularity;   // characters 36-39, trimmed
    std::u16string_view Technique;    // characters 50-59, trimmed (classic layout only)
    bool Special = false;         // "特払い": every ticket gets the amount back; never a hit
    bool Void = false;            // "不成立" (today's layout)

    // The payout as the line shows it: its payout field, or the amount of a special payout.
    std::u16string PayoutText() const;
    bool IsContinuationLine() const { return Kind == PairKind::Continuation; }
    // Pays an exacta or a quinella (named or continued).
    bool PaysTwoBoatBet() const { return Continues == PairKind::Exacta || Continues == PairKind::Quinella; }
};
// `previous` is the kind paid by the line above (Other for the first line).
PairLine ParsePairLine(std::u16string_view line, PairKind previous = PairKind::Other);
template <TemporaryString T>
PairLine ParsePairLine(T&& line, PairKind previous = PairKind::Other) = delete;

// A race section read the way the payouts are read: H+1 (winning technique at characters 51-55),
// H+2, the six finishing lines, the separator, H+10; when the race is void nothing more. Else H+11,
// H+12 (H+13 when H+12 is empty); when the exacta and quinella bets are void one further line is
// read (kept as `VoidFollowingLine`) and nothing more. Else (one more line when the current one is
// empty) the pair lines up to the first empty line, which is read too.
// Today's layout reads on where its payout lines go on: after a void first line (the void line
// and the lines after it go to `Pairs`), and over the empty lines a void 拡連複 leaves before
// ３連単 and ３連複; the reading then ends on the empty line after the last payout line.
// The texts of a section and of its lines are views into the file's lines: they live as long as
// the file does.
struct RaceSection {
    std::size_t HeaderIndex = 0;
    ResultsLayout Layout = ResultsLayout::Classic;  // of the venue block
    std::u16string_view Technique;  // characters 51-55 of H+1, trimmed
    std::array<FinishLine, 6> Finishers{};
    bool RaceVoid = false;
    WinLine Win;
    PlaceLine Place;
    bool PairBetsVoid = false;
    std::u16string_view VoidFollowingLine;
    std::vector<PairLine> Pairs;
};

// Reads the section whose header `FindRaceSection` has just found. The venue's layout is looked up
// around the header unless the caller, walking the races of one venue, gives it.
RaceSection ReadRaceSection(ResultsFile& file, std::optional<ResultsLayout> venueLayout = std::nullopt);

// The boat picture a boat character selects: 0..6 for "0".."6" (0 is the empty picture). Any
// other text selects none: AppError 9.
int BoatPicture(std::u16string_view boatText);

}  // namespace ap
