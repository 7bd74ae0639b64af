// The race result window's content: the full official result of the current race (finishing
// order, racer names, race times, the start picture "スリットＣＧ", the winning technique, win,
// place, quinella and exacta payouts with dead-heat second rows, special payouts, voids and
// refunds), read from the results file of the day.
//
// The race-day command `ReadRaceResult` (raceday/result_commands.h) returns the window as it must
// be drawn; the window only renders it and, when `Failure` is set, shows that message box after
// drawing what was filled before the failure. The reader here takes an opened results file.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/platform.h"

namespace ap {

// The payout text of a bet type that was void in the race.
inline constexpr char16_t kVoidPayout[] = u"不成立";

struct ResultsFile;

inline constexpr char16_t kResultWindowTitle[] = u"競走結果";
inline constexpr char16_t kStatusMeetingCancelled[] = u"レース中止";
inline constexpr char16_t kStatusRaceVoidWindow[] = u"レース不成立 ";
inline constexpr char16_t kResultWindowShownMessage[] = u"出走登録画面は既に表示されています。";
inline constexpr char16_t kResultsNote[] = u"－内容については主催者発行のものと照合して下さい－";

// Start picture geometry, in twips inside `Picture1(4)`.
inline constexpr double kStartLineLeft = 2550;
inline constexpr double kStartBoatWidth = 495;
inline constexpr double kStartBoatHeight = 255;
inline constexpr double kOnTimeLeft = 2160;       // left edge of a boat that started at 0.00
inline constexpr double kTwipsPerSecond = 2160;  // 21.6 twips per 0.01 second
inline constexpr double kLateStartLeft = 200;
// Top of the row of course k (1..6).
inline double CourseRowTop(double course) { return 120 + 360 * course; }

// A picture showing boat `Boat` (1..6; 0 the empty picture).
struct BoatImage {
    int Boat = 0;
    bool Visible = false;
};

// One row of the finishing table (row i-1 is finishing line i).
struct FinishRow {
    bool Visible = false;      // hidden until the results give the row
    std::u16string Goal;       // `GOAL`: the finish code ("01", "F " ...)
    BoatImage Chaku;           // `CHAKU`: the boat
    std::u16string Name;       // `N_Name`: " " + the racer name
    std::u16string RaceTime;   // `N_No`: rows 1 to 3 only
};

// A boat of the start picture (`Fune2(b-1)` for boat b).
struct StartBoat {
    bool Visible = false;
    double Left = 0;  // twips
    double Top = 0;
};

// A combination of three boats (today's ３連単 and ３連複): the boats with short bars between them,
// the payout ("1,180円", or a special payout or "不成立") and the popularity ("4番人気").
struct TripleRow {
    std::array<BoatImage, 3> Boats{};
    bool Bars = false;
    std::u16string Payout, Popularity;
};

// A start-timing label (`Comment(k-1)` on the row of course k).
struct TimingLabel {
    bool Visible = false;
    std::u16string Caption;  // " " + the five-character timing text
    bool Red = false;        // flying or late start
};

struct RaceResult {
    std::u16string Jyo;   // " " + the venue name
    std::u16string Race;  // the race list's text of the race ("　1Ｒ")

    std::array<FinishRow, 6> Rows{};
    std::array<StartBoat, 6> Fune2{};
    std::array<TimingLabel, 6> Comment{};
    bool R_MsgVisible = false;
    double R_MsgTop = 0;          // twips
    std::u16string Kimarite;      // winning technique; `R_Msg` shows the same

    BoatImage T_Win1, T_Win2;     // 単勝式
    std::u16string R_Tan1, R_Tan2;
    std::array<BoatImage, 3> F_Win{};        // 複勝式: F_Win1..F_Win3
    std::array<std::u16string, 3> R_Fuku{};  // R_Fuku1..R_Fuku3
    // 連勝複式: Win1, Ya, Win2 and the dead-heat row Win3, Ya1, Win4.
    BoatImage Win1, Win2, Win3, Win4;
    bool Ya = false, Ya1 = false;
    std::u16string R_Rfuku1, R_Rfninki1, R_Rfuku2, R_Rfninki2;
    // 連勝単式: Win5, Ya2, Win6 and the dead-heat row Win7, Ya3, Win8.
    BoatImage Win5, Win6, Win7, Win8;
    bool Ya2 = false, Ya3 = false;
    std::u16string R_Rtan1, R_Rtninki1, R_Rtan2, R_Rtninki2;
    // Today's files: ３連単 and ３連複 in two rows under the exacta, the first combination in the
    // first column and a dead heat's second combination in the second. `TripleRows` is set when
    // the race gives them (the rows are shown then).
    bool TripleRows = false;
    std::array<TripleRow, 2> R_3Rtan{}, R_3Rfuku{};
    std::array<bool, 6> Henkan{};  // element b-1: boat b refunded

    // No results file of the day: the window keeps its empty contents and the main window's
    // result panel is to be hidden.
    bool ResultsMissing = false;
    std::optional<std::u16string> Failure;  // shown with the error icon
};

// The reading itself, from the top of an opened results file: fills `result` as it goes. Raises
// AppError 62 when the venue or the race is not there or the file is cut short, 9 for a boat or a
// course that selects no picture or row.
void FillRaceResult(ResultsFile& file, int venue, int race, RaceResult& result);

}  // namespace ap
