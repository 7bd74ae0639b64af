// The window "公式データのダウンロード" (ファイル menu): a race date, the kinds of file to fetch, the
// folders they go to, a progress bar per file with the bytes received, and 中断.
//
// The fetching runs on a worker thread; the window only shows its progress and, when it ends, the
// failures and the two follow-up questions: use a racer statistics archive that arrived (Yes sets
// "FanDATA"/"FanPATH" and reloads the racer table) and load an entry archive that arrived (Yes
// ends the dialog as accepted with `EntryToLoad` set, for the entry window to load). Closing the
// window while files are being fetched cancels them first; a cancelled file leaves nothing behind.
#pragma once

#include <QDialog>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "download/download.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

namespace ap {

struct RaceDayStore;
class PlatformServices;

inline constexpr char16_t kDownloadWindowTitle[] = u"公式データのダウンロード";
inline constexpr char16_t kUseRacerQuestion[] = u"をダウンロードしました。\rこのファン手帳ファイルを使いますか？";
inline constexpr char16_t kLoadEntryQuestion[] = u"をダウンロードしました。\r出走表ファイルとして読み込みますか？";

class DownloadWindow : public QDialog {
    Q_OBJECT
public:
    DownloadWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);
    ~DownloadWindow() override;

    QDateEdit* DateEdit = nullptr;
    std::array<QCheckBox*, 3> Kind{};          // entry, results, racer
    QLabel* DataFolderLabel = nullptr;
    QLabel* FanFolderLabel = nullptr;
    std::array<QLabel*, 3> FileName{};
    std::array<QProgressBar*, 3> Progress{};
    std::array<QLabel*, 3> Bytes{};
    QLabel* HistoryLabel = nullptr;   // the race history database the results are added to
    QLabel* HistoryStatus = nullptr;  // what the last run added to it
    QPushButton* StartButton = nullptr;        // ダウンロード
    QPushButton* CancelButton = nullptr;       // 中断
    QPushButton* CloseButton = nullptr;        // 閉じる

    bool Running() const { return worker_ != nullptr; }
    // Set for fetching only the racer file of the period in force on `day`.
    void ChooseRacerFileOf(const CalendarDate& day);
    // The entry archive to load after the dialog ends ("" when none).
    const std::u16string& EntryToLoad() const { return entryToLoad_; }
    // Set when the racer table was reloaded from a new file.
    bool RacersReloaded() const { return racersReloaded_; }

signals:
    // The worker is done and the follow-up questions were asked.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private slots:
    void Start();
    void Cancel();

private:
    void DateChanged();
    void ShowProgress(const FetchProgress& progress);
    void ShowOutcome(const FetchOutcome& outcome);
    void WorkDone();
    void AskFollowUps();
    std::u16string DataFolder() const;
    std::u16string FanFolder() const;
    // The race history database of the settings when it exists (empty otherwise).
    std::string HistoryPath() const;
    void ShowHistoryPath();

    RaceDayStore& store_;
    PlatformServices& platform_;
    QThread* worker_ = nullptr;
    std::atomic<bool> cancel_{false};
    bool closeWhenDone_ = false;
    std::vector<FetchOutcome> outcomes_;
    std::array<long long, 3> received_{};
    std::u16string entryToLoad_;
    bool racersReloaded_ = false;
};

}  // namespace ap
