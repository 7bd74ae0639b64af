// The result panel of the main window: the official result of the current race beside its
// forecast (exacta and quinella combinations, payouts, popularity, refunded boats, the race's
// status) and whether the forecast's picks hit, read from the results file of the day.
//
// The panel is a value: the race-day command `Result_Print` (raceday/result_commands.h) takes it as
// it is drawn now and returns it as it must be drawn next, with the race's result summary in
// `Summary`; the window only renders the value and, when `Failure` is set, shows that message box
// afterwards (the panel is then already hidden). The readers here take an opened results file.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "results/race_result.h"

namespace ap {

struct ResultsFile;

inline constexpr char16_t kStatusNotFinished[] = u"全レース終了未済";
inline constexpr char16_t kStatusCancelled[] = u"中止";
inline constexpr char16_t kStatusRaceVoid[] = u"不成立 ";
inline constexpr char16_t kStatusPairBetsVoid[] = u"不成立";
inline constexpr char16_t kDeadHeatNote[] = u"　　同着";

// The panel's boat pictures are the result window's.
using PanelPicture = BoatImage;

struct PanelLabel {
    std::u16string Caption;
    bool Visible = false;
};

struct PanelFailure {
    std::u16string Text;
    MsgIcon Icon = MsgIcon::Error;
};

struct ResultPanel {
    // State of the controls; what a call does not write keeps the value it came with.
    bool Picture3Visible = false;
    bool Command1Visible = false;  // "レース結果詳細"
    // Cyan back colour of `Picture3`, `Haitou1`, `Haitou2`, `R_Ninki1`, `R_Ninki2` and
    // `Res_Label(0)` in the hit state; white otherwise.
    bool HitColours = false;
    PanelPicture Result1, Result2;  // quinella row
    PanelPicture Result3, Result4;  // exacta row
    // Ya(1)/Ya(2): quinella arrows on white (lower-numbered boat won / the other way round);
    // Ya(3)/Ya(4): the same on cyan; Ya(5): the exacta bar; Ya(0) is only ever hidden.
    std::array<bool, 6> Ya{};
    PanelLabel Haitou1, Haitou2, R_Ninki1, R_Ninki2;
    std::array<PanelPicture, 6> R_Henkan{};  // refunded boats, one slot per finishing line

    // What this call found; reset by every call.
    bool ShowTekityu = false;  // show the hit mark (the race card hides it for every race)
    int HitState = 0;          // 0 no hit, 1 hit, 2 a dead heat and no hit
    bool DeadHeat = false;     // the race has a dead-heat continuation line
    std::u16string Status;     // one of the status texts above, or empty
    std::optional<PanelFailure> Failure;

    // The race's result summary as the printed forecasts show it: entries 1, 3, 4 and 5 (the
    // winning combination, the payout or the void status, the popularity, the refunded boats),
    // written as the results are read and never cleared by a reading.
    std::array<std::u16string, 10> Summary{};
};

// Pick k (0..4) of a picks text: its first boat at character 2+6k and second at 4+6k, trimmed;
// empty texts when the pick is absent.
struct Pick {
    std::u16string First, Second;
    bool Present() const { return !First.empty() && !Second.empty(); }
};
Pick PickOf(std::u16string_view picksText, int k);

// Whether the picks hit an exacta combination ("6-1"): any pick in its written order, picks 1 and
// 2 (k = 0, 1) also reversed.
bool ExactaHit(std::u16string_view picksText, std::u16string_view combination);
// Whether any pick hits a quinella combination in either order.
bool QuinellaHit(std::u16string_view picksText, std::u16string_view combination);

// The panel's state before a results file is read: the pictures, captions and arrows hidden.
void ResetPanel(ResultPanel& panel);

// The failure a read of the panel ended in: the not-found message with `messageName`, the format
// message, or the unexpected-error message of the result print.
PanelFailure ResultPanelFailure(const std::exception& e, std::u16string_view messageName);

// The reading itself, from the top of an opened results file: the venue and race are looked up and
// the race's section read by the shared race-section reader; writes `panel` and `summary` as it
// goes, so a failure leaves what was written before it. Raises AppError 62 when the venue or the
// race is not in the file or the file is cut short, 9 for a boat that selects no picture.
void FillResultPanel(ResultsFile& file, int venue, int race, std::u16string_view picksText,
                     std::u16string_view toriatukai, ResultPanel& panel,
                     std::array<std::u16string, 10>& summary);

}  // namespace ap
