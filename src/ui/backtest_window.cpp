/*
 * The backtest window: the user chooses a data folder, a date span and how racer (fan) data is
 * supplied, then runs a backtest on a worker thread and reads the results in tables and two
 * charts. RunButton_Click checks the inputs, saves them, and creates fresh shared result slots
 * that the worker thread fills. The worker's progress callback posts queued updates back to the
 * window and asks it to stop once the stop flag is set. Finished, which runs on the GUI thread,
 * hands the slots to ShowResult or reports the failure. ShowResult rebuilds every table and chart
 * and enables CSV and PNG export. StopAndWait joins the thread before the window goes away.
 */
#include "ui/backtest_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QValueAxis>
#include <exception>

#include "core/app_settings.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "raceday/race_day_store.h"
#include "model/model_backtest.h"
#include "model/model_forecast.h"
#include "ui/qt_helpers.h"

namespace ap {

namespace {


// The fields are not checked; out-of-range values give an invalid QDate.
QDate ToQDate(const CalendarDate& d) { return QDate(d.Year, d.Month, d.Day); }
CalendarDate FromQDate(const QDate& d) { return {d.year(), d.month(), d.day()}; }

// Yen amounts go through the double overload of FormatNumber with the grouped pattern shown.
QString Yen(long long yen) { return Q(FormatNumber(static_cast<double>(yen), u"#,###,##0")); }
QString Percent(double value) { return Q(FormatNumber(value, u"0.0")); }
// The chart's unit: ten thousand yen.
qreal ManYen(long long yen) { return static_cast<qreal>(yen) / 10000.0; }

// The eight headers must stay in the same order as the eight cells FigureCells returns.
const QStringList kFigureHeaders = {QStringLiteral("レース数"), QStringLiteral("的中"),     QStringLiteral("的中率(%)"),
                                    QStringLiteral("投資額(円)"), QStringLiteral("回収額(円)"), QStringLiteral("回収率(%)"),
                                    QStringLiteral("的中平均配当(円)"), QStringLiteral("最長連続不的中")};

QStringList FigureCells(const Figures& f) {
    return {QString::number(f.Races), QString::number(f.Hits),  Percent(f.HitPercent()), Yen(f.Stake),
            Yen(f.Return),            Percent(f.ReturnPercent()), Yen(f.AveragePayout()), QString::number(f.LongestWithoutHit)};
}

// Tables are read-only and select whole rows; the row-number header is hidden.
QTableWidget* NewTable(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->setAlternatingRowColors(true);
    return t;
}

// The first `leftAligned` cells, which hold names or keys, are left-aligned, and the rest are
// right-aligned as numbers. For example, DayTable passes 4 for its date, state, racer-file and
// reason columns.
void SetRow(QTableWidget* t, int row, const QStringList& cells, int leftAligned) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignVCenter | (c < leftAligned ? Qt::AlignLeft : Qt::AlignRight));
        t->setItem(row, c, item);
    }
}

// clear() removes the items and header labels of any earlier result before the key column and the
// figure columns are laid out.
void FillTable(QTableWidget* t, const Breakdown& b) {
    t->clear();
    t->setColumnCount(1 + static_cast<int>(kFigureHeaders.size()));
    t->setHorizontalHeaderLabels(QStringList{Q(b.KeyTitle)} + kFigureHeaders);
    t->setRowCount(static_cast<int>(b.Rows.size()));
    for (int r = 0; r < t->rowCount(); ++r) {
        const BreakdownRow& row = b.Rows[static_cast<size_t>(r)];
        SetRow(t, r, QStringList{Q(row.Key)} + FigureCells(row.Values), 1);
    }
    t->resizeColumnsToContents();
    // The 12-pixel padding keeps the text from touching the column edges after resizing to
    // contents.
    for (int c = 0; c < t->columnCount(); ++c) t->setColumnWidth(c, t->columnWidth(c) + 12);
}

// Breakdowns are found by id with a linear search. A missing id gives nullptr, and callers then
// leave that table as it was.
const Breakdown* FindBreakdown(const BacktestResult& r, const std::string& id) {
    for (const Breakdown& b : r.Breakdowns)
        if (b.Id == id) return &b;
    return nullptr;
}

