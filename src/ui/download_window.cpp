/*
 * Builds a modal dialog that fetches the official entry, results and racer files of one chosen day
 * on a worker `QThread`. `Start` turns the checked kinds into `FetchRequest`s, disables the
 * controls and starts the worker. The worker runs the requests in order through a `Downloader`,
 * posting throttled progress and each outcome back to the window with queued `invokeMethod` calls.
 * When a results file was fetched and a history database exists, it then adds the new days to the
 * race history. The worker reads only `cancel_` and values copied before it starts. `WorkDone`
 * restores the controls and asks the follow-up questions. Closing during a run cancels it and
 * defers the close.
 */
#include "ui/download_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "input/archive.h"
#include "history/race_history.h"
#include "raceday/race_day_store.h"
#include "raceday/startup.h"
#include "model/model_forecast.h"
#include "ui/qt_helpers.h"
#include "ui/qt_platform.h"
#include "ui/run_buttons.h"
#include "ui/twips.h"

namespace ap {

namespace {

// `Row` turns a kind into the index of its row in the per-kind widget arrays, the captions and
// `kKindNames`. All of these lists follow the order of `kKinds`.
constexpr FetchKind kKinds[] = {FetchKind::Entry, FetchKind::Results, FetchKind::Racer};
constexpr const char* kKindNames[] = {"Entry", "Results", "Racer"};
// Progress is shown in steps of this many bytes, so a fast transfer does not flood the window.
constexpr long long kProgressStep = 16 * 1024;

int Row(FetchKind kind) { return static_cast<int>(kind); }


// Copies the year, month and day of a `QDate` into a `CalendarDate`.
CalendarDate DateOf(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// Appends " バイト" to the byte count formatted with digit grouping.
std::u16string ByteText(long long bytes) { return FormatNumber(static_cast<double>(bytes), u"#,###,##0") + u" バイト"; }

}  // namespace

DownloadWindow::DownloadWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : QDialog(parent, FixedDialogFlags()),
      store_(store),
      platform_(platform) {
    setObjectName(QStringLiteral("DownloadWindow"));
    setWindowTitle(Q(kDownloadWindowTitle));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(200, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(TwipsToPixels(120, this));

    auto* what = new QGroupBox(QStringLiteral("ダウンロードするもの"), this);
    auto* whatGrid = new QGridLayout(what);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("日付"), what));
    DateEdit = new QDateEdit(QDate::currentDate(), what);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setCalendarPopup(true);
    DateEdit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // The days of the official files.
    const CalendarDate first = FirstFileDay(), last = LastFileDay(Today());
    // `setDateRange` keeps the edit's date within the range, so a starting date of today outside
    // it is moved inside.
    DateEdit->setDateRange(QDate(first.Year, first.Month, first.Day), QDate(last.Year, last.Month, last.Day));
    dateRow->addWidget(DateEdit);
    dateRow->addStretch(1);
    whatGrid->addLayout(dateRow, 0, 0, 1, 2);
    const QString captions[] = {QStringLiteral("出走表"), QStringLiteral("競走結果"), QStringLiteral("ファン手帳（選手データ）")};
    for (FetchKind kind : kKinds) {
        const int r = Row(kind);
        Kind[r] = new QCheckBox(captions[r], what);
        Kind[r]->setObjectName(QStringLiteral("Kind%1").arg(QLatin1String(kKindNames[r])));
        whatGrid->addWidget(Kind[r], 1 + r, 0, 1, 2);
    }
    // Only entry and results start checked. The racer box is set by the `DateChanged` call at the
    // end of the constructor.
    Kind[Row(FetchKind::Entry)]->setChecked(true);
    Kind[Row(FetchKind::Results)]->setChecked(true);
    layout->addWidget(what);

    auto* where = new QGroupBox(QStringLiteral("保存先"), this);
    auto* whereGrid = new QGridLayout(where);
    whereGrid->addWidget(new QLabel(QStringLiteral("出走表・競走結果"), where), 0, 0);
    DataFolderLabel = new QLabel(Q(DataFolder()), where);
    DataFolderLabel->setObjectName(QStringLiteral("DataFolderLabel"));
    whereGrid->addWidget(DataFolderLabel, 0, 1);
    whereGrid->addWidget(new QLabel(QStringLiteral("ファン手帳"), where), 1, 0);
    FanFolderLabel = new QLabel(Q(FanFolder()), where);
    FanFolderLabel->setObjectName(QStringLiteral("FanFolderLabel"));
    whereGrid->addWidget(FanFolderLabel, 1, 1);
    whereGrid->addWidget(new QLabel(QStringLiteral("レース履歴"), where), 2, 0);
    HistoryLabel = new QLabel(where);
    HistoryLabel->setObjectName(QStringLiteral("HistoryLabel"));
    whereGrid->addWidget(HistoryLabel, 2, 1);
    whereGrid->setColumnStretch(1, 1);
    layout->addWidget(where);

