// The panel "オッズ・期待値", a column of the 舟券予想 tab beside the forecast table and the learned
// model's panel: a button "オッズ取得" (F5) fetches the current odds of the race shown, off the
// window's thread; the panel then shows, for the model's most likely tickets of each bet type (単勝,
// ２連単, ２連複, ３連単, ３連複), the model's probability, the odds and the expected return
// (probability × odds), marked when above the margin the user sets (kept in the settings file);
// below them all 120 trifectas, sortable by any column, by expected return at first; and above,
// the odds' update time and their age. A failure is one line. (The main window shows the column
// only while the race has no result: the result panel then takes its room.)
//
// The odds shown are always those of the race shown: a race change clears them, and odds that
// arrive for another race than the one shown (a fetch started before the change) are dropped.
#pragma once

#include <QDateTime>
#include <QFrame>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/win_model.h"
#include "odds/odds.h"
#include "ui/odds_source.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QShortcut;
class QTableWidget;
class QThread;
class QTimer;

namespace ap {

struct RaceDayStore;

inline constexpr char16_t kOddsPanelTitle[] = u"オッズ・期待値";
inline constexpr char16_t kOddsNoModel[] = u"学習モデル予想がないため、期待値は出せません。";
inline constexpr char16_t kOddsNoSource[] = u"この版ではオッズを取得できません。";
inline constexpr char16_t kOddsNoRaceDate[] = u"出走表ファイルの名前から日付がわからないため、オッズを取得できません。";
inline constexpr char16_t kOddsHint[] = u"オッズ取得（F5）で、このレースの現在のオッズを読み込みます。";
inline constexpr char16_t kOddsFetching[] = u"オッズを取得しています…";
inline constexpr char16_t kOddsFailed[] = u"オッズを取得できませんでした。";
inline constexpr char16_t kOddsOtherRace[] = u"取得したオッズが別のレースのものだったため、表示しません。";
inline constexpr char16_t kOddsMarginNotSaved[] = u"期待値の基準を設定ファイルに保存できませんでした。";

// The margin's range and its value when the settings give none (or one out of range).
inline constexpr double kDefaultOddsMargin = 1.0;
inline constexpr double kLeastOddsMargin = 0.5;
inline constexpr double kMostOddsMargin = 9.99;
// Tickets of each bet type shown in the table of the model's most likely tickets.
inline constexpr int kOddsTicketsPerKind = 3;

// The margin of the settings' text ("1.25"); the default for an empty, unreadable or out-of-range text.
double OddsMarginOfSetting(std::u16string_view text);
// The settings' text of a margin: two decimals.
std::u16string OddsMarginSetting(double margin);
// The odds query of the store's current race; none when the race day's date cannot be told from
// its entry file's name.
std::optional<OddsQuery> OddsQueryOf(const RaceDayStore& store);
// "オッズ更新時間 9:02（取得 3分前）": the page's update time and the age of the fetch at `now`.
QString OddsTimeText(const RaceOdds& odds, const QDateTime& now);

class OddsPanel : public QFrame {
    Q_OBJECT
public:
    // `appFolder`: the folder of the settings file the margin is read from and written to.
    explicit OddsPanel(std::u16string appFolder, QWidget* parent = nullptr);
    ~OddsPanel() override;

    void SetSource(OddsSource source);
    // The clock the age is told by (the system's by default).
    void SetClock(std::function<QDateTime()> now);

    // The race shown: `query` empty (no date) when the race day's date is unknown; `model` the
    // model's probabilities of the race, none when the model gives none. Odds of another race are
    // cleared.
    void ShowRace(const std::optional<OddsQuery>& query, const std::optional<RaceProbabilities>& model);
    void Clear();
    // Fetches the odds of the race shown (the button, F5); nothing while a fetch runs.
    void Fetch();
    bool Fetching() const { return worker_ != nullptr; }
    // The odds shown, none before a fetch of the race shown succeeded.
    const std::optional<RaceOdds>& Odds() const { return odds_; }

    QPushButton* FetchButton = nullptr;     // "オッズ取得"
    QShortcut* FetchKey = nullptr;          // F5
    QLabel* OddsStatus = nullptr;           // update time and age, or the line saying why there is nothing
    QDoubleSpinBox* MarginBox = nullptr;    // the margin
    QTableWidget* BestTable = nullptr;      // 券種, 組番, 確率, オッズ, 期待値
    QTableWidget* TrifectaTable = nullptr;  // 組番, 確率, オッズ, 期待値 of the 120 trifectas

signals:
    // A fetch ended (shown, failed or dropped).
    void fetchEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Received(const OddsQuery& query, const RaceOddsOutcome& outcome);
    void FetchDone();
    void Fill();
    void SetLine(const QString& text, bool failure);
    void UpdateButton();
    void RefreshAge();
    void MarginChanged(double margin);

    std::u16string appFolder_;
    OddsSource source_;
    std::function<QDateTime()> now_;
    std::optional<OddsQuery> query_;
    std::optional<RaceProbabilities> model_;
    std::optional<RaceOdds> odds_;
    double margin_ = kDefaultOddsMargin;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    QTimer* ageTimer_ = nullptr;
    QString note_;  // shown after the odds' time: what failed once they were fetched
    QWidget* tables_ = nullptr;
};

}  // namespace ap
