// Fetching a span of race days into the race history against a local server: the years and days a
// span covers, the files already there and the time the rest takes, each day added as it arrives,
// a day missing on the server named while the run goes on, a second run fetching only what is
// missing, a cancel keeping every whole day, and a database that cannot be opened.
#include "download/span_fetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "history_days_server.h"
#include "history/race_history.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ap::CalendarDate;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::TestData;

class SpanFetch : public ::testing::Test {
protected:
    void SetUp() override {
        ap::SetDefaultHttpTimingForTesting(ap::HttpTiming{2s, 5s, 0ms, 1024, 2s});
        fs::create_directories(dir / "data");
    }
    void TearDown() override { ap::SetDefaultHttpTimingForTesting(std::nullopt); }

    ap::SpanRequest Request() const {
        ap::SpanRequest r;
        r.From = {2023, 6, 1};
        r.To = {2023, 6, 3};
        r.DataFolder = ap::FromUtf8((dir / "data").string()) + u"/";
        r.HistoryPath = (dir / "history.db").string();
        return r;
    }
    ap::SpanOutcome Run(const ap::SpanObserver& observer = {}) {
        ap::Downloader downloader(days.Addresses());
        downloader.SetToday({2024, 1, 1});
        return ap::FetchSpan(downloader, Request(), observer);
    }
    std::vector<int> StoredDays() const { return ap::RaceHistory::OpenExisting((dir / "history.db").string())->Days(); }

    TempDir dir;
    aptest::ThreeHistoryDays days;
};

TEST(SpanOfYears, DefaultYearsAreTheLastFourFullYearsUpToYesterday) {
    struct Case {
        CalendarDate today;
        int from, to;
    } cases[] = {
        {{2026, 12, 14}, 2022, 2025},
        {{2026, 1, 1}, 2022, 2025},  // yesterday ended 2025
        {{2026, 1, 2}, 2022, 2025},
        {{2025, 12, 31}, 2021, 2024},  // 2025 is not over until its last day has been raced
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ap::IsoDateText(c.today));
        const ap::YearSpan years = ap::DefaultTrainingYears(c.today);
        EXPECT_EQ(years.FromYear, c.from);
        EXPECT_EQ(years.ToYear, c.to);
        const ap::DaySpan span = ap::DaysOfYears(years, c.today);
        EXPECT_EQ(span.From, (CalendarDate{c.from, 1, 1}));
        EXPECT_EQ(span.To, (CalendarDate{c.to, 12, 31}));
        EXPECT_EQ(ap::DaysInSpan(span.From, span.To), 1461);  // four years, one of them leap
    }
    // A year begun ends at yesterday; a span that would start today has no day.
    const ap::DaySpan current = ap::DaysOfYears({2025, 2026}, {2026, 3, 10});
    EXPECT_EQ(current.To, (CalendarDate{2026, 3, 9}));
    EXPECT_FALSE(current.Empty());
    EXPECT_TRUE(ap::DaysOfYears({2026, 2026}, {2026, 1, 1}).Empty());
}

