// The window "予想成績（バックテスト）" of the ツール menu: the folder of the race files, the span of
// days and the racer statistics (none, one file, or a folder of files by period), all remembered in
// the settings file; 実行 runs the back-test on a worker thread (the window stays live, 中断 stops
// it after the day going on), a progress bar follows the days. The results stand in tabs: a summary
// with the days, the cumulative stake and return by day as a line chart (with 75 % of the stake,
// what the pools pay back on average), the return by venue as a bar chart, and tables by verdict,
// race number, month and bet type, and, when the learned model's file and the race history database
// of the settings are there, the model's ways of buying on the same races. The tables export as CSV,
// the chart in view as PNG, its title naming the period.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "backtest/backtest.h"
#include "model/model_backtest.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QThread;

namespace ap {

struct RaceDayStore;
class PlatformServices;

// First line of the message of a run that could not be done; the cause follows on the next line.
inline constexpr char16_t kBacktestFailed[] = u"バックテストを実行できませんでした。";
// The saved CSV opens with it (UTF-8's byte-order mark), so spreadsheet programs read it as UTF-8.
inline constexpr char kCsvByteOrderMark[] = "\xEF\xBB\xBF";

class BacktestWindow : public QWidget {
    Q_OBJECT
public:
    BacktestWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);
    ~BacktestWindow() override;

    QLineEdit* FolderText = nullptr;
    QPushButton* FolderButton = nullptr;
    QDateEdit* FromDate = nullptr;
    QDateEdit* ToDate = nullptr;
    QComboBox* FanKind = nullptr;
    QLineEdit* FanText = nullptr;
    QPushButton* FanButton = nullptr;
    QPushButton* RunButton = nullptr;   // 実行
    QPushButton* StopButton = nullptr;  // 中断
    QProgressBar* Progress = nullptr;
    QLabel* Status = nullptr;
    QTabWidget* Tabs = nullptr;
    QLabel* Summary = nullptr;
    QTableWidget* DayTable = nullptr;
    QChartView* CumulativeChart = nullptr;
    QChartView* VenueChart = nullptr;
    QTableWidget* VenueTable = nullptr;
    QTableWidget* VerdictTable = nullptr;
    QTableWidget* RaceTable = nullptr;
    QTableWidget* MonthTable = nullptr;
    QTableWidget* BetTypeTable = nullptr;
    QLabel* ModelNote = nullptr;         // why the model's rows are missing, or what they are
    QTableWidget* ModelTable = nullptr;  // the learned model's ways of buying
    QPushButton* CsvButton = nullptr;
    QPushButton* PngButton = nullptr;

    bool Running() const { return worker_ != nullptr; }
    const std::optional<BacktestResult>& Result() const { return result_; }
    const std::vector<ModelStrategyFigures>& ModelResult() const { return modelResult_; }
    // Draws a result as a finished run does (for a saved result and for pictures of the window);
    // `model` empty: the run had no model.
    void ShowResult(const BacktestResult& result, const std::vector<ModelStrategyFigures>& model = {});

signals:
    void RunFinished();

public slots:
    void RunButton_Click();
    void StopButton_Click();
    void CsvButton_Click();
    void PngButton_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ChooseFolder();
    void ChooseFan();
    void UpdateFanControls();
    void LoadSettings();
    bool SaveSettings();
    void Finished();
    QChartView* ChartInView() const;
    void StopAndWait();

    RaceDayStore& store_;
    PlatformServices& platform_;
    QThread* worker_ = nullptr;
    std::atomic<bool> stopRequested_{false};
    std::shared_ptr<std::optional<BacktestResult>> pending_;
    std::shared_ptr<std::vector<ModelStrategyFigures>> pendingModel_;
    std::shared_ptr<std::u16string> failure_;
    std::optional<BacktestResult> result_;
    std::vector<ModelStrategyFigures> modelResult_;
};

// Opens the window (one at a time, brought to the front when open already).
void ShowBacktestWindow(RaceDayStore& store, PlatformServices& platform, QWidget* owner);

}  // namespace ap
