// The main window `Form1`: toolbar with the venue and race lists, the venue and race headers, the
// race card of six boats, the tabbed forecast panels and the menus. It shows one race at a time;
// the current venue and race live in the store (`WK_RCnt`, `WK_Race`, `Jyo`), not in the window.
//
// Controls carry the names of the window design as object names and are public members, so the
// code that fills them (race card, forecast, result panel) and the tests reach them directly.
// Closing the window ends the program.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "output/output_run.h"
#include "raceday/navigation.h"

class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;

namespace ap {

struct RaceDayStore;
class PlatformServices;
class ClickLabel;
class Form2;
class ResultPanelView;
class ModelPanel;
class OddsPanel;
class ForecastView;
struct RaceCard;
struct Forecast;
struct VenueItem;

// Shown when the entry window is asked to open while it is already on screen (error 400).
inline constexpr char16_t kEntryWindowShownMessage[] = u"出走登録画面は既に表示されています。";

// One row of the race card; row b - 1 belongs to boat b.
struct RaceCardRow {
    QLabel* Image1 = nullptr;   // boat-number plate
    ClickLabel* N_No = nullptr; // registration number; a click opens the racer detail
    QLabel* N_Name = nullptr;
    QLabel* N_Nen = nullptr;
    QLabel* N_DATA1 = nullptr;
    QLabel* N_Weight = nullptr;
    QLabel* N_CLASS = nullptr;
    QLabel* Z_Win = nullptr;
    QLabel* Z_Fuku = nullptr;
    QLabel* T_Win = nullptr;
    QLabel* T_Fuku = nullptr;
    QLabel* M_No = nullptr;
    QLabel* M_Fuku = nullptr;
    QLabel* B_No = nullptr;
    QLabel* B_Fuku = nullptr;
    std::array<QLabel*, 6> Res{};   // Res_1 .. Res_6
    ClickLabel* Hayami = nullptr;   // a double click jumps to the race it names
};

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);
    ~Form1() override;

    RaceDayStore& Store() { return store_; }
    PlatformServices& Platform() { return platform_; }

    // True when a venue is current; otherwise shows the race-day message and returns false.
    bool RaceDayGuard();
    // Opens a fresh entry window as a modal dialog over this window; when one is already on
    // screen, shows the message of error 400 instead.
    void OpenEntryWindow();
    // The same, with `path` loaded in it as if chosen there ("" loads nothing).
    void OpenEntryWindowWithFile(const std::u16string& path);
    // Opens the window that fetches the day's official files; afterwards opens the entry window
    // with an entry archive it fetched when the user asked for that.
    void OpenDownloadWindow();
    // 学習データの準備…: a history built there is what the model panel shows from then on.
    void OpenTrainingDataWindow();
    // The entry window while it exists (it is discarded when it closes).
    Form2* EntryWindow() const;
    // Opens the settings window as a modal dialog.
    void OpenSettingsWindow();

    // A new race day was loaded: the venue list holds its venues, none selected, and the window
    // shows no venue (headers, race list, card and panels cleared) until one is chosen.
    void ShowLoadedRaceDay(const std::vector<VenueItem>& venues);
    // A venue became current: its headers, the lists set to it and to race 1 (without running
    // their selection handlers), then the race once.
    void ShowVenue(const VenueChange& change);
    // The current race of the store: race card, forecast and result panel, in that order.
    void ShowCurrentRace();
    // After an output run or printing moved the current race: the lists set to the store's venue
    // and race (without running their handlers) and that race drawn.
    void ShowCurrentVenueAndRace();
    // Where the user was: the current venue and race before a command that walks the races
    // (an output run, a print) and leaves the store on the last race it wrote.
    struct Place {
        std::u16string Jyo{};
        int slot = 0;
        int race = 0;
    };
    Place CurrentPlace() const;
    // After such a command: `before` made current again and shown, the lists set to it. With no
    // venue current before, the race the command ended on is shown.
    void ShowPlaceAfterRun(const Place& before);
    // An output run ended: the race of `before` shown again, and a forecast file of this program's
    // own format that it wrote offered to the forecast check next.
    void OutputRunEnded(const Place& before, const OutputRunResult& run);
    // The forecast file the check dialog proposes ("" when no run wrote one).
    const std::u16string& LastForecastFile() const { return lastForecastFile_; }
    // Headers, race list, race card and panels emptied, as before any venue was chosen.
    void ClearRace();
    // The venue after (`step` 1) or before (-1) the current one in the venue list, as if chosen
    // there; nothing at either end of the list.
    void StepVenue(int step);
    // Says once, as a warning, that the racer file holds none of the racers of the day just loaded.
    void WarnWhenNoRacerOfDay();
    // On loading a day whose racer file in use is of another period: says so, naming the file the
    // day wants, and offers to fetch it. True when it asked.
    bool OfferRacerFileOfDay();

    // Toolbar.
    QToolBar* Toolbar1 = nullptr;
    QPushButton* Command2 = nullptr;  // 全レースファイル出力
    QPushButton* Command5 = nullptr;  // 出走メンバ一覧
    QPushButton* Command4 = nullptr;  // 前レース
    QPushButton* Command3 = nullptr;  // 次レース
    QComboBox* Combo1 = nullptr;      // venues
    QComboBox* Combo2 = nullptr;      // races of the current venue

    // Venue and race headers.
    QLabel* Jyo = nullptr;
    QLabel* Hizuke = nullptr;
    QLabel* Title = nullptr;
    QLabel* Tel_Time = nullptr;
    QLabel* Toriatukai = nullptr;
    QLabel* Race = nullptr;
    QLabel* Race_Name = nullptr;

    // Race card.
    QFrame* RaceCard = nullptr;
    std::array<RaceCardRow, 6> Card{};

    // Tabbed panel and the empty bodies of its panels, for the forecast and result views.
    QTabWidget* SSTab1 = nullptr;
    QWidget* StartTimingPanel = nullptr;    // 平均スタートタイミング
    QWidget* MotorBoatPanel = nullptr;      // モーター／ボート複勝率
    QWidget* EntryDataPanel = nullptr;      // 進入データ (unit caption in its heading)
    QWidget* EntryForecastPanel = nullptr;  // 進入予想
    QWidget* StartForecastPanel = nullptr;  // ＳＴＡＲＴ予想
    QWidget* DevelopmentPanel = nullptr;    // 展開予想
    QWidget* ForecastTable = nullptr;       // forecast table; row 0 of its grid holds the captions
    QGridLayout* ForecastGrid = nullptr;
    QFrame* PicksFrame = nullptr;           // 本命舟券予想
    QWidget* PicksPanel = nullptr;
    QPushButton* Command1 = nullptr;        // レース結果詳細, hidden until a result is shown
    QFrame* ResultFrame = nullptr;          // レース結果 (`Picture3`), hidden until a result is shown
    QWidget* ResultPanel = nullptr;
    ResultPanelView* ResultView = nullptr;  // draws the result panel and the hit mark `Tekityu`
    ModelPanel* ModelView = nullptr;        // 学習モデル予想, below the forecast table
    OddsPanel* OddsView = nullptr;          // オッズ・期待値, beside the forecast table and the model's panel
    // Draws the forecast into the three tabs' panels; built when the first race day is shown.
    ForecastView& Forecasts();

    // Menus.
    QMenu* mnuFile = nullptr;
    QMenu* mnuTool = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuFileOpen = nullptr;       // 出走ファイルを読み込む
    QAction* mnuFileDownload = nullptr;   // 公式データのダウンロード…
    QAction* mnuFileOutput = nullptr;     // 予想結果をファイルへ出力する
    QAction* mnuFilePrint = nullptr;      // 予想結果を含め印刷
    QAction* mnuFileExit = nullptr;       // 終了(&X)
    QAction* mnuToolCheck = nullptr;      // 予想結果ファイルの照合
    QAction* mnuToolBacktest = nullptr;   // 予想成績（バックテスト）…
    QAction* mnuToolTrainingData = nullptr;  // 学習データの準備…
    QAction* mnuToolSettings = nullptr;   // 環境設定
    QAction* mnuHelpContents = nullptr;   // 目次とキーワード
    QAction* mnuHelpHomePage = nullptr;   // A/Pのホームページ
    QAction* mnuHelpAbout = nullptr;      // バージョン情報