    auto* progress = new QGroupBox(QStringLiteral("進み具合"), this);
    auto* progressGrid = new QGridLayout(progress);
    for (FetchKind kind : kKinds) {
        const int r = Row(kind);
        FileName[r] = new QLabel(progress);
        FileName[r]->setObjectName(QStringLiteral("FileName%1").arg(QLatin1String(kKindNames[r])));
        FileName[r]->setMinimumWidth(TwipsToPixels(1400, this));
        Progress[r] = new QProgressBar(progress);
        Progress[r]->setObjectName(QStringLiteral("Progress%1").arg(QLatin1String(kKindNames[r])));
        // A range of 0 to 1 at value 0 shows an empty bar until `ShowProgress` sets a real range.
        Progress[r]->setRange(0, 1);
        Progress[r]->setValue(0);
        Progress[r]->setMinimumWidth(TwipsToPixels(3000, this));
        Bytes[r] = new QLabel(progress);
        Bytes[r]->setObjectName(QStringLiteral("Bytes%1").arg(QLatin1String(kKindNames[r])));
        Bytes[r]->setMinimumWidth(TwipsToPixels(2600, this));
        Bytes[r]->setWordWrap(true);
        progressGrid->addWidget(FileName[r], r, 0);
        progressGrid->addWidget(Progress[r], r, 1);
        progressGrid->addWidget(Bytes[r], r, 2);
    }
    HistoryStatus = new QLabel(progress);
    HistoryStatus->setObjectName(QStringLiteral("HistoryStatus"));
    HistoryStatus->setWordWrap(true);
    // The history status line takes the row below the three kind rows and spans all three columns.
    progressGrid->addWidget(HistoryStatus, static_cast<int>(std::size(kKinds)), 0, 1, 3);
    layout->addWidget(progress);

    const RunButtons run = AddRunButtons(layout, this, QStringLiteral("ダウンロード"));
    StartButton = run.Start;
    CancelButton = run.Cancel;
    CloseButton = run.Close;
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(StartButton, &QPushButton::clicked, this, &DownloadWindow::Start);
    connect(CancelButton, &QPushButton::clicked, this, &DownloadWindow::Cancel);
    connect(CloseButton, &QPushButton::clicked, this, &DownloadWindow::close);
    connect(DateEdit, &QDateEdit::dateChanged, this, [this] { DateChanged(); });
    // Called once so the file names and the racer box match the starting date.
    DateChanged();
    ShowHistoryPath();
}

// An empty result means no history update after a download: either the settings cannot be read or
// the configured path is not a regular file.
std::string DownloadWindow::HistoryPath() const {
    try {
        const std::string path = ModelPathsOfSettings(store_.AppFolder).History;
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec) ? path : std::string();
    } catch (const AppError&) {
        return {};  // a settings file that cannot be read: no history to bring up to date
    }
}

void DownloadWindow::ShowHistoryPath() {
    const std::string path = HistoryPath();
    HistoryLabel->setText(path.empty() ? QStringLiteral("なし（競走結果を加えるデータベースがありません）")
                                       : QString::fromStdString(path));
}

DownloadWindow::~DownloadWindow() {
    // Cancelling and waiting ensures the worker's lambda, which uses `this`, has ended before the
    // window is destroyed.
    if (worker_) {
        cancel_ = true;
        worker_->wait();
        delete worker_;
    }
}

// With no data folder in the store, files go to the app folder, with a trailing backslash added.
std::u16string DownloadWindow::DataFolder() const {
    return store_.DataFolder.empty() ? WithTrailingBackslash(store_.AppFolder) : store_.DataFolder;
}

std::u16string DownloadWindow::FanFolder() const {
    // Reads the settings file on each call, so a fan path written by `AskFollowUps` shows at once.
    const std::u16string fanPath = ReadAppSettings(store_.AppFolder).FanPath;
    return fanPath.empty() ? WithTrailingBackslash(store_.AppFolder) : fanPath;
}

