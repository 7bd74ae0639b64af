/*
 * Counts a span's entry and results archives against a lower-cased listing of the folder,
 * estimates fetch times, and runs FetchSpan, which walks the days in date order. For each day it
 * asks the Downloader for every requested kind, then hands the day to UpdateHistoryDay when a
 * database path was given. Progress is one shared SpanProgress, refreshed by the `tell` lambda
 * from the running SpanOutcome. A cancel or a history exception ends the loop before DaysDone
 * counts that day.
 */
#include "download/span_fetch.h"

#include <filesystem>
#include <memory>
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace ap {

namespace {

// The names of the folder's files in lower case (the official archives' names are lower case,
// copies made elsewhere often upper case).
std::set<std::u16string> LowerNamesIn(std::u16string_view folder) {
    std::set<std::u16string> names;
    std::error_code ec;
    // An empty folder means the current directory.
    const std::filesystem::path root = ToFsPath(folder.empty() ? std::u16string_view(u".") : folder);
    // An error opening the folder or stepping through it ends the loop quietly, so an unreadable
    // folder gives an empty set and every archive counts as missing.
    for (auto it = std::filesystem::directory_iterator(root, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::u16string name = FromFsPath(it->path().filename());
        // Only ASCII capitals are folded, which is enough for the archive names compared here.
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        names.insert(std::move(name));
    }
    return names;
}

constexpr FetchKind kDayKinds[] = {FetchKind::Entry, FetchKind::Results};

// Gives 0, 1 or 2: how many of the day's entry and results archives are not in `present`.
int MissingOfDay(const std::set<std::u16string>& present, const CalendarDate& day) {
    int missing = 0;
    for (FetchKind kind : kDayKinds) missing += present.count(DayArchiveName(kind, day)) ? 0 : 1;
    return missing;
}

// Line breaks are dropped, not replaced, so "a\r\nb" becomes "ab".
std::u16string OneLine(std::u16string text) {
    std::u16string line;
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') line += c;
    return line;
}

}  // namespace

DaySpan DaysOfYears(const YearSpan& years, const CalendarDate& today) {
    // The span is clipped to yesterday. With years 2020–2024 and today 2024/06/10, it runs from
    // 2020/01/01 to 2024/06/09. A FromYear after yesterday gives To before From, which is Empty.
    const CalendarDate yesterday = AddDays(today, -1);
    DaySpan span{{years.FromYear, 1, 1}, {years.ToYear, 12, 31}};
    if (yesterday < span.To) span.To = yesterday;
    return span;
}

YearSpan DefaultTrainingYears(const CalendarDate& today) {
    const CalendarDate yesterday = AddDays(today, -1);
    // Yesterday's year counts only when yesterday is December 31. Today 2025/01/01 gives {2021,
    // 2024}, while today 2024/12/31 gives {2020, 2023}.
    const int last = yesterday.Month == 12 && yesterday.Day == 31 ? yesterday.Year : yesterday.Year - 1;
    return {last - 3, last};
}

std::u16string DayPrefix(const CalendarDate& day) { return SlashDateText(day) + u": "; }

SpanFiles CountSpanFiles(std::u16string_view folder, const CalendarDate& from, const CalendarDate& to) {
    const std::set<std::u16string> present = LowerNamesIn(folder);
    SpanFiles files;
    for (CalendarDate day = from; day <= to; day = NextDay(day)) {
        ++files.Days;
        const int missing = MissingOfDay(present, day);
        files.Missing += missing;
        files.Present += static_cast<int>(std::size(kDayKinds)) - missing;
    }
    return files;
}

std::chrono::seconds FetchTimeEstimate(int files, std::chrono::milliseconds spacing) {
    // Negative inputs count as zero and the result rounds up. Three files at 350 ms make 1050 ms,
    // which gives 2 s.
    const long long ms = static_cast<long long>(std::max(files, 0)) * std::max<long long>(spacing.count(), 0);
    return std::chrono::seconds((ms + 999) / 1000);
}

std::u16string DurationText(std::chrono::seconds duration) {
    const long long s = std::max<long long>(duration.count(), 0);
    if (s < 60) return u"約" + IntegerText(s) + u"秒";
    // Minutes round up, so 61 s reads "約2分". 7500 s makes 125 minutes, "約2時間5分", and whole hours
    // leave the minutes out.
    const long long minutes = (s + 59) / 60;
    if (minutes < 60) return u"約" + IntegerText(minutes) + u"分";
    const long long rest = minutes % 60;
    return u"約" + IntegerText(minutes / 60) + u"時間" + (rest ? IntegerText(rest) + u"分" : u"");
}

SpanOutcome FetchSpan(Downloader& downloader, const SpanRequest& request, const SpanObserver& observer) {
    SpanOutcome out;
    out.Days = DaysInSpan(request.From, request.To);
    auto cancelled = [&] { return observer.Cancelled && observer.Cancelled(); };

    std::unique_ptr<RaceHistory> history;
    // The database is opened before any request, so a failure returns with nothing fetched.
    if (!request.HistoryPath.empty()) {
        try {
            history = std::make_unique<RaceHistory>(request.HistoryPath);
        } catch (const std::exception& e) {
            out.HistoryFault = u"レース履歴のデータベース「" + PathText(request.HistoryPath) + u"」を開けませんでした: " +
                               ExceptionText(e);
            return out;
        }
    }

    // What is still to fetch, for the time left: the days' archives not in the folder now.
    const std::set<std::u16string> present = request.Force ? std::set<std::u16string>{} : LowerNamesIn(request.DataFolder);
    int filesLeft = 0;
    for (CalendarDate day = request.From; day <= request.To; day = NextDay(day)) filesLeft += MissingOfDay(present, day);

    const auto started = std::chrono::steady_clock::now();
    SpanProgress progress;
    progress.Days = out.Days;
    // `arriving` is the byte count of the file in transfer. The time left uses the mean time per
    // fetched file so far: 3 files in 4500 ms with 10 left gives 15 s. Before the first arrival it
    // uses DefaultHttpTiming's Spacing.
    auto tell = [&](long long arriving) {
        if (!observer.Progress) return;
        progress.DaysDone = out.DaysDone;
        progress.Bytes = out.Bytes + arriving;
        progress.FilesFetched = out.Fetched;
        progress.FilesLeft = filesLeft;
        if (out.Fetched > 0) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            progress.TimeLeft = FetchTimeEstimate(filesLeft, spent / out.Fetched);
        } else {
            progress.TimeLeft = FetchTimeEstimate(filesLeft, DefaultHttpTiming().Spacing);
        }
        observer.Progress(progress);
    };
    FetchObserver fetchObserver;
    fetchObserver.Cancelled = observer.Cancelled;
    // Only the bytes received are passed on; the announced Total is not used.
    fetchObserver.Progress = [&](const FetchProgress& p) { tell(p.Received); };

    for (CalendarDate day = request.From; day <= request.To; day = NextDay(day)) {
        if (cancelled()) {
            out.Cancelled = true;
            break;
        }
        progress.Day = day;
        tell(0);
        bool dayCancelled = false;
        for (FetchKind kind : request.Kinds) {
            const std::u16string& folder = kind == FetchKind::Racer ? request.RacerFolder : request.DataFolder;
            const FetchOutcome file = downloader.Fetch({kind, day, folder, request.Force}, fetchObserver);
            // The cancelled outcome is still reported. The day's later kinds are not tried and the
            // day never reaches the history.
            if (file.Status == FetchStatus::Cancelled) {
                if (observer.File) observer.File(day, file);
                dayCancelled = true;
                break;
            }
            if (file.Status == FetchStatus::Fetched) {
                ++out.Fetched;
                std::error_code ec;
                // The size is read from disk, and a failed read adds nothing to Bytes.
                const auto size = std::filesystem::file_size(ToFsPath(file.Path), ec);
                out.Bytes += ec ? 0 : static_cast<long long>(size);
            } else if (file.Status == FetchStatus::AlreadyThere) {
                ++out.AlreadyThere;
            } else {
                ++out.Failed;
                out.Failures.push_back(DayPrefix(day) + OneLine(file.Message));
                out.FailedFiles.push_back(file);
            }
            // The count drops only for archives that were missing when it was taken, whether they
            // arrived or failed. Racer files were never counted.
            if (kind != FetchKind::Racer && !present.count(DayArchiveName(kind, day)) && filesLeft > 0) --filesLeft;
            if (observer.File) observer.File(day, file);
            tell(0);
        }
        if (dayCancelled) {
            out.Cancelled = true;  // the day's file being fetched left nothing; the day is not added
            break;
        }
        // The day goes to the history once all its kinds were tried, even when some failed.
        if (history) {
            try {
                const HistoryUpdate u = UpdateHistoryDay(*history, request.DataFolder, DateNumber(day));
                out.DaysAdded += u.DaysAdded;
                out.DaysRedone += u.DaysRedone;
                out.DaysUnreadable += u.DaysUnreadable;
                out.DaysUnfinished += u.DaysUnfinished;
                out.RacesAdded += u.RacesAdded;
                // A day whose results did not arrive is told by its file's failure already.
                if (u.DaysUnreadable)
                    for (const std::u16string& note : u.Notes) out.Failures.push_back(OneLine(note));
                if (observer.Day) observer.Day(day, u);
            } catch (const AppError& e) {
                out.HistoryFault = u"フォルダ「" + request.DataFolder + u"」を読めませんでした: " + e.description();
                break;
            } catch (const std::exception& e) {
                out.HistoryFault = u"レース履歴のデータベース「" + PathText(request.HistoryPath) + u"」に " +
                                   SlashDateText(day) + u" を追加できませんでした: " + ExceptionText(e);
                break;
            }
        }
        ++out.DaysDone;
        tell(0);
    }
    return out;
}

}  // namespace ap
