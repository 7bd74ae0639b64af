// Fetching a span of race days into the race history: for each day in date order, its entry and
// results archives (and the racer archive of its period when asked) through a Downloader, with its
// politeness and its "a good file there is not fetched again", then the day added to the race
// history database from the files of the folder with the checks and file records of every history
// update (UpdateHistoryDay). A second run over the same span fetches only what is missing.
//
// A day goes into the database whole or not at all. A cancel ends the file being fetched (which
// leaves nothing behind) and the run before the next day, so every day added before it stays. A
// file that cannot be fetched or a day whose files the history refuses is told with the day and
// the cause, and the run goes on with the other days; only a database that cannot be opened or
// written ends it. Nothing here raises.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "download/download.h"
#include "history/race_history.h"

namespace ap {

struct SpanRequest {
    CalendarDate From, To;  // both fetched
    std::vector<FetchKind> Kinds{FetchKind::Entry, FetchKind::Results};
    std::u16string DataFolder;   // entry and results archives
    std::u16string RacerFolder;  // racer archives
    bool Force = false;          // fetch even where a good file is there
    std::string HistoryPath;     // the race history database (UTF-8); empty: files only
};

// Whole years of race days: from the first of January of `FromYear` to the last of December of
// `ToYear`, or to the day before `today` when that comes first (today's results are not all in).
struct YearSpan {
    int FromYear = 0, ToYear = 0;
};
struct DaySpan {
    CalendarDate From, To;
    bool Empty() const { return To < From; }
};
DaySpan DaysOfYears(const YearSpan& years, const CalendarDate& today);
// The last four full years up to yesterday: what a model learns from unless the user chooses.
YearSpan DefaultTrainingYears(const CalendarDate& today);

// The entry and results archives of the days from..to: those already in `folder` (by name, in any
// letter case) and those still to fetch.
struct SpanFiles {
    int Days = 0;
    int Present = 0;
    int Missing = 0;
};
SpanFiles CountSpanFiles(std::u16string_view folder, const CalendarDate& from, const CalendarDate& to);

// How long fetching `files` files takes at one request per `spacing` (the official sites' pace is
// one a second; an archive of a day arrives well within it).
std::chrono::seconds FetchTimeEstimate(int files, std::chrono::milliseconds spacing);
// "約30秒", "約49分", "約2時間5分".
std::u16string DurationText(std::chrono::seconds duration);

struct SpanProgress {
    CalendarDate Day;       // the day being fetched
    int DaysDone = 0;       // days finished before it
    int Days = 0;
    long long Bytes = 0;    // received in this run, the file arriving included
    int FilesFetched = 0;   // files that arrived in this run
    // The files of the span still to fetch and the time they take at the pace seen so far (at the
    // spacing of the downloader until a file has arrived).
    int FilesLeft = 0;
    std::chrono::seconds TimeLeft{0};
};

struct SpanObserver {
    // Each file's outcome, a cancelled one included.
    std::function<void(const CalendarDate& day, const FetchOutcome& file)> File;
    // Each day that went through the history: what the update did with it.
    std::function<void(const CalendarDate& day, const HistoryUpdate& update)> Day;
    std::function<void(const SpanProgress&)> Progress;  // as bytes arrive and after each file
    std::function<bool()> Cancelled;                    // polled while waiting and receiving
};

struct SpanOutcome {
    int Days = 0;
    int DaysDone = 0;        // days whose files were all tried (and added, with a database)
    int Fetched = 0, AlreadyThere = 0, Failed = 0;
    long long Bytes = 0;
    // The history: days added, read again, refused, waiting for their results, and races added.
    int DaysAdded = 0, DaysRedone = 0, DaysUnreadable = 0, DaysUnfinished = 0, RacesAdded = 0;
    bool Cancelled = false;
    // "2024/04/02: " and why, one line for each file that could not be fetched and each day the
    // history could not take, by date.
    std::vector<std::u16string> Failures;
    std::vector<FetchOutcome> FailedFiles;
    // The database could not be opened or written: why (the run ended there; days added before
    // are in it).
    std::u16string HistoryFault;
};

SpanOutcome FetchSpan(Downloader& downloader, const SpanRequest& request, const SpanObserver& observer = {});

// "2024/04/01: " before a day's words, as the failures and the history's notes say it.
std::u16string DayPrefix(const CalendarDate& day);

}  // namespace ap