TEST(SpanOfYears, TimeAtOneFileASecondReadsInSecondsMinutesAndHours) {
    struct Case {
        int files;
        std::u16string text;
    } cases[] = {
        {0, u"約0秒"}, {59, u"約59秒"}, {60, u"約1分"}, {61, u"約2分"}, {3600, u"約1時間"},
        {2922, u"約49分"},  // four years of entry and results archives
        {7500, u"約2時間5分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        EXPECT_EQ(ap::DurationText(ap::FetchTimeEstimate(c.files, 1000ms)), c.text);
    }
    EXPECT_EQ(ap::FetchTimeEstimate(3, 400ms).count(), 2);  // 1.2 s rounds up
    EXPECT_EQ(ap::FetchTimeEstimate(-1, 1000ms).count(), 0);
}

TEST(SpanOfYears, FilesAlreadyThereAreCountedInAnyLetterCase) {
    TempDir dir;
    aptest::WriteBytes(dir / "b240401.lzh", "x");
    aptest::WriteBytes(dir / "K240402.LZH", "x");
    aptest::WriteBytes(dir / "k240405.lzh", "x");  // outside the span
    aptest::WriteBytes(dir / "fan2310.lzh", "x");  // not a day's archive
    const ap::SpanFiles files = ap::CountSpanFiles(ap::FromUtf8(dir.path().string()), {2024, 4, 1}, {2024, 4, 3});
    EXPECT_EQ(files.Days, 3);
    EXPECT_EQ(files.Present, 2);
    EXPECT_EQ(files.Missing, 4);
    const ap::SpanFiles none = ap::CountSpanFiles(ap::FromUtf8((dir / "nowhere").string()), {2024, 4, 1}, {2024, 4, 1});
    EXPECT_EQ(none.Missing, 2);
}

// Each day joins the history as soon as its files are there; a day whose results are not on the
// server is named with the cause and the others go on; the next run fetches that file only, and
// a third one nothing.
TEST_F(SpanFetch, EachDayJoinsTheHistoryAndAMissingFileIsNamedWhileTheRunGoesOn) {
    days.SetAbsent("/K/202306/k230602.lzh", true);
    std::vector<int> storedWhenTold;
    std::vector<ap::SpanProgress> progress;
    ap::SpanObserver observer;
    observer.Day = [&](const CalendarDate&, const ap::HistoryUpdate&) {
        storedWhenTold.push_back(static_cast<int>(StoredDays().size()));
    };
    observer.Progress = [&](const ap::SpanProgress& p) { progress.push_back(p); };

    const ap::SpanOutcome first = Run(observer);
    EXPECT_EQ(first.Days, 3);
    EXPECT_EQ(first.DaysDone, 3);
    EXPECT_EQ(first.Fetched, 5);
    EXPECT_EQ(first.Failed, 1);
    EXPECT_EQ(first.DaysAdded, 2);
    EXPECT_FALSE(first.Cancelled);
    ASSERT_EQ(first.Failures.size(), 1u);
    EXPECT_EQ(first.Failures[0].rfind(u"2023/06/02: k230602.lzh をダウンロードできませんでした。", 0), 0u)
        << ap::ToUtf8(first.Failures[0]);
    EXPECT_NE(first.Failures[0].find(u"サーバーにありません"), std::u16string::npos);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230603}));
    // The first day was in the database before the second was fetched.
    EXPECT_EQ(storedWhenTold, (std::vector<int>{1, 1, 2}));

    long long bytes = 0;
    for (const auto& e : fs::directory_iterator(dir / "data")) bytes += static_cast<long long>(e.file_size());
    EXPECT_EQ(first.Bytes, bytes);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().DaysDone, 3);
    EXPECT_EQ(progress.back().Bytes, bytes);
    EXPECT_EQ(progress.back().FilesLeft, 0);
    EXPECT_EQ(progress.front().FilesLeft, 6);
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].DaysDone, progress[i - 1].DaysDone);
        EXPECT_LE(progress[i].FilesLeft, progress[i - 1].FilesLeft);
    }

    days.SetAbsent("/K/202306/k230602.lzh", false);
    const int before = days.AllRequests();
    const ap::SpanOutcome second = Run();
    EXPECT_EQ(second.Fetched, 1);
    EXPECT_EQ(second.AlreadyThere, 5);
    EXPECT_EQ(second.DaysAdded, 1);
    EXPECT_TRUE(second.Failures.empty());
    EXPECT_EQ(days.AllRequests(), before + 1);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230602, 20230603}));

    const ap::SpanOutcome third = Run();
    EXPECT_EQ(third.Fetched, 0);
    EXPECT_EQ(third.DaysAdded, 0);
    EXPECT_EQ(days.AllRequests(), before + 1);
    EXPECT_FALSE(aptest::HasTempFiles(dir / "data"));
}

