/*
 * Builds one feature row per boat of a race from the race's entry data and a RacerPast. RacerPast
 * keeps three things: each racer's runs sorted by day, each venue's running course totals after
 * each day, and each venue's motor and hull runs, along with per-day counts of boats whose motor
 * or hull shows a 0.00 top-2 rate. Add feeds a race into all three, while PastOfRace and PastOfDay
 * fill them from the database for one race or for a day's racers. RaceFeatures then writes the
 * entry fields, the history and equipment figures, the venue course rates and finally the
 * comparisons within the race, which read columns already filled for all six boats.
 */
#include "model/features.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/text.h"

namespace ap {
namespace {

// Runs within 182 days count as recent. The 365-day window bounds every look back in this file.
constexpr int kShortWindow = 182;  // days: about 6 months
constexpr int kLongWindow = 365;   // days: 12 months
// The venue's recent days and the same days a year back.
constexpr int kRecentVenueDays = 30;
// Rates are pulled toward the field's share with this many imagined races, so a racer with few
// runs gets no extreme rate from them.
constexpr double kPriorRuns = 3.0;

// Returned by reference when a racer or piece of equipment is unknown; static lifetime keeps that
// reference valid.
const std::vector<PastRun> kNoRuns;
const std::vector<EquipmentRun> kNoEquipmentRuns;

// A day of a venue is the first meeting of new motors when nearly all of its boats show the top-2
// rate 0.00 (a handful of boats is too few to tell); a day of the second meeting shows about half.
constexpr double kFreshShare = 0.9;
// A venue day with fewer than 12 known boats is never taken as a fresh day.
constexpr int kFreshBoatsAtLeast = 12;
// The last day before a race of six 0.00 boats counts as old motors when at most this share shows 0.00.
constexpr double kSettledShare = 0.1;

// Example: venue 5, kind value 1, number 23 gives (10 + 1) * 1000 + 23 = 11023. AddEquipment only
// stores numbers 1..999, so keys of different venues and kinds never meet.
int EquipmentKey(int venue, Equipment kind, int number) { return (venue * 2 + static_cast<int>(kind)) * 1000 + number; }

// The record of a motor or hull since `fromDay`: races, top-2 and top-3 rates and mean place,
// each pulled toward the field's by kPriorRuns imagined races.
void EquipmentFeatures(const std::vector<EquipmentRun>& runs, int fromDay, int day, BoatFeatures& f, int startsAt,
                       int excessAt) {
    // Runs are sorted by day. The loop takes those from fromDay up to, but not including, the
    // race's day.
    auto begin = std::lower_bound(runs.begin(), runs.end(), fromDay, [](const EquipmentRun& r, int d) { return r.Day < d; });
    int races = 0, top2 = 0, top3 = 0, placed = 0, sum = 0;
    double expected = 0;
    for (auto it = begin; it != runs.end() && it->Day < day; ++it) {
        // Runs without a course are skipped, so they count neither as races nor toward the
        // expected top-2.
        if (!it->Started) continue;
        ++races;
        expected += it->Expected;
        top2 += it->Place >= 1 && it->Place <= 2;
        top3 += it->Place >= 1 && it->Place <= 3;
        if (it->Place >= 1) {
            ++placed;
            sum += it->Place;
        }
    }
    f[startsAt] = static_cast<float>(races);
    // Example: 4 races with 2 in the top 2 give (2 + 3 * 2 / 6) / (4 + 3) = 3 / 7, about 0.43.
    // With no races the values are the priors 1/3, 1/2 and mean place 3.5.
    f[startsAt + 1] = static_cast<float>((top2 + kPriorRuns * 2.0 / 6) / (races + kPriorRuns));
    f[startsAt + 2] = static_cast<float>((top3 + kPriorRuns * 3.0 / 6) / (races + kPriorRuns));
    f[startsAt + 3] = static_cast<float>((sum + kPriorRuns * 3.5) / (placed + kPriorRuns));
    // This is top-2 finishes beyond what the racers' national top-2 rates expected, per race plus
    // the three imagined ones. It is positive when the equipment did better than its riders.
    f[excessAt] = static_cast<float>((top2 - expected) / (races + kPriorRuns));
}

// Any other text gives 0, so an unknown class looks like a boat without entry data.
float ClassValue(std::u16string_view c) {
    if (c == u"A1") return 4;
    if (c == u"A2") return 3;
    if (c == u"B1") return 2;
    if (c == u"B2") return 1;
    return 0;
}

struct Tally {
    int starts = 0, wins = 0, top2 = 0, top3 = 0;
    void Add(const PastRun& r) {
        ++starts;
        wins += r.Place == 1;
        top2 += r.Place >= 1 && r.Place <= 2;
        top3 += r.Place >= 1 && r.Place <= 3;
    }
    // Example: Rate(1, 2, 1.0 / 6) = (1 + 0.5) / (2 + 3) = 0.3.
    static float Rate(int hits, int n, double prior) { return static_cast<float>((hits + prior * kPriorRuns) / (n + kPriorRuns)); }
    void Write(BoatFeatures& f, int startsAt) const {
        f[startsAt] = static_cast<float>(starts);
        f[startsAt + 1] = Rate(wins, starts, 1.0 / 6);
        f[startsAt + 2] = Rate(top2, starts, 2.0 / 6);
        f[startsAt + 3] = Rate(top3, starts, 3.0 / 6);
    }
};

// Each non-blank character is one race of the meeting. A half- or full-width digit 1-6 gives its
// place, and any other character counts as a race without a place. The mean place is 0 when
// nothing is placed.
void MeetingFeatures(std::u16string_view meeting, BoatFeatures& f) {
    int races = 0, placed = 0, sum = 0, wins = 0, top2 = 0;
    for (char16_t c : meeting) {
        if (IsBlank(c)) continue;
        ++races;
        int place = 0;
        if (c >= u'1' && c <= u'6') place = c - u'0';
        if (c >= u'１' && c <= u'６') place = c - u'０';
        if (!place) continue;
        ++placed;
        sum += place;
        wins += place == 1;
        top2 += place <= 2;
    }
    f[F_MeetingRaces] = static_cast<float>(races);
    f[F_MeetingMeanPlace] = placed ? static_cast<float>(sum) / placed : 0.f;
    f[F_MeetingWins] = static_cast<float>(wins);
    f[F_MeetingTop2] = static_cast<float>(top2);
}

// Reads the racer's runs from the 365 days before the race day. It writes the likely course, win
// and top-2/top-3 tallies overall, on that course and at this venue, start-timing figures, flying
// and late counts, and the days since the last run.
void HistoryFeatures(const std::vector<PastRun>& all, int day, int venue, int boat, BoatFeatures& f) {
    // Runs strictly before the race's day, from 12 months back.
    auto end = std::lower_bound(all.begin(), all.end(), day, [](const PastRun& r, int d) { return r.Day < d; });
    auto begin = std::lower_bound(all.begin(), end, day - kLongWindow, [](const PastRun& r, int d) { return r.Day < d; });

    // The course he is likely to take: the one he took most often from this boat number.
    std::array<int, 7> fromBoat{};
    // Indexed by course 1..6; element 0 is unused.
    for (auto it = begin; it != end; ++it)
        if (it->Boat == boat && it->Course > 0) ++fromBoat[it->Course];
    // likely changes only on a strictly larger count, so with no data it stays the boat number. On
    // a tie it stays the boat number when that course is among the leaders, and otherwise goes to
    // the lowest course among them.
    int likely = boat, fromBoatTotal = 0;
    for (int c = 1; c <= 6; ++c) {
        fromBoatTotal += fromBoat[c];
        if (fromBoat[c] > fromBoat[likely]) likely = c;
    }
    f[F_LikelyCourse] = static_cast<float>(likely);
    // -1 marks no runs from this boat number in the year.
    f[F_CourseShare] = fromBoatTotal ? static_cast<float>(fromBoat[likely]) / fromBoatTotal : -1.f;

    Tally all6, all12, course6, course12, here12, hereCourse12;
    int starts = 0, flying = 0, late = 0, courseStarts = 0, hereFromBoat = 0, hereKept = 0;
    double sum = 0, sum2 = 0, courseSum = 0;
    for (auto it = begin; it != end; ++it) {
        const PastRun& r = *it;
        const bool recent = r.Day >= day - kShortWindow;
        const bool here = r.Venue == venue;
        // Flying and late marks are counted before the course test, so runs without a course still
        // count.
        flying += r.StartMark == 'F';
        late += r.StartMark == 'L';
        // Course 0 means the racer took no course, and such a run enters no tally.
        if (r.Course == 0) continue;
        all12.Add(r);
        if (recent) all6.Add(r);
        if (here) here12.Add(r);
        if (here && r.Boat == boat) {
            ++hereFromBoat;
            hereKept += r.Course == boat;
        }
        if (r.Course == likely) {
            course12.Add(r);
            if (recent) course6.Add(r);
            if (here) hereCourse12.Add(r);
        }
        // Only starts without F or L enter the timing figures.
        if (r.StartMark == ' ') {
            ++starts;
            sum += r.Start;
            sum2 += r.Start * r.Start;
            if (r.Course == likely) {
                ++courseStarts;
                courseSum += r.Start;
            }
        }
    }
    all6.Write(f, F_Starts6);
    all12.Write(f, F_Starts12);
    course6.Write(f, F_CourseStarts6);
    course12.Write(f, F_CourseStarts12);
    const double mean = starts ? sum / starts : 0.18;
    f[F_StartMean] = static_cast<float>(mean);
    // The course start mean is pulled toward the racer's overall mean by three imagined starts, so
    // one start on that course moves it little.
    f[F_CourseStartMean] = static_cast<float>((courseSum + kPriorRuns * mean) / (courseStarts + kPriorRuns));
    here12.Write(f, F_HereStarts12);
    hereCourse12.Write(f, F_HereCourseStarts12);
    f[F_HereKeepsCourse] = hereFromBoat ? static_cast<float>(hereKept) / hereFromBoat : -1.f;
    // The variance comes as mean of squares minus squared mean, floored at 0 against rounding. It
    // needs at least two clean starts, else -1.
    f[F_StartSpread] = starts > 1 ? static_cast<float>(std::sqrt(std::max(0.0, sum2 / starts - mean * mean))) : -1.f;
    f[F_Flying12] = static_cast<float>(flying);
    f[F_Late12] = static_cast<float>(late);
    // Measured to the last run before the day from the whole list, not only the year; -1 when
    // there is none.
    f[F_DaysSinceLast] = end != all.begin() ? static_cast<float>(day - std::prev(end)->Day) : -1.f;
}

// `to` = the boat's value minus the best of the race (best = highest, or lowest when `lowIsBest`).
void VersusBest(RaceFeatureRows& rows, int from, int to, bool lowIsBest = false) {
    // Example with lowIsBest, start means 0.15 and 0.18: best is 0.15, so those boats get 0 and
    // +0.03. Without it, the best boat gets 0 and the others negative values.
    float best = rows[0][from];
    for (const BoatFeatures& f : rows) best = lowIsBest ? std::min(best, f[from]) : std::max(best, f[from]);
    for (BoatFeatures& f : rows) f[to] = f[from] - best;
}

// `to` = 1 for the highest value of the race, 2 for the next ... (ties share the better rank).
void RankInRace(RaceFeatureRows& rows, int from, int to) {
    // Example: values 6.5, 7.0, 7.0, 5.0 give ranks 3, 1, 1, 4.
    for (BoatFeatures& f : rows) {
        int rank = 1;
        for (const BoatFeatures& g : rows) rank += g[from] > f[from];
        f[to] = static_cast<float>(rank);
    }
}

}  // namespace

// Void races add nothing. Boats with a course outside 1..6 are left out of the venue tally but
// still reach AddRuns and AddEquipment.
void RacerPast::Add(const HistoryRace& race) {
    if (race.Void) return;
    CourseTally tally;
    for (const HistoryBoat& b : race.Boats) {
        if (b.Course < 1 || b.Course > 6) continue;
        ++tally.Starts[b.Course];
        tally.Wins[b.Course] += b.Place == 1;
    }
    AddCourseTally(race.Venue, DayNumber(race.Date), tally);
    AddRuns(race);
    AddEquipment(race);
}

void RacerPast::AddEquipment(const HistoryRace& race) {
    if (race.Void) return;
    const int day = DayNumber(race.Date);
    std::vector<VenueDay>& days = venueDays_[race.Venue];
    // venueDays_ stays sorted by day. A day is inserted once, and later races of it add to the
    // same entry.
    auto at = std::lower_bound(days.begin(), days.end(), day, [](const VenueDay& d, int v) { return d.Day < v; });
    if (at == days.end() || at->Day != day) at = days.insert(at, VenueDay{day, 0, {}});
    for (const HistoryBoat& b : race.Boats) {
        // Only boats with known entry data count toward a day's boats and its 0.00 counts.
        if (b.EntryKnown) {
            ++at->Boats;
            at->Fresh[0] += b.MotorTop2 == 0;
            at->Fresh[1] += b.BoatTop2 == 0;
        }
        // Divided by 100 to make a fraction of the national top-2 rate. Without entry data, or
        // with a rate of 0, 1/3 is used, the field's share.
        const float expected = b.EntryKnown && b.NationalTop2 > 0 ? static_cast<float>(b.NationalTop2 / 100) : 1.f / 3;
        const EquipmentRun run{day, static_cast<int8_t>(b.Place), b.Course > 0, expected};
        for (const auto& [kind, number] : {std::pair(Equipment::Motor, b.MotorNumber), std::pair(Equipment::Hull, b.BoatNumber)}) {
            // Numbers outside 1..999 are skipped, which keeps EquipmentKey unique.
            if (number <= 0 || number >= 1000) continue;
            std::vector<EquipmentRun>& runs = equipment_[EquipmentKey(race.Venue, kind, number)];
            // upper_bound keeps runs in day order and places a day's later races after its earlier
            // ones.
            auto after = std::upper_bound(runs.begin(), runs.end(), day, [](int d, const EquipmentRun& x) { return d < x.Day; });
            runs.insert(after, run);
        }
    }
}

const std::vector<EquipmentRun>& RacerPast::EquipmentRuns(int venue, Equipment kind, int number) const {
    auto it = equipment_.find(EquipmentKey(venue, kind, number));
    return it == equipment_.end() ? kNoEquipmentRuns : it->second;
}

// Returns the first day of the latest run of fresh days within [fromDay, beforeDay), or fromDay
// when there is none. Example: 14 known boats with 13 motors at 0.00 is fresh, since 13 >= 0.9 *
// 14 = 12.6.
int RacerPast::EquipmentSince(int venue, Equipment kind, int fromDay, int beforeDay, bool freshToday) const {
    int since = fromDay;
    auto it = venueDays_.find(venue);
    const VenueDay* last = nullptr;
    if (it != venueDays_.end()) {
        const std::vector<VenueDay>& days = it->second;
        auto begin = std::lower_bound(days.begin(), days.end(), fromDay, [](const VenueDay& d, int v) { return d.Day < v; });
        bool freshBefore = false;
        for (auto d = begin; d != days.end() && d->Day < beforeDay; ++d) {
            // A day without known boats is skipped entirely, so it neither ends a run of fresh
            // days nor becomes the last day.
            if (d->Boats == 0) continue;
            const bool fresh = d->Boats >= kFreshBoatsAtLeast && d->Fresh[static_cast<int>(kind)] >= kFreshShare * d->Boats;
            if (fresh && !freshBefore) since = d->Day;
            freshBefore = fresh;
            last = &*d;
        }
    }
    // When all six boats of the race show 0.00 and the last known day had at most 10% of them, or
    // there was no such day, the equipment counts as new today. Age is then 0 and no earlier runs
    // count.
    if (freshToday && (!last || last->Fresh[static_cast<int>(kind)] <= kSettledShare * last->Boats)) since = beforeDay;
    return since;
}

void RacerPast::AddRuns(const HistoryRace& race) {
    const int day = DayNumber(race.Date);
    if (race.Void) return;
    for (const HistoryBoat& b : race.Boats) {
        // Racer 0 keeps no runs. PastOfDay relies on this to drop racers it does not need.
        if (b.Racer == 0) continue;
        PastRun r;
        r.Day = day;
        r.Venue = static_cast<int8_t>(race.Venue);
        r.Boat = static_cast<int8_t>(b.Boat);
        r.Course = static_cast<int8_t>(b.Course);
        r.Place = static_cast<int8_t>(b.Place);
        // Any start mark other than F or L is stored as ' ', which HistoryFeatures takes as a
        // clean start.
        r.StartMark = b.StartMark == u'F' ? 'F' : b.StartMark == u'L' ? 'L' : ' ';
        r.Start = static_cast<float>(b.StartTiming);
        std::vector<PastRun>& runs = runs_[b.Racer];
        // Kept in date order whatever order the races come in.
        auto at = std::upper_bound(runs.begin(), runs.end(), day, [](int d, const PastRun& x) { return d < x.Day; });
        runs.insert(at, r);
    }
}

void RacerPast::AddCourseTally(int venue, int day, const CourseTally& tally) {
    std::vector<TallyAfterDay>& days = venues_[venue];
    // Each entry holds totals through its own day, so a new day starts from the previous day's
    // totals. A day earlier than the last is folded into the last entry.
    if (days.empty() || days.back().Day < day) days.push_back({day, days.empty() ? CourseTally{} : days.back().Total});
    // A day before the last one added would break the running totals; it is added to the last.
    TallyAfterDay& last = days.back();
    for (int c = 1; c <= 6; ++c) {
        last.Total.Starts[c] += tally.Starts[c];
        last.Total.Wins[c] += tally.Wins[c];
    }
}

// Returns the starts and wins by course on days in [fromDay, beforeDay), taken as a difference of
// two running totals.
CourseTally RacerPast::VenueCourses(int venue, int fromDay, int beforeDay) const {
    CourseTally t;
    auto it = venues_.find(venue);
    if (it == venues_.end()) return t;
    const std::vector<TallyAfterDay>& days = it->second;
    // The totals after the last day before `d` (none: zero).
    auto totalBefore = [&](int d) -> const CourseTally* {
        // lower_bound finds the first entry on or after d, so the entry before it holds totals
        // through the days before d.
        auto at = std::lower_bound(days.begin(), days.end(), d, [](const TallyAfterDay& x, int v) { return x.Day < v; });
        return at == days.begin() ? nullptr : &std::prev(at)->Total;
    };
    const CourseTally* upTo = totalBefore(beforeDay);
    // No entry before beforeDay means no races in the span, so all counts stay 0.
    if (!upTo) return t;
    const CourseTally* before = totalBefore(fromDay);
    for (int c = 1; c <= 6; ++c) {
        t.Starts[c] = upTo->Starts[c] - (before ? before->Starts[c] : 0);
        t.Wins[c] = upTo->Wins[c] - (before ? before->Wins[c] : 0);
    }
    return t;
}

const std::vector<PastRun>& RacerPast::Runs(int racer) const {
    auto it = runs_.find(racer);
    return it == runs_.end() ? kNoRuns : it->second;
}

const std::array<const char*, kFeatureCount>& FeatureNames() {
    // Built once on the first call, and the same array is returned to every caller.
    static const std::array<const char*, kFeatureCount> names = {
        "boat", "race", "venue", "class", "age", "weight",
        "national_win", "national_top2", "local_win", "local_top2", "motor_top2", "boat_top2",
        "meeting_races", "meeting_mean_place", "meeting_wins", "meeting_top2",
        "likely_course", "likely_course_share",
        "starts_6m", "win_6m", "top2_6m", "top3_6m",
        "starts_12m", "win_12m", "top2_12m", "top3_12m",
        "course_starts_6m", "course_win_6m", "course_top2_6m", "course_top3_6m",
        "course_starts_12m", "course_win_12m", "course_top2_12m", "course_top3_12m",
        "start_mean_12m", "start_spread_12m", "flying_12m", "late_12m", "days_since_last",
        "venue_course_win_12m", "venue_course1_win_12m",
        "national_win_vs_best", "national_win_rank", "win_12m_vs_best", "course_win_12m_vs_best",
        "course_win_12m_rank", "start_mean_vs_best", "motor_top2_vs_best", "class_vs_best",
        "here_starts_12m", "here_win_12m", "here_top2_12m", "here_top3_12m",
        "here_course_starts_12m", "here_course_win_12m", "here_course_top2_12m", "here_course_top3_12m",
        "here_keeps_boat_course", "course_start_mean_12m", "start_vs_inside", "a_class_count",
        "venue_course1_win_30d", "venue_course1_win_season", "here_win_12m_vs_best",
        "motor_races", "motor_top2_here", "motor_top3_here", "motor_mean_place",
        "hull_races", "hull_top2_here", "hull_top3_here", "hull_mean_place", "motor_age_days",
        "motor_top2_excess", "hull_top2_excess",
        "grade", "a1_count",
    };
    return names;
}

RaceFeatureRows RaceFeatures(const HistoryRace& race, const RacerPast& past) {
    RaceFeatureRows rows{};
    const int day = DayNumber(race.Date);
    for (int i = 0; i < kHistoryBoats; ++i) {
        const HistoryBoat& b = race.Boats[i];
        BoatFeatures& f = rows[i];
        // Columns of a boat without entry data stay 0, apart from those filled from its past
        // below.
        f.fill(0.f);
        f[F_Boat] = static_cast<float>(i + 1);
        f[F_Race] = static_cast<float>(race.Race);
        f[F_Venue] = static_cast<float>(race.Venue);
        if (b.EntryKnown) {
            f[F_Class] = ClassValue(b.Class);
            f[F_Age] = static_cast<float>(b.Age);
            f[F_Weight] = static_cast<float>(b.Weight);
            f[F_NationalWin] = static_cast<float>(b.NationalWin);
            f[F_NationalTop2] = static_cast<float>(b.NationalTop2);
            f[F_LocalWin] = static_cast<float>(b.LocalWin);
            f[F_LocalTop2] = static_cast<float>(b.LocalTop2);
            f[F_MotorTop2] = static_cast<float>(b.MotorTop2);
            f[F_BoatTop2] = static_cast<float>(b.BoatTop2);
            MeetingFeatures(b.Meeting, f);
        }
        // A racer number of 0 finds no runs, so likely course becomes the boat number, shares
        // become -1 and rates are at their priors.
        HistoryFeatures(past.Runs(b.Racer), day, race.Venue, i + 1, f);
    }
    // The motors and hulls of the venue since they were last replaced, within the 12 months.
    bool motorsFresh = true, hullsFresh = true;
    for (const HistoryBoat& b : race.Boats) {
        motorsFresh = motorsFresh && b.EntryKnown && b.MotorTop2 == 0;
        hullsFresh = hullsFresh && b.EntryKnown && b.BoatTop2 == 0;
    }
    const int motorsSince = past.EquipmentSince(race.Venue, Equipment::Motor, day - kLongWindow, day, motorsFresh);
    const int hullsSince = past.EquipmentSince(race.Venue, Equipment::Hull, day - kLongWindow, day, hullsFresh);
    for (int i = 0; i < kHistoryBoats; ++i) {
        const HistoryBoat& b = race.Boats[i];
        // Number 0 means no equipment and uses the empty list. The counting starts at the
        // replacement day found above.
        EquipmentFeatures(b.MotorNumber ? past.EquipmentRuns(race.Venue, Equipment::Motor, b.MotorNumber) : kNoEquipmentRuns,
                          motorsSince, day, rows[i], F_MotorRaces, F_MotorTop2Excess);
        EquipmentFeatures(b.BoatNumber ? past.EquipmentRuns(race.Venue, Equipment::Hull, b.BoatNumber) : kNoEquipmentRuns,
                          hullsSince, day, rows[i], F_HullRaces, F_HullTop2Excess);
        // At most 365 when no replacement day was found in the year.
        rows[i][F_MotorAgeDays] = static_cast<float>(day - motorsSince);
        rows[i][F_Grade] = static_cast<float>(race.Grade);
    }
    int aClass = 0, a1 = 0;
    for (const BoatFeatures& f : rows) {
        // Class values 3 and 4 are A2 and A1.
        aClass += f[F_Class] >= 3;
        a1 += f[F_Class] == 4;
    }
    for (int i = 0; i < kHistoryBoats; ++i) {
        rows[i][F_AClassCount] = static_cast<float>(aClass);
        rows[i][F_A1Count] = static_cast<float>(a1);
        // Difference from the boat one place inside, which is 0 for boat 1. It reads
        // F_CourseStartMean, so it must follow HistoryFeatures.
        rows[i][F_StartVsInside] = i ? rows[i][F_CourseStartMean] - rows[i - 1][F_CourseStartMean] : 0.f;
    }
    // Pulled toward the field's share by 30 imagined starts, so a venue with few races shows little.
    const CourseTally venue = past.VenueCourses(race.Venue, day - kLongWindow, day);
    auto courseWin = [&](int c) {
        // Example: 55 wins from 100 starts gives (55 + 5) / (100 + 30), about 0.46. With no starts
        // it is 1/6.
        return static_cast<float>((venue.Wins[c] + 30.0 / 6) / (venue.Starts[c] + 30.0));
    };
    // Course 1 over a shorter span, pulled toward its 12-month rate by 30 imagined starts.
    auto course1Win = [&](int fromDay, int beforeDay) {
        const CourseTally t = past.VenueCourses(race.Venue, fromDay, beforeDay);
        // The short span is shrunk toward the venue's 12-month course 1 rate, so a quiet month
        // stays near it.
        return static_cast<float>((t.Wins[1] + 30.0 * courseWin(1)) / (t.Starts[1] + 30.0));
    };
    const float recent = course1Win(day - kRecentVenueDays, day);
    // The first 30 days of the 12 months are the same days a year back.
    const float season = course1Win(day - kLongWindow, day - kLongWindow + kRecentVenueDays);
    for (BoatFeatures& f : rows) {
        // F_LikelyCourse is always set to 1..6 by HistoryFeatures, so it indexes courseWin
        // directly.
        f[F_VenueCourseWin] = courseWin(static_cast<int>(f[F_LikelyCourse]));
        f[F_VenueCourse1Win] = courseWin(1);
        f[F_VenueCourse1Win30] = recent;
        f[F_VenueCourse1WinSeason] = season;
    }
    // These run last because each reads a column that all six rows have filled.
    VersusBest(rows, F_NationalWin, F_NationalWinVsBest);
    RankInRace(rows, F_NationalWin, F_NationalWinRank);
    VersusBest(rows, F_Win12, F_Win12VsBest);
    VersusBest(rows, F_CourseWin12, F_CourseWin12VsBest);
    RankInRace(rows, F_CourseWin12, F_CourseWin12Rank);
    VersusBest(rows, F_StartMean, F_StartMeanVsBest, true);
    VersusBest(rows, F_MotorTop2, F_MotorTop2VsBest);
    VersusBest(rows, F_Class, F_ClassVsBest);
    VersusBest(rows, F_HereWin12, F_HereWin12VsBest);
    return rows;
}

// Builds only what RaceFeatures needs for one race through targeted queries. It reads the venue's
// course counts, the runs of the race's racers and the venue's results, all over the 365 days
// before the race.
RacerPast PastOfRace(const RaceHistory& history, const HistoryRace& race) {
    RacerPast past;
    const int day = DayNumber(race.Date);
    const int fromDate = DateOfDayNumber(day - kLongWindow);
    // The venue's tally in three spans, each added as of its last day, so that the twelve months,
    // the first 30 days of them and the last 30 days can each be taken from it.
    const int bounds[] = {day - kLongWindow, day - kLongWindow + kRecentVenueDays, day - kRecentVenueDays, day};
    for (int s = 0; s < 3; ++s) {
        CourseTally venue;
        history.CourseCounts(race.Venue, DateOfDayNumber(bounds[s]), DateOfDayNumber(bounds[s + 1]), venue.Starts,
                             venue.Wins);
        past.AddCourseTally(race.Venue, bounds[s + 1] - 1, venue);
    }
    for (const HistoryBoat& b : race.Boats) {
        // Racer 0 and racers whose runs were already read are skipped, so the same racer is never
        // read twice.
        if (b.Racer == 0 || !past.Runs(b.Racer).empty()) continue;
        history.ReadRunsOfRacer(b.Racer, fromDate, race.Date, [&](const HistoryRace& r) { past.AddRuns(r); });
    }
    history.ReadVenueResults(race.Venue, fromDate, race.Date, [&](const HistoryRace& r) { past.AddEquipment(r); });
    return past;
}

RacerPast PastOfDay(const RaceHistory& history, int date, const std::unordered_set<int>& racers) {
    RacerPast past;
    const int day = DayNumber(date);
    // A race at a time, so only the runs kept are held, never a year of whole races.
    history.ReadRaceResults(DateOfDayNumber(day - kLongWindow), DateOfDayNumber(day - 1), [&](const HistoryRace& race) {
        HistoryRace r = race;
        // The venue's tally counts every boat; the runs are kept only for the day's racers.
        for (HistoryBoat& b : r.Boats)
            if (!racers.contains(b.Racer)) b.Racer = 0;
        past.Add(r);
    });
    return past;
}

}  // namespace ap
