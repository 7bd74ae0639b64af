// The forecast of the current race on the three tabs of the main window: start-timing, motor and
// boat and course-share bars ("基本データ"), the formation, start and development pictures with the
// tactics ("進入予想"), and the score table with the picked boats and the verdict ("舟券予想").
//
// The view builds its controls inside the window's empty panel bodies and draws a `Forecast` value
// as computed; it formats nothing itself. Every position and size is kept in twips and becomes
// pixels only when a control is placed, so a control's pixel geometry inside its drawing area is
// TwipsToPixels of the twips the forecast gives. Controls carry the names of the window design as
// object names and are public members, for the tests. The view must not outlive the window.
#pragma once

#include <QString>
#include <array>

class QLabel;
class QWidget;

namespace ap {

class Form1;
struct Forecast;
struct RaceCard;

// A racer the racer file has no record of: his computed start timing (" 0.00", the longest bar)
// would make him look like the best starter, so where it is drawn it reads this instead.
inline constexpr char16_t kNoRecordMark[] = u"データなし";
inline constexpr char16_t kNoRecordTip[] = u"ファン手帳ファイルにこの選手の記録がありません。";
inline constexpr char16_t kNoStartsTip[] = u"この選手はファン手帳ファイルの期間に出走がありません（出走回数 0）。";

struct RacerJoin;
// The start timing's mark and tooltip of a racer: "データなし" with the reason when the racer file
// has no record of him or a record without starts; otherwise his timing and no tooltip.
QString StartMark(const RacerJoin& racer, const QString& timing);
QString StartTip(const RacerJoin& racer);

class ForecastView {
public:
    explicit ForecastView(Form1& w);

    // Draws `f`, the forecast of the race of `card`. An output-mode forecast (mode 0) redraws only
    // what that mode computes (start timings, score table, picks); the other panels keep the race
    // drawn before.
    void Show(const Forecast& f, const RaceCard& card);
    // Empties every panel, as before any race was shown.
    void Clear();

    // 基本データ: the drawing area of each panel and its controls, element b-1 for boat b.
    QWidget* StartTimingArea = nullptr;
    QWidget* MotorBoatArea = nullptr;
    QWidget* EntryDataArea = nullptr;
    std::array<QLabel*, 6> A_Start{};
    std::array<QLabel*, 6> A_STBar{};
    std::array<QLabel*, 6> Moter{};
    std::array<QLabel*, 6> Borat{};
    // Coce[b-1][r-1]: segment r of the share bar of boat b (the arrays `Coce1` … `Coce6`).
    std::array<std::array<QLabel*, 6>, 6> Coce{};

    // 進入予想: boat pictures element b-1 for boat b; `Comment` element p-1 for course row p.
    QWidget* FormationArea = nullptr;
    QWidget* StartArea = nullptr;
    QWidget* DevelopmentArea = nullptr;
    std::array<QLabel*, 6> Fune1{};
    std::array<QLabel*, 6> Fune2{};
    std::array<QLabel*, 6> Fune3{};
    std::array<QLabel*, 6> Comment{};
    QLabel* SlowCaption = nullptr;        // heading over the inner group
    QLabel* DashCaption = nullptr;        // heading over the outer group
    QLabel* FixedEntryCaption = nullptr;  // "進入固定"

    // 舟券予想: rows 1..6 of the forecast table, element b-1 for boat b.
    std::array<QLabel*, 6> Waku{};
    std::array<QLabel*, 6> Ninki{};
    std::array<QLabel*, 6> Y_Name{};
    std::array<QLabel*, 6> Pow{};
    std::array<QLabel*, 6> Mt{};
    std::array<QLabel*, 6> St{};
    std::array<QLabel*, 6> Total{};

    // The picks panel: `Win1` … `Win9` (element n-1), the exacta arrows, the verdict pictures
    // (`Msg_B` elements 2, 3 and 5 are used) and the pair `Tokuhou` / `Jisin`.
    QWidget* PicksArea = nullptr;
    std::array<QLabel*, 9> Win{};
    std::array<QLabel*, 3> Osae{};
    std::array<QLabel*, 6> Msg_B{};
    QLabel* Tokuhou = nullptr;
    QLabel* Jisin = nullptr;

private:
    void BuildBasicTab(Form1& w);
    void BuildEntryTab(Form1& w);
    void BuildPicksTab(Form1& w);
    void ShowStartTiming(const Forecast& f);
    void ShowMotorBoat(const Forecast& f);
    void ShowEntryData(const Forecast& f);
    void ShowFormation(const Forecast& f, const RaceCard& card);
    void ShowStartAndDevelopment(const Forecast& f);
    void ShowTable(const Forecast& f);
    void ShowPicks(const Forecast& f);
    void ClearBasicTab();
    void ClearEntryTab();
    void ClearPicksTab();

    std::array<QLabel*, 2> quinellaArrows_{};  // between the favourite and each partner
    QLabel* exactaHeading_ = nullptr;          // shown while any exacta pick is
};

}  // namespace ap
