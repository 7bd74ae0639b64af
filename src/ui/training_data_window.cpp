/*
 * Builds the race history for a span of years on a worker thread and shows its progress in a modal
 * dialog. The year boxes drive YearsChanged, which counts saved and missing files and enables
 * Start. Start builds a SpanRequest and runs FetchSpan on a QThread; the thread posts progress,
 * failures and the final outcome back as queued calls, so widgets are touched only on the dialog's
 * thread. Apart from calls through `this`, cancel_ is the state both threads share: Cancel,
 * closing and the destructor set it, and the worker's observer polls it. A close during a run is
 * deferred until WorkDone has reaped the thread.
 */
#include "ui/training_data_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "input/archive.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "ui/qt_helpers.h"
#include "ui/qt_platform.h"
#include "ui/run_buttons.h"
#include "ui/twips.h"

namespace ap {

namespace {

std::u16string Count(long long n) { return FormatNumber(static_cast<double>(n), u"#,###,##0"); }

// The official sites' pace: one request a second, whatever the tests set for their local server.
std::chrono::seconds OfficialTime(int files) { return FetchTimeEstimate(files, HttpTiming{}.Spacing); }

// A one-year span shows the year once, as in 2023年. A longer span shows both ends joined by ～, as
// in 2021年～2023年.
std::u16string YearsText(const YearSpan& years) {
    return years.FromYear == years.ToYear ? IntegerText(years.FromYear) + u"年"
                                          : IntegerText(years.FromYear) + u"年～" + IntegerText(years.ToYear) + u"年";
}

}  // namespace

// The offer text's lines are separated by '\r'. The time quoted uses the official
// one-file-a-second pace.
std::u16string TrainingDataOffer(const YearSpan& years, const SpanFiles& files) {
    std::u16string text =
        u"学習モデルの予想には、過去のレースの記録（レース履歴）が必要です。\r"
        u"公式サイトから " + YearsText(years) + u" の出走表と競走結果をダウンロードして、レース履歴を作りますか？\r";
    text += u"ダウンロードするファイルは " + Count(files.Missing) + u" 個で、公式サイトに負担をかけないよう１秒に１ファイルずつ取得するため、" +
            DurationText(OfficialTime(files.Missing)) + u"かかります。\r";
    text += u"あとから ﾂｰﾙ の「学習データの準備…」でも行えます。";
    return text;
}

TrainingDataWindow::TrainingDataWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : QDialog(parent, FixedDialogFlags()), store_(store), platform_(platform), today_(Today()) {
    setObjectName(QStringLiteral("TrainingDataWindow"));
    setWindowTitle(Q(kTrainingDataTitle));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(200, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(TwipsToPixels(120, this));

    auto* intro = new QLabel(QStringLiteral("学習モデルの予想に使うレース履歴を、公式サイトの出走表と競走結果から作ります。\n"
                                            "すでにあるファイルはダウンロードしません。中断しても、追加済みの日はそのまま残ります。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* what = new QGroupBox(QStringLiteral("期間"), this);
    auto* whatGrid = new QGridLayout(what);
    auto* yearRow = new QHBoxLayout;
    FromYear = new QSpinBox(what);
    FromYear->setObjectName(QStringLiteral("FromYear"));
    ToYear = new QSpinBox(what);
    ToYear->setObjectName(QStringLiteral("ToYear"));
    for (QSpinBox* box : {FromYear, ToYear}) {
        box->setSuffix(QStringLiteral("年"));
        box->setMinimumWidth(TwipsToPixels(1200, this));
    }
    yearRow->addWidget(FromYear);
    yearRow->addWidget(new QLabel(QStringLiteral("から"), what));
    yearRow->addWidget(ToYear);
    yearRow->addWidget(new QLabel(QStringLiteral("まで（昨日までの日）"), what));
    yearRow->addStretch(1);
    whatGrid->addLayout(yearRow, 0, 0, 1, 2);
    whatGrid->addWidget(new QLabel(QStringLiteral("保存先"), what), 1, 0);
    FolderLabel = new QLabel(Q(DataFolder()), what);
    FolderLabel->setObjectName(QStringLiteral("FolderLabel"));
    whatGrid->addWidget(FolderLabel, 1, 1);
    whatGrid->addWidget(new QLabel(QStringLiteral("レース履歴"), what), 2, 0);
    HistoryLabel = new QLabel(QString::fromStdString(HistoryPath()), what);
    HistoryLabel->setObjectName(QStringLiteral("HistoryLabel"));
    whatGrid->addWidget(HistoryLabel, 2, 1);
    whatGrid->addWidget(new QLabel(QStringLiteral("ファイル"), what), 3, 0);
    FilesLabel = new QLabel(what);
    FilesLabel->setObjectName(QStringLiteral("FilesLabel"));
    whatGrid->addWidget(FilesLabel, 3, 1);
    whatGrid->setColumnStretch(1, 1);
    layout->addWidget(what);

    auto* progress = new QGroupBox(QStringLiteral("進み具合"), this);
    auto* progressColumn = new QVBoxLayout(progress);
    DayProgress = new QProgressBar(progress);
    DayProgress->setObjectName(QStringLiteral("DayProgress"));
    // The range 0–1 with value 0 shows an empty bar until Start sets the range to the span's day
    // count.
    DayProgress->setRange(0, 1);
    DayProgress->setValue(0);
    DayProgress->setMinimumWidth(TwipsToPixels(6000, this));
    progressColumn->addWidget(DayProgress);
    ProgressLabel = new QLabel(progress);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    progressColumn->addWidget(ProgressLabel);
    FailureList = new QPlainTextEdit(progress);
    FailureList->setObjectName(QStringLiteral("FailureList"));
    FailureList->setReadOnly(true);
    FailureList->setPlaceholderText(QStringLiteral("取得や追加ができなかった日は、ここに理由とともに表示します。"));
    FailureList->setFixedHeight(TwipsToPixels(1400, this));
    progressColumn->addWidget(FailureList);
    StatusLabel = new QLabel(progress);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    progressColumn->addWidget(StatusLabel);
    layout->addWidget(progress);

    const RunButtons run = AddRunButtons(layout, this, QStringLiteral("開始"));
    StartButton = run.Start;
    CancelButton = run.Cancel;
    CloseButton = run.Close;
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(StartButton, &QPushButton::clicked, this, &TrainingDataWindow::Start);
    connect(CancelButton, &QPushButton::clicked, this, &TrainingDataWindow::Cancel);
    // Close goes through close(), so closeEvent's deferral during a run applies to this button
    // too.
    connect(CloseButton, &QPushButton::clicked, this, &TrainingDataWindow::close);
    for (QSpinBox* box : {FromYear, ToYear})
        connect(box, &QSpinBox::valueChanged, this, [this] { YearsChanged(); });
    SetToday(today_);
}

// The worker's lambda captures `this`, so a running thread is told to stop and waited for before
// the dialog's members go away.
TrainingDataWindow::~TrainingDataWindow() {
    if (worker_) {
        cancel_ = true;
        worker_->wait();
        delete worker_;
    }
}

void TrainingDataWindow::SetToday(const CalendarDate& today) {
    today_ = today;
    const YearSpan years = DefaultTrainingYears(today);
    // For today 2024-01-01, yesterday is 2023-12-31, so the last year offered is 2023.
    const int lastYear = AddDays(today, -1).Year;  // a year begun counts up to yesterday
    for (QSpinBox* box : {FromYear, ToYear}) {
        // The blockers stop each range or value change from recounting files. One YearsChanged
        // runs at the end.
        const QSignalBlocker block(box);
        box->setRange(FirstFileDay().Year, lastYear);
    }
    {
        const QSignalBlocker blockFrom(FromYear), blockTo(ToYear);
        FromYear->setValue(years.FromYear);
        ToYear->setValue(years.ToYear);
    }
    YearsChanged();
}

YearSpan TrainingDataWindow::Years() const { return {FromYear->value(), ToYear->value()}; }

std::u16string TrainingDataWindow::DataFolder() const {
    // Without a data folder in the store, files go to the application folder with a trailing
    // separator added.
    return store_.DataFolder.empty() ? WithTrailingBackslash(store_.AppFolder) : store_.DataFolder;
}

std::string TrainingDataWindow::HistoryPath() const {
    try {
        // If the model paths cannot be taken from the settings, the history file name in the
        // application folder is used instead.
        return ModelPathsOfSettings(store_.AppFolder).History;
    } catch (const AppError&) {
        return PathBytes(WithTrailingBackslash(store_.AppFolder) + kHistoryFileName);
    }
}

void TrainingDataWindow::YearsChanged() {
    const YearSpan years = Years();
    const DaySpan days = DaysOfYears(years, today_);
    // For example, 2024 to 2023 disables Start with a prompt. days.Empty() also covers spans that
    // have no day up to yesterday.
    if (years.FromYear > years.ToYear || days.Empty()) {
        FilesLabel->setText(QStringLiteral("始めの年を終わりの年以前にしてください。"));
        StartButton->setEnabled(false);
        return;
    }
    const SpanFiles files = CountSpanFiles(DataFolder(), days.From, days.To);
    FilesLabel->setText(Q(IntegerText(files.Days) + u" 日分：保存済み " + Count(files.Present) + u" ファイル、ダウンロードする " +
                          Count(files.Missing) + u" ファイル（" + DurationText(OfficialTime(files.Missing)) + u"）"));
    // Start stays disabled while a worker exists, even after a recount.
    StartButton->setEnabled(!worker_);
}

void TrainingDataWindow::Start() {
    if (worker_) return;
    const DaySpan days = DaysOfYears(Years(), today_);
    // The same checks as YearsChanged guard against a click arriving with an invalid span.
    if (days.Empty() || FromYear->value() > ToYear->value()) return;
    SpanRequest request;
    request.From = days.From;
    request.To = days.To;
    request.DataFolder = DataFolder();
    request.HistoryPath = HistoryPath();
    // The addresses are read at each start, so edits made in the settings apply to the next run.
    const DownloadAddresses addresses = ReadDownloadAddresses(store_.AppFolder);
    // The request, addresses and date are captured by value. Through `this`, the worker reads only
    // cancel_ and posts queued calls.
    const CalendarDate today = today_;

    cancel_ = false;
    FailureList->clear();
    StatusLabel->clear();
    DayProgress->setRange(0, DaysInSpan(days.From, days.To));
    DayProgress->setValue(0);
    ProgressLabel->setText(QStringLiteral("開始しています…"));
    // The thread is created here but started only after the buttons have been switched, at the end
    // of Start.
    worker_ = QThread::create([this, request, addresses, today] {
        Downloader downloader(addresses);
        downloader.SetToday(today);
        SpanObserver observer;
        observer.Cancelled = [this] { return cancel_.load(); };
        // Bytes arrive often: the window hears of them once per step, and of every file and day.
        auto shown = std::make_shared<SpanProgress>();
        // A negative byte count makes the first report always pass the step test.
        shown->Bytes = -1;
        observer.Progress = [this, shown](const SpanProgress& p) {
            // Bytes alone must grow by at least 16,384 bytes to be shown: a move from 10,000 to
            // 20,000 is skipped, while 10,000 to 27,000 is shown. Any change of day, days done or
            // files left is always shown.
            const bool step = p.DaysDone != shown->DaysDone || p.FilesLeft != shown->FilesLeft || p.Day != shown->Day ||
                              p.Bytes - shown->Bytes >= 16 * 1024 || shown->Bytes < 0;
            if (!step) return;
            *shown = p;
            // ShowProgress runs on the dialog's thread with its own copy of the progress.
            QMetaObject::invokeMethod(this, [this, p] { ShowProgress(p); }, Qt::QueuedConnection);
        };
        observer.File = [this](const CalendarDate& day, const FetchOutcome& file) {
            // Successful and cancelled fetches are not listed, so cancelling does not fill the
            // list.
            if (file.Ok() || file.Status == FetchStatus::Cancelled) return;
            // Carriage returns are removed so that a multi-line message stays on one line of the
            // list.
            const QString line = Q(DayPrefix(day)) + Q(file.Message).replace(QLatin1Char('\r'), QString());
            QMetaObject::invokeMethod(this, [this, line] { FailureList->appendPlainText(line); }, Qt::QueuedConnection);
        };
        observer.Day = [this](const CalendarDate&, const HistoryUpdate& u) {
            // Notes are listed only for updates that report unreadable days.
            if (!u.DaysUnreadable) return;
            for (const std::u16string& note : u.Notes) {
                const QString line = Q(note).replace(QLatin1Char('\r'), QString());
                QMetaObject::invokeMethod(this, [this, line] { FailureList->appendPlainText(line); }, Qt::QueuedConnection);
            }
        };
        const SpanOutcome outcome = FetchSpan(downloader, request, observer);
        // WorkDone is posted last, after FetchSpan returns, whether the span finished or was
        // cancelled.
        QMetaObject::invokeMethod(this, [this, outcome] { WorkDone(outcome); }, Qt::QueuedConnection);
    });
    StartButton->setEnabled(false);
    CloseButton->setEnabled(false);
    CancelButton->setEnabled(true);
    FromYear->setEnabled(false);
    ToYear->setEnabled(false);
    worker_->start();
}

// Cancel only raises the flag; the worker stops the next time it polls. The Cancel button is
// disabled so the request is not repeated, and WorkDone restores the other controls.
void TrainingDataWindow::Cancel() {
    if (!worker_) return;
    cancel_ = true;
    CancelButton->setEnabled(false);
}

void TrainingDataWindow::ShowProgress(const SpanProgress& p) {
    DayProgress->setValue(p.DaysDone);
    std::u16string text = IntegerText(p.Days) + u" 日中 " + IntegerText(p.DaysDone) + u" 日完了（" + SlashDateText(p.Day) +
                          u"）、受信 " + Count(p.Bytes) + u" バイト";
    // For example, 3 files left shows "、残り 3 ファイル・" and the time left; with no files left it shows
    // "、残りなし".
    text += p.FilesLeft > 0 ? u"、残り " + Count(p.FilesLeft) + u" ファイル・" + DurationText(p.TimeLeft) : u"、残りなし";
    ProgressLabel->setText(Q(text));
}

void TrainingDataWindow::WorkDone(const SpanOutcome& o) {
    // The worker posted this call as its last step, so wait() returns once its function ends.
    // deleteLater frees the thread outside this call.
    if (worker_) {
        worker_->wait();
        worker_->deleteLater();
        worker_ = nullptr;
    }
    lastRun_ = o;
    // historyChanged_ stays true across later runs once any run added or redid a day.
    historyChanged_ = historyChanged_ || o.DaysAdded > 0 || o.DaysRedone > 0;
    DayProgress->setValue(o.DaysDone);
    std::u16string text;
    if (!o.HistoryFault.empty()) text = o.HistoryFault + u"\n";
    text += (o.Cancelled ? u"中断しました。" : u"終わりました。") + IntegerText(o.Days) + u" 日中 " + IntegerText(o.DaysDone) +
            u" 日を処理し、" + Count(o.Fetched) + u" ファイルをダウンロード（" + Count(o.Bytes) + u" バイト）、レース履歴に " +
            IntegerText(o.DaysAdded) + u" 日を追加しました。";
    if (o.Failed || o.DaysUnreadable) {
        std::u16string which;
        if (o.Failed) which = u"取得できなかったファイル " + Count(o.Failed) + u" 個";
        // When both kinds of failure occur, they are joined with "、".
        if (o.DaysUnreadable) which += (which.empty() ? u"" : u"、") + (u"読めなかった日 " + IntegerText(o.DaysUnreadable) + u" 日");
        text += which + u"は上の一覧のとおりです。";
    }
    if (o.Cancelled) text += u"追加済みの日はレース履歴に残っています。もう一度「開始」を押すと続きから取得します。";
    else if (o.HistoryFault.empty()) text += u"学習モデルの予想は、レース履歴を使って表示します。";
    StatusLabel->setText(Q(text));
    StartButton->setEnabled(true);
    CloseButton->setEnabled(true);
    CancelButton->setEnabled(false);
    FromYear->setEnabled(true);
    ToYear->setEnabled(true);
    // The recount shows the files this run saved and enables Start again.
    YearsChanged();
    emit finished();
    // closeWhenDone_ is set when a close or reject arrived during the run; the dialog closes now
    // that the thread is gone.
    if (closeWhenDone_) QDialog::reject();
}

// A close during a run cancels the work and ignores the event. WorkDone later closes the dialog.
void TrainingDataWindow::closeEvent(QCloseEvent* event) {
    if (worker_) {
        closeWhenDone_ = true;
        Cancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// reject, which the Escape key also triggers, is deferred in the same way while a worker runs.
void TrainingDataWindow::reject() {
    if (worker_) {
        closeWhenDone_ = true;
        Cancel();
        return;
    }
    QDialog::reject();
}

}  // namespace ap