// The date is set first because `DateChanged` rewrites the racer box. Checking the boxes
// afterwards leaves only the racer file selected, whether or not that file is already present.
void DownloadWindow::ChooseRacerFileOf(const CalendarDate& day) {
    DateEdit->setDate(QDate(day.Year, day.Month, day.Day));
    for (FetchKind kind : kKinds) Kind[Row(kind)]->setChecked(kind == FetchKind::Racer);
}

void DownloadWindow::DateChanged() {
    const CalendarDate date = DateOf(DateEdit->date());
    FileName[Row(FetchKind::Entry)]->setText(Q(DayArchiveName(FetchKind::Entry, date)));
    FileName[Row(FetchKind::Results)]->setText(Q(DayArchiveName(FetchKind::Results, date)));
    FileName[Row(FetchKind::Racer)]->setText(Q(RacerArchiveName(RacerPeriodFor(date))));
    // The racer file is only wanted when the one of that date's period is not there yet.
    Kind[Row(FetchKind::Racer)]->setChecked(!RacerFilePresent(FanFolder(), date));
    // A new date clears the bars and byte texts of the previous run.
    for (FetchKind kind : kKinds) {
        Progress[Row(kind)]->setRange(0, 1);
        Progress[Row(kind)]->setValue(0);
        Bytes[Row(kind)]->clear();
    }
}

void DownloadWindow::Start() {
    // A second click while a run is going does nothing.
    if (worker_) return;
    std::vector<FetchRequest> requests;
    const CalendarDate date = DateOf(DateEdit->date());
    for (FetchKind kind : kKinds) {
        const int r = Row(kind);
        Progress[r]->setRange(0, 1);
        Progress[r]->setValue(0);
        Bytes[r]->setText(Kind[r]->isChecked() ? QStringLiteral("待機中") : QString());
        if (Kind[r]->isChecked())
            requests.push_back({kind, date, kind == FetchKind::Racer ? FanFolder() : DataFolder(), false});
    }
    if (requests.empty()) {
        platform_.ShowMessage(Owner(this), u"ダウンロードするものを選んでください。", MsgIcon::Warning);
        return;
    }
    // Per-run state is reset here, before any queued call from the new worker can arrive.
    outcomes_.clear();
    received_ = {};
    cancel_ = false;
    // The addresses, history path and data folder are read on the UI thread and captured by value.
    // The worker therefore touches neither `store_` nor the settings file.
    const DownloadAddresses addresses = ReadDownloadAddresses(store_.AppFolder);
    const std::string history = HistoryPath();
    const std::u16string dataFolder = DataFolder();
    HistoryStatus->clear();
    worker_ = QThread::create([this, requests, addresses, history, dataFolder] {
        Downloader downloader(addresses);
        FetchObserver observer;
        // `shown` holds the last byte count posted for the current file. -1 means none yet, so the
        // first report is always posted.
        long long shown = -1;
        observer.Cancelled = [this] { return cancel_.load(); };
        observer.Progress = [this, &shown](const FetchProgress& p) {
            const bool done = p.Total > 0 && p.Received >= p.Total;
            // Reports are posted in steps of `kProgressStep`. For example, after 0 is shown, a
            // report at 10,000 bytes is skipped and one at 20,000 is posted. The final report,
            // where `Received` reaches `Total`, is always posted.
            if (shown >= 0 && p.Received - shown < kProgressStep && !done) return;
            shown = p.Received;
            // The progress is copied into a call queued to the window's thread, where
            // `ShowProgress` touches the widgets.
            QMetaObject::invokeMethod(this, [this, p] { ShowProgress(p); }, Qt::QueuedConnection);
        };
        bool resultsAdded = false;
        for (const FetchRequest& request : requests) {
            // Resets throttling for each file, so each file's first report shows.
            shown = -1;
            const FetchOutcome outcome = downloader.Fetch(request, observer);
            // Only a results file actually fetched counts. One reported as already saved triggers
            // no history update.
            resultsAdded = resultsAdded || (outcome.Kind == FetchKind::Results && outcome.Status == FetchStatus::Fetched);
            QMetaObject::invokeMethod(this, [this, outcome] { ShowOutcome(outcome); }, Qt::QueuedConnection);
            // After a cancel, the remaining requests are not run. Their rows still read 待機中, which
            // `WorkDone` turns into 中断.
            if (outcome.Status == FetchStatus::Cancelled) break;
        }
        // The history is updated only when a new results file arrived, a database exists and no
        // cancel came.
        if (!resultsAdded || history.empty() || cancel_) return;
        // The new results join the race history (a day not yet over is left for a later download).
        std::u16string said;
        try {
            // The database is opened and updated on the worker. Failures become text for
            // `HistoryStatus` rather than message boxes, which cannot be shown from this thread.
            RaceHistory h(history);
            const HistoryUpdate u = UpdateHistory(h, dataFolder);
            said = u"レース履歴に " + IntegerText(u.DaysAdded) + u" 日を追加しました。";
            if (u.DaysUnfinished) said += u"全レース終了前の日は、終了後にダウンロードしたときに追加します。";
        } catch (const HistoryError& e) {
            said = u"レース履歴のデータベースを更新できませんでした（" + FromUtf8(e.what()) + u"）。";
        } catch (const AppError& e) {
            said = u"レース履歴を更新できませんでした（" + e.description() + u"）。";
        }
        QMetaObject::invokeMethod(this, [this, said] { HistoryStatus->setText(Q(said)); }, Qt::QueuedConnection);
    });
    // `finished` is delivered to `WorkDone` on the window's thread, after the outcome calls the
    // worker queued earlier. `outcomes_` is therefore complete when `WorkDone` reads it.
    connect(worker_, &QThread::finished, this, &DownloadWindow::WorkDone);
    // The date, the kinds, Start and Close are locked while the worker runs. Only Cancel stays
    // live.
    StartButton->setEnabled(false);
    CloseButton->setEnabled(false);
    CancelButton->setEnabled(true);
    DateEdit->setEnabled(false);
    for (QCheckBox* box : Kind) box->setEnabled(false);
    worker_->start();
}