// "　2024-06-03〜2024-06-30", or one date for a run of one day.
QString PeriodCaption(const BacktestResult& r) {
    const QString from = QString::fromStdString(IsoDateText(r.From));
    const QString to = QString::fromStdString(IsoDateText(r.To));
    return QStringLiteral("　") + (from == to ? from : from + QStringLiteral("〜") + to);
}

// Charts draw without animation, and PngButton_Click grabs the view exactly as it stands.
QChart* NewChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

}  // namespace

BacktestWindow::BacktestWindow(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), platform_(platform) {
    setObjectName(QStringLiteral("BacktestWindow"));
    setWindowTitle(QStringLiteral("予想成績（バックテスト）"));
    // Off for a window built directly; ShowBacktestWindow turns it on for the instance it keeps.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* folderRow = new QHBoxLayout;
    FolderText = new QLineEdit(this);
    FolderText->setObjectName(QStringLiteral("FolderText"));
    FolderText->setPlaceholderText(QStringLiteral("出走表ファイルと競走結果ファイルのあるフォルダ（サブフォルダも探します）"));
    FolderButton = new QPushButton(QStringLiteral("参照…"), this);
    FolderButton->setObjectName(QStringLiteral("FolderButton"));
    folderRow->addWidget(FolderText, 1);
    folderRow->addWidget(FolderButton);
    form->addRow(QStringLiteral("データフォルダ"), folderRow);

    auto* spanRow = new QHBoxLayout;
    FromDate = new QDateEdit(this);
    FromDate->setObjectName(QStringLiteral("FromDate"));
    ToDate = new QDateEdit(this);
    ToDate->setObjectName(QStringLiteral("ToDate"));
    for (QDateEdit* d : {FromDate, ToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The days of the official files.
        d->setDateRange(ToQDate(FirstFileDay()), ToQDate(LastFileDay(Today())));
    }
    spanRow->addWidget(FromDate);
    spanRow->addWidget(new QLabel(QStringLiteral("～"), this));
    spanRow->addWidget(ToDate);
    spanRow->addStretch(1);
    form->addRow(QStringLiteral("期間"), spanRow);

    auto* fanRow = new QHBoxLayout;
    FanKind = new QComboBox(this);
    FanKind->setObjectName(QStringLiteral("FanKind"));
    // The index means 0 for no racer data, 1 for one file used on every day, and 2 for a folder.
    // RunButton_Click, ChooseFan and the saved setting all rely on this order.
    FanKind->addItems({QStringLiteral("使わない"), QStringLiteral("ファイル（全日に使う）"),
                       QStringLiteral("フォルダ（各日にその期のファイル）")});
    FanText = new QLineEdit(this);
    FanText->setObjectName(QStringLiteral("FanText"));
    FanButton = new QPushButton(QStringLiteral("参照…"), this);
    FanButton->setObjectName(QStringLiteral("FanButton"));
    fanRow->addWidget(FanKind);
    fanRow->addWidget(FanText, 1);
    fanRow->addWidget(FanButton);
    form->addRow(QStringLiteral("ファン手帳"), fanRow);

    auto* runRow = new QHBoxLayout;
    RunButton = new QPushButton(QStringLiteral("実行"), this);
    RunButton->setObjectName(QStringLiteral("RunButton"));
    RunButton->setDefault(true);
    StopButton = new QPushButton(QStringLiteral("中断"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    StopButton->setEnabled(false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 1 shows an empty bar; a range of 0 to 0 would show Qt's busy indicator
    // instead.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setMinimumWidth(220);
    runRow->addWidget(RunButton);
    runRow->addWidget(StopButton);
    runRow->addWidget(Progress, 1);
    runRow->addWidget(Status);
    layout->addLayout(runRow);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    layout->addWidget(Tabs, 1);

    auto* summaryPage = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(summaryPage);
    Summary = new QLabel(summaryPage);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DayTable = NewTable(summaryPage, "DayTable");
    summaryLayout->addWidget(Summary);
    summaryLayout->addWidget(DayTable, 1);
    Tabs->addTab(summaryPage, QStringLiteral("概要・日別"));

    CumulativeChart = new QChartView(NewChart(QStringLiteral("累計の投資額と回収額")), this);
    CumulativeChart->setObjectName(QStringLiteral("CumulativeChart"));
    CumulativeChart->setRenderHint(QPainter::Antialiasing);
    Tabs->addTab(CumulativeChart, QStringLiteral("収支推移"));

    auto* venuePage = new QWidget(this);
    auto* venueLayout = new QHBoxLayout(venuePage);
    VenueChart = new QChartView(NewChart(QStringLiteral("場別の回収率（％）")), venuePage);
    VenueChart->setObjectName(QStringLiteral("VenueChart"));
    VenueChart->setRenderHint(QPainter::Antialiasing);
    VenueTable = NewTable(venuePage, "VenueTable");
    venueLayout->addWidget(VenueChart, 2);
    venueLayout->addWidget(VenueTable, 3);
    Tabs->addTab(venuePage, QStringLiteral("場別"));

    VerdictTable = NewTable(this, "VerdictTable");
    Tabs->addTab(VerdictTable, QStringLiteral("判定別"));
    RaceTable = NewTable(this, "RaceTable");
    Tabs->addTab(RaceTable, QStringLiteral("レース番号別"));
    MonthTable = NewTable(this, "MonthTable");
    Tabs->addTab(MonthTable, QStringLiteral("月別"));
    BetTypeTable = NewTable(this, "BetTypeTable");
    Tabs->addTab(BetTypeTable, QStringLiteral("舟券別"));

    auto* modelPage = new QWidget(this);
    auto* modelLayout = new QVBoxLayout(modelPage);
    ModelNote = new QLabel(Q(kNoModelStrategies), modelPage);
    ModelNote->setObjectName(QStringLiteral("ModelNote"));
    ModelNote->setWordWrap(true);
    ModelTable = NewTable(modelPage, "ModelTable");
    modelLayout->addWidget(ModelNote);
    modelLayout->addWidget(ModelTable, 1);
    Tabs->addTab(modelPage, QStringLiteral("学習モデル"));

    auto* exportRow = new QHBoxLayout;
    exportRow->addStretch(1);
    CsvButton = new QPushButton(QStringLiteral("表をCSV保存…"), this);
    CsvButton->setObjectName(QStringLiteral("CsvButton"));
    PngButton = new QPushButton(QStringLiteral("グラフをPNG保存…"), this);
    PngButton->setObjectName(QStringLiteral("PngButton"));
    // Export stays off until ShowResult has a result to save.
    CsvButton->setEnabled(false);
    PngButton->setEnabled(false);
    exportRow->addWidget(CsvButton);
    exportRow->addWidget(PngButton);
    layout->addLayout(exportRow);

    connect(FolderButton, &QPushButton::clicked, this, &BacktestWindow::ChooseFolder);
    connect(FanButton, &QPushButton::clicked, this, &BacktestWindow::ChooseFan);
    connect(FanKind, &QComboBox::currentIndexChanged, this, &BacktestWindow::UpdateFanControls);
    connect(RunButton, &QPushButton::clicked, this, &BacktestWindow::RunButton_Click);
    connect(StopButton, &QPushButton::clicked, this, &BacktestWindow::StopButton_Click);
    connect(CsvButton, &QPushButton::clicked, this, &BacktestWindow::CsvButton_Click);
    connect(PngButton, &QPushButton::clicked, this, &BacktestWindow::PngButton_Click);
    // PNG export needs both a result and a chart on the current tab.
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { PngButton->setEnabled(result_ && ChartInView()); });

    // Settings are loaded first, so the enabling of the fan controls follows the saved kind.
    LoadSettings();
    UpdateFanControls();
    resize(1100, 720);
}

// The progress callback holds `this` and reads stopRequested_ from the worker thread, so the
// thread must end before the members go away.
BacktestWindow::~BacktestWindow() { StopAndWait(); }

void BacktestWindow::LoadSettings() {
    const AppSettings settings = ReadAppSettings(store_.AppFolder);
    FolderText->setText(Q(settings.BacktestFolder));
    const QDate today = QDate::currentDate();
    const std::optional<CalendarDate> from = ParseIsoDate(ToUtf8(settings.BacktestFrom));
    const std::optional<CalendarDate> to = ParseIsoDate(ToUtf8(settings.BacktestTo));
    // Without a saved span: the last whole month.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    // Worked example: on 2024-06-15 the default span runs from 2024-05-01 (first of this month
    // minus one month) to 2024-05-31 (first of this month minus one day).
    FromDate->setDate(from ? ToQDate(*from) : firstOfMonth.addMonths(-1));
    ToDate->setDate(to ? ToQDate(*to) : firstOfMonth.addDays(-1));
    const long long kind = ReadInteger(settings.BacktestFanKind);
    // A saved kind outside 0 to 2, or a text that does not parse to one, falls back to "使わない".
    FanKind->setCurrentIndex(kind >= 0 && kind <= 2 ? static_cast<int>(kind) : 0);
    FanText->setText(Q(settings.BacktestFan));
}

bool BacktestWindow::SaveSettings() {
    // The whole settings are read again, so keys this window does not own keep their stored
    // values.
    AppSettings settings = ReadAppSettings(store_.AppFolder);
    settings.BacktestFolder = FolderText->text().toStdU16String();
    settings.BacktestFrom = FromUtf8(IsoDateText(FromQDate(FromDate->date())));
    settings.BacktestTo = FromUtf8(IsoDateText(FromQDate(ToDate->date())));
    settings.BacktestFanKind = IntegerText(FanKind->currentIndex());
    settings.BacktestFan = FanText->text().toStdU16String();
    try {
        WriteAppSettings(settings, store_.AppFolder);
    } catch (const SettingsValueRefused& e) {
        platform_.ShowMessage(this, e.message(), MsgIcon::Error);
        return false;
    } catch (const AppError& e) {
        // The run goes on; only remembering the choices failed.
        platform_.ShowMessage(this, u"設定を保存できませんでした。（" + e.description() + u"）", MsgIcon::Warning);
    }
    return true;
}

void BacktestWindow::UpdateFanControls() {
    const bool used = FanKind->currentIndex() != 0;
    // The fan controls also stay disabled while a run is in progress.
    FanText->setEnabled(used && !Running());
    FanButton->setEnabled(used && !Running());
}

void BacktestWindow::ChooseFolder() {
    const std::u16string folder = platform_.ShowFolderDialog(this, FolderText->text().toStdU16String());
    if (!folder.empty()) FolderText->setText(Q(folder));
}

void BacktestWindow::ChooseFan() {
    std::u16string chosen;
    // Kind 2 asks for a folder. The other kinds ask for a file, starting in the folder of the
    // current text.
    if (FanKind->currentIndex() == 2) {
        chosen = platform_.ShowFolderDialog(this, FanText->text().toStdU16String());
    } else {
        chosen = platform_.ShowOpenFileDialog(
            this, {{u"ファン手帳ファイル(fan*.txt;fan*.lzh)", u"fan*.txt;fan*.lzh"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}},
            FolderOf(FanText->text().toStdU16String()));
    }
    if (!chosen.empty()) FanText->setText(Q(chosen));
}

void BacktestWindow::RunButton_Click() {
    // A second click during a run is ignored, so two workers never share the result slots.
    if (Running()) return;
    BacktestOptions o;
    o.Folder = FolderText->text().trimmed().toStdU16String();
    o.From = FromQDate(FromDate->date());
    o.To = FromQDate(ToDate->date());
    if (o.Folder.empty()) {
        platform_.ShowMessage(this, u"出走表ファイルと競走結果ファイルのあるフォルダを指定してください。", MsgIcon::Error);
        return;
    }
    // The checks run in order and stop at the first problem, each with its own message; nothing is
    // saved until all of them pass.
    if (o.To < o.From) {
        platform_.ShowMessage(this, u"期間の終わりが始まりより前です。", MsgIcon::Error);
        return;
    }
    if (!QFileInfo(Q(o.Folder)).isDir()) {
        platform_.ShowMessage(this, std::u16string(kBacktestFailed) + u"\rフォルダが見つかりません。", MsgIcon::Error);
        return;
    }
    const std::u16string fan = FanText->text().trimmed().toStdU16String();
    if (FanKind->currentIndex() != 0 && fan.empty()) {
        platform_.ShowMessage(this, u"ファン手帳ファイルまたはフォルダを指定してください。", MsgIcon::Error);
        return;
    }
    if (FanKind->currentIndex() == 1 && !QFileInfo(Q(fan)).isFile()) {
        platform_.ShowMessage(this, u"ファン手帳ファイルが見つかりません。", MsgIcon::Error);
        return;
    }
    if (FanKind->currentIndex() == 2 && !QFileInfo(Q(fan)).isDir()) {
        platform_.ShowMessage(this, u"ファン手帳ファイルのフォルダが見つかりません。", MsgIcon::Error);
        return;
    }
    // Only the field matching the chosen kind is set; kind 0 leaves both empty.
    if (FanKind->currentIndex() == 1) o.RacerFile = fan;
    if (FanKind->currentIndex() == 2) o.RacerFolder = fan;
    // Settings are saved before the worker starts, so a refused value prevents the run.
    if (!SaveSettings()) return;

    stopRequested_ = false;
    // Each run gets new slots. The worker keeps its own copies of the shared pointers, so
    // resetting the members later does not free memory the thread is still writing to.
    pending_ = std::make_shared<std::optional<BacktestResult>>();
    failure_ = std::make_shared<std::u16string>();
    const int total = DaysInSpan(o.From, o.To);
    Progress->setRange(0, total);
    Progress->setValue(0);
    Status->setText(QStringLiteral("実行中…"));
    // The queued lambda runs later on the GUI thread. `self` becomes null if the window has been
    // deleted by then, and the update is skipped.
    QPointer<BacktestWindow> self(this);
    // This callback runs on the worker thread. Its return value tells the backtest whether to go
    // on, so a stop takes effect at the next call.
    o.Progress = [this, self](int n, int count, const CalendarDate& day) {
        const QString text = QStringLiteral("%1 / %2 日目 %3").arg(n).arg(count).arg(QString::fromStdString(IsoDateText(day)));
        QMetaObject::invokeMethod(
            this,
            [self, n, text] {
                if (!self) return;
                // The bar shows the days already finished. Worked example: the callback for day 3
                // of 30 sets the bar to 2 of 30.
                self->Progress->setValue(n - 1);
                self->Status->setText(text);
            },
            Qt::QueuedConnection);
        return !stopRequested_.load();
    };
    pendingModel_ = std::make_shared<std::vector<ModelStrategyFigures>>();
    auto pending = pending_;
    auto pendingModel = pendingModel_;
    auto failure = failure_;
    std::string modelPath, historyPath;
    // If the settings cannot be read, the paths stay empty and the run goes on without the model.
    try {
        const ModelPaths paths = ModelPathsOfSettings(store_.AppFolder);
        modelPath = paths.Model;
        historyPath = paths.History;
    } catch (const AppError&) {
        // A settings file that cannot be read: the run goes on without the model.
    }
    // Everything is captured by value, and `mutable` allows `o` to be moved into the run. Any
    // exception is caught inside the thread and stored as text in `failure`, so it never leaves
    // the thread.
    worker_ = QThread::create([o, pending, pendingModel, failure, modelPath, historyPath]() mutable {
        try {
            // The model rides along when both of its files are there.
            BacktestWithModel run = RunBacktestWithModel(std::move(o), OpenModelSources(modelPath, historyPath));
            *pending = std::move(run.Result);
            *pendingModel = std::move(run.Strategies);
        } catch (const std::exception& e) {
            *failure = ExceptionText(e);
        }
    });
    // The thread's signal crosses threads, so Finished is queued and runs on the GUI thread.
    connect(worker_, &QThread::finished, this, &BacktestWindow::Finished);
    // The inputs and both export buttons are turned off for the length of the run; Finished turns
    // the inputs back on.
    for (QWidget* w : std::initializer_list<QWidget*>{RunButton, FolderText, FolderButton, FromDate, ToDate, FanKind,
                                                      CsvButton, PngButton})
        w->setEnabled(false);
    UpdateFanControls();
    StopButton->setEnabled(true);
    worker_->start();
}

void BacktestWindow::StopButton_Click() {
    // Only the flag is set here; the worker stops the next time it calls the progress callback.
    stopRequested_ = true;
    StopButton->setEnabled(false);
    Status->setText(QStringLiteral("中断しています…"));
}

void BacktestWindow::StopAndWait() {
    if (!worker_) return;
    stopRequested_ = true;
    // Blocks until the thread ends. The thread is then deleted directly, because the window may be
    // in its destructor or in closeEvent.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void BacktestWindow::Finished() {
    // After StopAndWait the pointer is already null, so a queued finished signal arriving later
    // does nothing.
    if (!worker_) return;
    worker_->wait();
    // deleteLater is used because this slot is running from the thread object's own signal.
    worker_->deleteLater();
    worker_ = nullptr;
    // The export buttons are not turned on here; ShowResult enables them only when there is a
    // result.
    for (QWidget* w : std::initializer_list<QWidget*>{RunButton, FolderText, FolderButton, FromDate, ToDate, FanKind})
        w->setEnabled(true);
    UpdateFanControls();
    StopButton->setEnabled(false);
    // A stopped run still yields a partial result, which is shown with the "中断しました" status. An
    // empty slot means the worker failed, and its text is added to the failure message.
    if (pending_ && pending_->has_value()) {
        ShowResult(**pending_, pendingModel_ ? *pendingModel_ : std::vector<ModelStrategyFigures>{});
        Status->setText((*pending_)->Stopped ? QStringLiteral("中断しました") : QStringLiteral("完了"));
    } else {
        Status->setText(QString());
        Progress->setValue(0);
        platform_.ShowMessage(this, std::u16string(kBacktestFailed) + u"\r" + (failure_ ? *failure_ : std::u16string()),
                              MsgIcon::Error);
    }
    pending_.reset();
    pendingModel_.reset();
    emit RunFinished();
}

void BacktestWindow::ShowResult(const BacktestResult& r, const std::vector<ModelStrategyFigures>& model) {
    result_ = r;
    modelResult_ = model;
    // With no days the range becomes 0 to 1 rather than 0 to 0, so the bar does not switch to the
    // busy indicator.
    Progress->setRange(0, std::max<int>(1, static_cast<int>(r.Days.size())));
    Progress->setValue(static_cast<int>(r.Days.size()));
    Summary->setText(Q(BacktestSummaryText(r) + (model.empty() ? u"" : u"\n" + ModelStrategiesText(model))));

    DayTable->clear();
    // Four day columns, the eight figure columns, then the two running totals.
    DayTable->setColumnCount(4 + static_cast<int>(kFigureHeaders.size()) + 2);
    DayTable->setHorizontalHeaderLabels(QStringList{QStringLiteral("日付"), QStringLiteral("状態"), QStringLiteral("選手データ"),
                                                    QStringLiteral("除外の理由")} +
                                        kFigureHeaders + QStringList{QStringLiteral("累計投資額(円)"), QStringLiteral("累計回収額(円)")});
    DayTable->setRowCount(static_cast<int>(r.Days.size()));
    for (int i = 0; i < DayTable->rowCount(); ++i) {
        const DayRow& d = r.Days[static_cast<size_t>(i)];
        SetRow(DayTable, i,
               QStringList{QString::fromStdString(IsoDateText(d.Day)), d.Skipped ? QStringLiteral("除外") : QStringLiteral("照合"),
                           d.RacerFile.empty() ? QStringLiteral("なし") : Q(d.RacerFile), Q(d.Reason)} +
                   FigureCells(d.Values) + QStringList{Yen(d.CumulativeStake), Yen(d.CumulativeReturn)},
               4);
    }
    DayTable->resizeColumnsToContents();
    for (int c = 0; c < DayTable->columnCount(); ++c) DayTable->setColumnWidth(c, DayTable->columnWidth(c) + 12);

    // Cumulative stake and return after each day, and 75 % of the stake for reference.
    // The pictures are saved alone: their titles name the period.
    QChart* cumulative = NewChart(QStringLiteral("累計の投資額と回収額") + PeriodCaption(r));
    auto* stake = new QLineSeries;
    stake->setName(QStringLiteral("累計投資額"));
    auto* ret = new QLineSeries;
    ret->setName(QStringLiteral("累計回収額"));
    auto* pool = new QLineSeries;
    pool->setName(QStringLiteral("投資額の75％（払戻率の目安）"));
    QPen poolPen(QColor(120, 120, 120));
    poolPen.setStyle(Qt::DashLine);
    pool->setPen(poolPen);
    long long top = 0;
    for (const DayRow& d : r.Days) {
        // Each point is placed at local noon, so it sits in the middle of its day on the date
        // axis.
        const qreal x = static_cast<qreal>(QDateTime(ToQDate(d.Day), QTime(12, 0)).toMSecsSinceEpoch());
        stake->append(x, ManYen(d.CumulativeStake));
        ret->append(x, ManYen(d.CumulativeReturn));
        pool->append(x, 0.75 * ManYen(d.CumulativeStake));
        // `top` is the largest running total of either series, and it sets the height of the yen
        // axis.
        top = std::max({top, d.CumulativeStake, d.CumulativeReturn});
    }
    for (QLineSeries* s : {stake, ret, pool}) cumulative->addSeries(s);
    auto* dates = new QDateTimeAxis;
    // Spans longer than 92 days add the year to each label.
    dates->setFormat(r.Days.size() > 92 ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("MM/dd"));
    dates->setTitleText(QStringLiteral("日付"));
    // There is one tick per day, held between 2 and 9 ticks.
    dates->setTickCount(std::clamp<int>(static_cast<int>(r.Days.size()), 2, 9));
    auto* yen = new QValueAxis;
    // Worked example: 100000 yen is 10 man-yen, and from there up labels are whole numbers. A top
    // of 45000 yen (4.5) keeps one decimal place.
    yen->setLabelFormat(top >= 100000 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    yen->setTitleText(QStringLiteral("万円"));
    // The axis gets 5 % headroom above the top value; with nothing staked it spans 0 to 1, so it
    // still has a range.
    yen->setRange(0, top > 0 ? ManYen(top) * 1.05 : 1);
    yen->applyNiceNumbers();
    cumulative->addAxis(dates, Qt::AlignBottom);
    cumulative->addAxis(yen, Qt::AlignLeft);
    for (QLineSeries* s : {stake, ret, pool}) {
        s->attachAxis(dates);
        s->attachAxis(yen);
    }
    QChart* old = CumulativeChart->chart();
    CumulativeChart->setChart(cumulative);
    // setChart releases the view's ownership of the previous chart without deleting it, so it is
    // deleted here.
    delete old;

    // Return % by venue, one bar a venue.
    QChart* venues = NewChart(QStringLiteral("場別の回収率（％）") + PeriodCaption(r));
    auto* set = new QBarSet(QStringLiteral("回収率（％）"));
    QStringList names;
    // Starting at 100 keeps the break-even line of 100 % on the axis even when every venue returns
    // less.
    double highest = 100;
    if (const Breakdown* b = FindBreakdown(r, "venue")) {
        // Venue 1 at the top: a horizontal bar chart draws its first category at the bottom.
        for (auto it = b->Rows.rbegin(); it != b->Rows.rend(); ++it) {
            names << Q(it->Key);
            *set << it->Values.ReturnPercent();
            highest = std::max(highest, it->Values.ReturnPercent());
        }
        FillTable(VenueTable, *b);
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(set);
    venues->addSeries(bars);
    auto* venueAxis = new QBarCategoryAxis;
    venueAxis->append(names);
    // Twenty-four names in the chart's height: a smaller font, never cut to "...".
    QFont labels = venueAxis->labelsFont();
    // pointSizeF() is not positive for a font set in pixels, so 9 is used in that case. Either way
    // the size is capped at 8.
    labels.setPointSizeF(std::min<qreal>(labels.pointSizeF() > 0 ? labels.pointSizeF() : 9, 8));
    venueAxis->setLabelsFont(labels);
    venueAxis->setTruncateLabels(false);
    auto* percentAxis = new QValueAxis;
    // 5 % headroom beyond the best venue, so its bar does not touch the frame.
    percentAxis->setRange(0, highest * 1.05);
    percentAxis->setLabelFormat(QStringLiteral("%.0f"));
    percentAxis->applyNiceNumbers();
    venues->addAxis(venueAxis, Qt::AlignLeft);
    venues->addAxis(percentAxis, Qt::AlignBottom);
    bars->attachAxis(venueAxis);
    bars->attachAxis(percentAxis);
    venues->legend()->setVisible(false);
    old = VenueChart->chart();
    VenueChart->setChart(venues);
    delete old;

    // Each remaining table is filled from its breakdown id; a missing id leaves that table as it
    // was.
    const std::pair<const char*, QTableWidget*> tables[] = {
        {"verdict", VerdictTable}, {"race", RaceTable}, {"month", MonthTable}, {"bet_type", BetTypeTable}};
    for (const auto& [id, table] : tables)
        if (const Breakdown* b = FindBreakdown(r, id)) FillTable(table, *b);

    ModelNote->setText(model.empty() ? Q(kNoModelStrategies)
                                     : QStringLiteral("学習モデルの買い方（1点100円、全レースと、確率がしきい値を超えるレースだけ）。"
                                                      "返還の票は投資額に入れません。"));
    ModelTable->clear();
    // The bet-type and threshold columns, the eight figures, then the refunded count.
    ModelTable->setColumnCount(2 + static_cast<int>(kFigureHeaders.size()) + 1);
    ModelTable->setHorizontalHeaderLabels(QStringList{QStringLiteral("買い方"), QStringLiteral("しきい値(%)")} + kFigureHeaders +
                                          QStringList{QStringLiteral("返還票数")});
    ModelTable->setRowCount(static_cast<int>(model.size()));
    for (int i = 0; i < ModelTable->rowCount(); ++i) {
        const ModelStrategyFigures& m = model[static_cast<size_t>(i)];
        SetRow(ModelTable, i,
               QStringList{Q(ModelStrategyBetTitle(m)), m.Restricted ? Percent(m.Threshold * 100) : QString()} +
                   FigureCells(m.Values) + QStringList{QString::number(m.Refunded)},
               1);
    }
    ModelTable->resizeColumnsToContents();
    for (int c = 0; c < ModelTable->columnCount(); ++c) ModelTable->setColumnWidth(c, ModelTable->columnWidth(c) + 12);

    CsvButton->setEnabled(true);
    PngButton->setEnabled(ChartInView() != nullptr);
}

// The cumulative chart is a tab page itself, while the venue chart sits inside its page, so that
// one is matched through its parent.
QChartView* BacktestWindow::ChartInView() const {
    QWidget* page = Tabs->currentWidget();
    if (page == CumulativeChart) return CumulativeChart;
    if (page && VenueChart->parentWidget() == page) return VenueChart;
    return nullptr;
}

void BacktestWindow::CsvButton_Click() {
    if (!result_) return;
    // The default name carries the span, for example backtest_2024-05-01_2024-05-31.csv.
    const std::u16string name = u"backtest_" + FromUtf8(IsoDateText(result_->From)) + u"_" + FromUtf8(IsoDateText(result_->To)) + u".csv";
    const std::u16string path =
        platform_.ShowSaveFileDialog(this, {{u"CSVファイル(*.csv)", u"*.csv"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}}, u"", name);
    if (path.empty()) return;
    try {
        // UTF-8 with its byte-order mark: spreadsheet programs read a CSV without one in the
        // system's legacy code page and garble the Japanese.
        WriteFileAtomically(path, std::string(kCsvByteOrderMark) + BacktestCsvWithModel(*result_, modelResult_));
    } catch (const AppError& e) {
        platform_.ShowMessage(this, u"ファイルを保存できませんでした。\r" + e.description(), MsgIcon::Error);
    }
}

void BacktestWindow::PngButton_Click() {
    QChartView* view = ChartInView();
    if (!result_ || !view) return;
    const std::u16string name = (view == CumulativeChart ? u"backtest_cumulative_" : u"backtest_venues_") +
                                FromUtf8(IsoDateText(result_->From)) + u"_" + FromUtf8(IsoDateText(result_->To)) + u".png";
    const std::u16string path =
        platform_.ShowSaveFileDialog(this, {{u"PNG画像(*.png)", u"*.png"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}}, u"", name);
    if (path.empty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The view is rendered at its current on-screen size and encoded into memory, then written to
    // the file in a single call.
    view->grab().save(&buffer, "PNG");
    try {
        WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const AppError& e) {
        platform_.ShowMessage(this, u"ファイルを保存できませんでした。\r" + e.description(), MsgIcon::Error);
    }
}

void BacktestWindow::closeEvent(QCloseEvent* event) {
    // A run going on stops after its day; the window closes when it has.
    StopAndWait();
    // The worker has already ended at this point, so dropping the slot discards any result it
    // left.
    if (pending_) pending_.reset();
    event->accept();
}

void ShowBacktestWindow(RaceDayStore& store, PlatformServices& platform, QWidget* owner) {
    // The static QPointer keeps one window across calls. It becomes null when the window deletes
    // itself on close, so the next call builds a new window and reloads its settings.
    static QPointer<BacktestWindow> window;
    if (!window) {
        window = new BacktestWindow(store, platform, owner);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        // The window is centred only when it is created; later calls just bring it to the front.
        CentreOver(window, owner ? owner->window() : nullptr);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ap
