// The features of a race's six boats for the learned model, taken only from what was known on
// the morning of the race: the race's own entry fields (racer, class, age, weight, rates, motor,
// boat, the meeting so far), its date, venue and number, and the racers' races of earlier days.
//
// `RacerPast` gathers the races of earlier days; `RaceFeatures` reads from it only runs dated
// before the race's day and reads nothing of the race's own results, so a result of the race's
// day or later can never change a feature.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "history/race_history.h"

namespace ap {

// One past race of a venue's motor or boat (hull), by its number at the venue.
struct EquipmentRun {
    int Day = 0;           // DayNumber of the race's date
    int8_t Place = 0;      // 0: no finishing place
    bool Started = false;  // the boat took a course
    float Expected = 0;    // the racer's national top-2 share (the field's 1/3 when not known)
};

enum class Equipment : int { Motor = 0, Hull = 1 };

// One past race of a racer.
struct PastRun {
    int Day = 0;           // DayNumber of the race's date
    int8_t Venue = 0;
    int8_t Boat = 0;
    int8_t Course = 0;     // 0: did not start
    int8_t Place = 0;      // 0: no finishing place
    char StartMark = ' ';  // ' ', 'F', 'L'
    float Start = 0;       // start timing in seconds (only with a course)
};

// Starts and wins of each course (1..6; element 0 unused).
struct CourseTally {
    std::array<int, 7> Starts{}, Wins{};
};

class RacerPast {
public:
    // Adds every boat of the race to its racer's runs and to its venue's course tally. Races are
    // added day by day in date order.
    void Add(const HistoryRace& race);
    // Only the boats' runs, no tally.
    void AddRuns(const HistoryRace& race);
    // Only the boats' motors and hulls: their runs by number at the venue, and the venue's day of
    // entry rates from which a change of motors or hulls is seen.
    void AddEquipment(const HistoryRace& race);
    // Adds a tally of a venue's races up to and including `day` (day numbers).
    void AddCourseTally(int venue, int day, const CourseTally& tally);
    // The racer's runs in date order (empty when none).
    const std::vector<PastRun>& Runs(int racer) const;
    // The venue's course tally of the days from `fromDay` up to but not including `beforeDay`.
    CourseTally VenueCourses(int venue, int fromDay, int beforeDay) const;
    // The first day of the venue's present motors (or hulls) among the days from `fromDay` up to
    // but not including `beforeDay`: every motor of a venue is replaced at once, and in the first
    // meeting of new motors the entry file gives each of them the top-2 rate 0.00, so the first
    // day of a run of days on which (nearly) every boat shows 0.00 is such a change. `fromDay`
    // when the span shows none. `freshToday`: the race's own boats all show 0.00, which begins
    // new motors today unless the venue's last day was already one of mixed rates of a second
    // meeting (then a race of six 0.00 is chance).
    int EquipmentSince(int venue, Equipment kind, int fromDay, int beforeDay, bool freshToday) const;
    // The runs of motor (or hull) `number` of the venue in date order (empty when none).
    const std::vector<EquipmentRun>& EquipmentRuns(int venue, Equipment kind, int number) const;

private:
    std::unordered_map<int, std::vector<PastRun>> runs_;
    // Per venue, the running totals after each day that had races there.
    struct TallyAfterDay {
        int Day = 0;
        CourseTally Total;
    };
    std::unordered_map<int, std::vector<TallyAfterDay>> venues_;
    std::unordered_map<int, std::vector<EquipmentRun>> equipment_;
    // Per venue and day (in date order), the boats with entry rates and those whose motor's and
    // hull's top-2 rates were 0.00.
    struct VenueDay {
        int Day = 0;
        int Boats = 0;
        std::array<int, 2> Fresh{};
    };
    std::unordered_map<int, std::vector<VenueDay>> venueDays_;
};

enum Feature : int {
    F_Boat, F_Race, F_Venue, F_Class, F_Age, F_Weight,
    F_NationalWin, F_NationalTop2, F_LocalWin, F_LocalTop2, F_MotorTop2, F_BoatTop2,
    F_MeetingRaces, F_MeetingMeanPlace, F_MeetingWins, F_MeetingTop2,
    F_LikelyCourse, F_CourseShare,
    F_Starts6, F_Win6, F_Top2_6, F_Top3_6,
    F_Starts12, F_Win12, F_Top2_12, F_Top3_12,
    F_CourseStarts6, F_CourseWin6, F_CourseTop2_6, F_CourseTop3_6,
    F_CourseStarts12, F_CourseWin12, F_CourseTop2_12, F_CourseTop3_12,
    F_StartMean, F_StartSpread, F_Flying12, F_Late12, F_DaysSinceLast,
    // The venue over the last 12 months: the win rate of the likely course and of course 1.
    F_VenueCourseWin, F_VenueCourse1Win,
    // The boat beside the others of its race.
    F_NationalWinVsBest, F_NationalWinRank, F_Win12VsBest, F_CourseWin12VsBest, F_CourseWin12Rank,
    F_StartMeanVsBest, F_MotorTop2VsBest, F_ClassVsBest,
    // The racer at this venue over 12 months: all his starts there, and those from his likely course.
    F_HereStarts12, F_HereWin12, F_HereTop2_12, F_HereTop3_12,
    F_HereCourseStarts12, F_HereCourseWin12, F_HereCourseTop2_12, F_HereCourseTop3_12,
    // How often he took the course of his boat number at this venue (-1: no start there from it).
    F_HereKeepsCourse,
    // Mean start timing from his likely course (pulled toward his mean of every course), and that
    // minus the same of the boat inside him (0 for boat 1).
    F_CourseStartMean, F_StartVsInside,
    // Racers of class A1 or A2 in the race.
    F_AClassCount,
    // The venue's course-1 win rate over the last 30 days and over the 30 days a year back (the
    // same season), each pulled toward its 12-month rate.
    F_VenueCourse1Win30, F_VenueCourse1WinSeason,
    F_HereWin12VsBest,
    // The boat's motor at this venue since the venue's motors were last replaced (within the 12
    // months): races, top-2 and top-3 rates and mean place, pulled toward the field's by imagined
    // races; the same for the boat (hull); the days since the motors were replaced.
    F_MotorRaces, F_MotorTop2Here, F_MotorTop3Here, F_MotorMeanPlace,
    F_HullRaces, F_HullTop2Here, F_HullTop3Here, F_HullMeanPlace,
    F_MotorAgeDays,
    // The motor's and the hull's top-2 finishes beyond what their racers' national top-2 rates
    // made likely, per race (pulled toward 0 by the imagined races): a motor of strong racers
    // shows no more than they would have done anyway.
    F_MotorTop2Excess, F_HullTop2Excess,
    // The meeting's grade (MeetingGrade: 0 unknown, 1 ordinary .. 5 SG) and the A1 racers of the race.
    F_Grade, F_A1Count,
    kFeatureCount
};

// Names of the features in the order above (for the model card and the model file).
const std::array<const char*, kFeatureCount>& FeatureNames();

using BoatFeatures = std::array<float, kFeatureCount>;
using RaceFeatureRows = std::array<BoatFeatures, kHistoryBoats>;

// The features of the race's boats (element b-1 for boat b). Reads of `race` only its date, venue,
// number and the boats' entry fields; of `past` only runs before the race's day.
RaceFeatureRows RaceFeatures(const HistoryRace& race, const RacerPast& past);

// The racers' runs, the venue's course tally and its motors' and hulls' runs needed for `race`,
// read from the history (the twelve months before its day).
RacerPast PastOfRace(const RaceHistory& history, const HistoryRace& race);

// The same past for every race of day `date` whose racers are among `racers`, read in one pass over
// the twelve months before the day (a month of races at a time) instead of a query per racer: the
// runs of those racers and every venue's course tally, motors and hulls. RaceFeatures of such a race gives with it
// exactly what it gives with PastOfRace.
RacerPast PastOfDay(const RaceHistory& history, int date, const std::unordered_set<int>& racers);

}  // namespace ap