// Only raises the flag. The worker sees it through `observer.Cancelled` and between files. The
// button is disabled so the flag is raised once.
void DownloadWindow::Cancel() {
    if (!worker_) return;
    cancel_ = true;
    CancelButton->setEnabled(false);
}

void DownloadWindow::ShowProgress(const FetchProgress& p) {
    const int r = Row(p.Kind);
    received_[r] = p.Received;
    FileName[r]->setText(Q(p.FileName));
    if (p.Total > 0) {
        // Kilobytes keep the bar's range inside an int for any size.
        Progress[r]->setRange(0, static_cast<int>((p.Total + 1023) / 1024));
        // For example, a total of 1,500,000 bytes gives (1,500,000 + 1023) / 1024 = 1465 as the
        // maximum. Rounding up means any received bytes move the bar at least one step.
        Progress[r]->setValue(static_cast<int>((p.Received + 1023) / 1024));
        Bytes[r]->setText(Q(FormatNumber(static_cast<double>(p.Received), u"#,###,##0") + u" / " + ByteText(p.Total)));
    } else {
        // A range of 0 to 0 makes Qt show a busy bar when the size is unknown.
        Progress[r]->setRange(0, 0);
        Bytes[r]->setText(Q(ByteText(p.Received)));
    }
}

void DownloadWindow::ShowOutcome(const FetchOutcome& o) {
    // Outcomes are kept for `AskFollowUps`. The bar is full only when the outcome is `Ok`.
    outcomes_.push_back(o);
    const int r = Row(o.Kind);
    FileName[r]->setText(Q(o.FileName));
    Progress[r]->setRange(0, 1);
    Progress[r]->setValue(o.Ok() ? 1 : 0);
    QString text;
    switch (o.Status) {
        case FetchStatus::Fetched:
            // The byte count is the last one `ShowProgress` stored for this row. It stays 0 when
            // no progress was posted for this run.
            text = Q(ByteText(received_[r])) + QStringLiteral("　完了");
            if (!o.UnfinishedVenues.empty()) text += QStringLiteral("（未終了の場あり）");
            break;
        case FetchStatus::AlreadyThere: text = QStringLiteral("保存済み"); break;
        case FetchStatus::Cancelled: text = QStringLiteral("中断"); break;
        case FetchStatus::NotPublished: text = QStringLiteral("未公開"); break;
        case FetchStatus::HttpError:
            // A file missing on the server is told apart from other HTTP failures, which show
            // their code.
            text = o.Cause == FetchCause::NotOnServer ? QStringLiteral("サーバーになし") : QStringLiteral("失敗（HTTP %1）").arg(o.HttpCode);
            break;
        default: text = QStringLiteral("失敗"); break;
    }
    Bytes[r]->setText(text);
}

