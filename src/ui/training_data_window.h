// The window "学習データの準備" (ツール menu, and offered on a first start): the years whose race days
// the learned model's panel needs, how many of their entry and results archives are already in the
// race-file folder and how many must be fetched (with the time that takes at the official sites'
// pace), then the fetch of the missing ones with every day added to the race history database as
// it arrives (download/span_fetch.h). The database is the one the model panel reads (the settings'
// "HistoryDB", else "history.db" in the program's data folder).
//
// The work runs on a worker thread; the window shows the days done, the bytes received and the
// time left, and lists each day that failed with its cause while the run goes on. 中断 ends the run
// after the file being fetched: every day added before stays in the database. Closing the window
// while it runs cancels first.
#pragma once

#include <QDialog>
#include <atomic>
#include <string>

#include "core/calendar.h"
#include "download/span_fetch.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

namespace ap {

struct RaceDayStore;
class PlatformServices;

inline constexpr char16_t kTrainingDataTitle[] = u"学習データの準備";

// The question of a first start: what the race history is for, which years and how many files it
// fetches, and how long that takes at one file a second.
std::u16string TrainingDataOffer(const YearSpan& years, const SpanFiles& files);

class TrainingDataWindow : public QDialog {
    Q_OBJECT
public:
    TrainingDataWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);
    ~TrainingDataWindow() override;

    QSpinBox* FromYear = nullptr;
    QSpinBox* ToYear = nullptr;
    QLabel* FolderLabel = nullptr;    // where the archives go
    QLabel* HistoryLabel = nullptr;   // the database the days go into
    QLabel* FilesLabel = nullptr;     // "保存済み … ファイル、ダウンロードする … ファイル（約…）"
    QProgressBar* DayProgress = nullptr;
    QLabel* ProgressLabel = nullptr;  // days done, bytes, time left
    QPlainTextEdit* FailureList = nullptr;  // a line for each day that failed, with its cause
    QLabel* StatusLabel = nullptr;    // what the last run did
    QPushButton* StartButton = nullptr;   // 開始
    QPushButton* CancelButton = nullptr;  // 中断
    QPushButton* CloseButton = nullptr;   // 閉じる

    bool Running() const { return worker_ != nullptr; }
    // Days were added to or read again into the database: the model panel opens it afresh.
    bool HistoryChanged() const { return historyChanged_; }
    // The day the years end at (tests set it; today otherwise).
    void SetToday(const CalendarDate& today);
    // The last run's outcome.
    const SpanOutcome& LastRun() const { return lastRun_; }

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private slots:
    void Start();
    void Cancel();

private:
    YearSpan Years() const;
    void YearsChanged();
    void ShowProgress(const SpanProgress& progress);
    void WorkDone(const SpanOutcome& outcome);
    std::u16string DataFolder() const;
    std::string HistoryPath() const;

    RaceDayStore& store_;
    PlatformServices& platform_;
    CalendarDate today_;
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_{false};
    bool closeWhenDone_ = false;
    bool historyChanged_ = false;
    SpanOutcome lastRun_;
};

}  // namespace ap