signals:
    void closed();
    // A race was drawn (card, forecast and result panel), while the hourglass still shows.
    void raceShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Combo1_Click(int index);
    void Combo2_Click(int index);
    void Combo1_Activated(int index);
    void Combo2_Activated(int index);
    void N_No_Click(int row);
    void Hayami_DblClick(int row);
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    void mnuToolCheck_Click();
    void mnuHelpContents_Click();
    void mnuHelpHomePage_Click();
    void mnuHelpAbout_Click();

private:
    void BuildToolbar();
    void BuildMenus();
    QWidget* BuildVenueHeader();
    QWidget* BuildRaceHeader();
    QFrame* BuildRaceCard();
    QTabWidget* BuildTabs();
    void ShowCard(const ap::RaceCard& card);
    void BuildKeys();
    // Marks the rows of racers the racer file has no record of.
    void MarkRacersWithoutRecord(const Forecast& forecast);
    void SelectCurrentRaceInList();
    void SelectCurrentVenueInList();
    // Runs one file-menu action under the menu's error handler.
    template <typename Action>
    void FileMenu(Action action);
    // The message box of an unexpected failure, marked as this window's.
    void ReportFailure(const std::exception& e);

    RaceDayStore& store_;
    PlatformServices& platform_;
    QPointer<Form2> entryWindow_;
    std::unique_ptr<ForecastView> forecastView_;
    // The lists' selections when the user last pressed on them: an `activated` naming that same
    // item is a choice that changed no index; any other was handled as a change already.
    int combo1AtPress_ = -1;
    int combo2AtPress_ = -1;
    std::u16string lastForecastFile_;
};

}  // namespace ap