void DownloadWindow::WorkDone() {
    // The thread object is deleted later, since this slot runs from its own signal. A null
    // `worker_` is what `Start`, `Cancel`, `closeEvent` and `reject` take as not running.
    worker_->deleteLater();
    worker_ = nullptr;
    // Rows that were waiting when a cancel came stay unfetched.
    for (FetchKind kind : kKinds)
        if (Bytes[Row(kind)]->text() == QStringLiteral("待機中")) Bytes[Row(kind)]->setText(QStringLiteral("中断"));
    StartButton->setEnabled(true);
    CloseButton->setEnabled(true);
    CancelButton->setEnabled(false);
    DateEdit->setEnabled(true);
    for (QCheckBox* box : Kind) box->setEnabled(true);
    // A close asked for during the run ends the dialog here, without the follow-up questions.
    if (closeWhenDone_) {
        emit finished();
        reject();
        return;
    }
    AskFollowUps();
    emit finished();
}

void DownloadWindow::AskFollowUps() {
    // Collects the notes of successful outcomes, one per line, separated by "\r".
    std::u16string notes;
    for (const FetchOutcome& o : outcomes_)
        if (o.Ok() && !o.Message.empty()) notes += (notes.empty() ? u"" : u"\r") + o.Message;
    // One message for the run's failures: each cause once, naming its files; the addresses and
    // the network's own words only in the details part.
    const FetchFailures failures = DescribeFailures(outcomes_);
    if (!failures.Text.empty()) {
        if (failures.Details.empty())
            platform_.ShowMessage(Owner(this), failures.Text, MsgIcon::Error);
        else
            platform_.ShowMessageWithDetails(Owner(this), failures.Text, failures.Details, MsgIcon::Error);
    }
    if (!notes.empty()) platform_.ShowMessage(Owner(this), notes, MsgIcon::Information);

    for (const FetchOutcome& o : outcomes_) {
        // Each fetched racer file is offered as the one in use. On yes, its folder and name are
        // written to the settings, then the settings and racers are reloaded and `racersReloaded_`
        // is set.
        if (o.Kind != FetchKind::Racer || o.Status != FetchStatus::Fetched) continue;
        if (platform_.ShowMessage(Owner(this), u"ファン手帳ファイル " + o.FileName + kUseRacerQuestion, MsgIcon::Question,
                                  MsgButtons::YesNo) != MsgAnswer::Yes)
            continue;
        try {
            AppSettings settings = ReadAppSettings(store_.AppFolder);
            settings.FanPath = FolderOf(o.Path);
            settings.FanData = FileNameOf(o.Path);
            WriteAppSettings(settings, store_.AppFolder);
        } catch (const SettingsValueRefused& e) {
            platform_.ShowMessage(Owner(this), e.message(), MsgIcon::Error);
            continue;
        } catch (const AppError& e) {
            platform_.ShowMessage(Owner(this), FailureMessage(u"設定ファイルに書き込めませんでした。", kMarkerPlain, e),
                                  MsgIcon::Error);
            continue;
        }
        LoadSettingsAndRacers(store_, platform_, Owner(this), store_.AppFolder);
        FanFolderLabel->setText(Q(FanFolder()));
        racersReloaded_ = true;
    }
    for (const FetchOutcome& o : outcomes_) {
        // On yes, a fetched entry file's path is kept in `entryToLoad_` and the dialog is
        // accepted.
        if (o.Kind != FetchKind::Entry || o.Status != FetchStatus::Fetched) continue;
        if (platform_.ShowMessage(Owner(this), u"出走表ファイル " + o.FileName + kLoadEntryQuestion, MsgIcon::Question,
                                  MsgButtons::YesNo) == MsgAnswer::Yes) {
            entryToLoad_ = o.Path;
            accept();
        }
    }
}

void DownloadWindow::closeEvent(QCloseEvent* event) {
    if (worker_) {
        // The files being fetched are cancelled first; the window closes when the worker ends.
        closeWhenDone_ = true;
        Cancel();
        // Ignoring the event keeps the window open until `WorkDone` rejects it.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void DownloadWindow::reject() {
    // Escape or a reject during the run is deferred in the same way as a close.
    if (worker_) {
        closeWhenDone_ = true;
        Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace ap