// A cancel between the two files of a day: the day is not added (its entry archive, whole, stays
// for the next run), the days before it are in the database, and nothing half-written is left.
TEST_F(SpanFetch, ACancelKeepsEveryWholeDayAndTheNextRunGoesOnFromThere) {
    bool cancel = false;
    ap::SpanObserver observer;
    observer.Cancelled = [&] { return cancel; };
    observer.File = [&](const CalendarDate& day, const ap::FetchOutcome& file) {
        if (day == CalendarDate{2023, 6, 2} && file.Kind == ap::FetchKind::Entry) cancel = true;
    };
    const ap::SpanOutcome run = Run(observer);
    EXPECT_TRUE(run.Cancelled);
    EXPECT_EQ(run.DaysDone, 1);
    EXPECT_EQ(run.DaysAdded, 1);
    EXPECT_TRUE(run.Failures.empty());  // a cancel is no failure
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601}));
    EXPECT_TRUE(fs::exists(dir / "data" / "b230602.lzh"));
    EXPECT_FALSE(fs::exists(dir / "data" / "k230602.lzh"));
    EXPECT_EQ(days.server.Requests("/K/202306/k230602.lzh"), 0);
    EXPECT_FALSE(aptest::HasTempFiles(dir / "data"));

    const ap::SpanOutcome rest = Run();
    EXPECT_EQ(rest.Fetched, 3);  // k230602, b230603, k230603
    EXPECT_EQ(rest.DaysAdded, 2);
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230602, 20230603}));
}

// A results file the history refuses (a page saved under its name cannot be one: the download
// refuses it; a damaged copy put there by hand can) is named with its day; the run goes on.
TEST_F(SpanFetch, ADayTheHistoryCannotReadIsNamedAndTheOthersAreAdded) {
    aptest::WriteBytes(dir / "data" / "K230602.TXT", "\r\n\r\n\r\n");
    const ap::SpanOutcome run = Run();
    EXPECT_EQ(run.Failed, 0);
    EXPECT_EQ(run.DaysAdded, 3);  // the archive of 06-02 is used; the plain file is passed over
    EXPECT_TRUE(run.Failures.empty());
    EXPECT_EQ(StoredDays(), (std::vector<int>{20230601, 20230602, 20230603}));

    TempDir other;
    fs::create_directories(other / "data");
    aptest::WriteBytes(other / "data" / "K230602.TXT", "\r\n\r\n\r\n");
    ap::SpanRequest r = Request();
    r.From = r.To = {2023, 6, 2};
    r.Kinds = {ap::FetchKind::Entry};
    r.DataFolder = ap::FromUtf8((other / "data").string());
    r.HistoryPath = (other / "h.db").string();
    ap::Downloader downloader(days.Addresses());
    const ap::SpanOutcome refused = ap::FetchSpan(downloader, r);
    EXPECT_EQ(refused.DaysUnreadable, 1);
    ASSERT_EQ(refused.Failures.size(), 1u);
    EXPECT_EQ(refused.Failures[0].rfind(u"2023/06/02: ", 0), 0u) << ap::ToUtf8(refused.Failures[0]);
    EXPECT_NE(refused.Failures[0].find(u"K230602.TXT"), std::u16string::npos) << ap::ToUtf8(refused.Failures[0]);
}

TEST_F(SpanFetch, ADatabaseThatCannotBeOpenedEndsTheRunBeforeAnyRequest) {
    fs::create_directories(dir / "history.db");  // a folder of that name
    const ap::SpanOutcome run = Run();
    EXPECT_NE(run.HistoryFault.find(u"レース履歴のデータベース「"), std::u16string::npos) << ap::ToUtf8(run.HistoryFault);
    EXPECT_EQ(run.DaysDone, 0);
    EXPECT_EQ(days.AllRequests(), 0);
}

}  // namespace
