// The race result window `Form7` ("競走結果"): the full official result of the current race with
// the finishing order, the start picture "スリットＣＧ", the winning technique and every payout.
// It draws a `RaceResult` that the engine read when the window was made; controls carry the names
// of the window design as object names (`GOAL_0`, `Fune2_3`, `R_Rtan1` ...) and are public members
// for the tests. Geometry is kept in twips and converted once when a widget is placed.
#pragma once

#include <QDialog>
#include <array>

#include "results/race_result.h"
#include "raceday/result_commands.h"

class QFrame;
class QLabel;
class QPushButton;

namespace ap {

struct RaceDayStore;
class PlatformServices;

class Form7 : public QDialog {
    Q_OBJECT
public:
    // Reads the current race's result and draws it; a failure is left in `Result()` for
    // `ShowRaceResultWindow` to show.
    Form7(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);
    // Draws a result read elsewhere (tests, screenshots).
    Form7(const RaceResult& result, QWidget* parent = nullptr);

    const RaceResult& Result() const { return result_; }

    QLabel* Jyo = nullptr;
    QLabel* Race = nullptr;
    QPushButton* Command1 = nullptr;  // 閉じる
    std::array<QLabel*, 6> GOAL{};
    std::array<QLabel*, 6> CHAKU{};
    std::array<QLabel*, 6> N_Name{};
    std::array<QLabel*, 3> N_No{};
    QFrame* Picture1_4 = nullptr;     // スリットＣＧ
    QFrame* Line1_2 = nullptr;        // the start line
    std::array<QLabel*, 6> Fune2{};   // element b-1: boat b
    std::array<QLabel*, 6> Comment{}; // element k-1: the timing on the row of course k
    QLabel* R_Msg = nullptr;
    QLabel *T_Win1 = nullptr, *T_Win2 = nullptr, *R_Tan1 = nullptr, *R_Tan2 = nullptr;
    std::array<QLabel*, 3> F_Win{};
    std::array<QLabel*, 3> R_Fuku{};
    QLabel *Win1 = nullptr, *Win2 = nullptr, *Win3 = nullptr, *Win4 = nullptr;
    QLabel *Win5 = nullptr, *Win6 = nullptr, *Win7 = nullptr, *Win8 = nullptr;
    QFrame *Ya = nullptr, *Ya1 = nullptr, *Ya2 = nullptr, *Ya3 = nullptr;
    QLabel *R_Rfuku1 = nullptr, *R_Rfninki1 = nullptr, *R_Rfuku2 = nullptr, *R_Rfninki2 = nullptr;
    QLabel *R_Rtan1 = nullptr, *R_Rtninki1 = nullptr, *R_Rtan2 = nullptr, *R_Rtninki2 = nullptr;
    // Today's ３連単 and ３連複 rows under the exacta, shown when the race gives them: element 0
    // the first combination, element 1 a dead heat's second.
    struct TripleRowWidgets {
        std::array<QLabel*, 3> Boats{};
        std::array<QFrame*, 2> Bars{};
        QLabel* Payout = nullptr;
        QLabel* Popularity = nullptr;
    };
    QLabel *TrifectaHeading = nullptr, *TrioHeading = nullptr;
    std::array<TripleRowWidgets, 2> R_3Rtan{}, R_3Rfuku{};
    QLabel* Kimarite = nullptr;
    std::array<QLabel*, 6> Henkan{};

private slots:
    void Command1_Click();

private:
    void Build();
    void BuildVenueAndRace();
    void BuildFinishingOrder();
    void BuildStartPicture();
    double BuildPayouts();
    void Draw();

    RaceResult result_;
};

// Opens `Form7` as a modal window over `parent` for the store's current race; a reading failure
// is shown first and the window then opens with what was read before it. When the results file of the day is missing, the main window's result
// panel is hidden (when `parent` is the main window). Returns what the window showed.
RaceResult ShowRaceResultWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent);

}  // namespace ap
