/*
 * Fetches a race's odds on a worker thread and shows them against the learned model's
 * probabilities. `ShowRace` records the race and the model's probabilities, drops odds when the
 * race changes and raises the running fetch's cancel flag. `Fetch` starts a `QThread` that calls
 * the source with a predicate reading that shared flag, then queues `Received` back onto the
 * panel's thread. `Received` keeps the odds only if they belong to the race still shown, and
 * `Fill` builds both tables from them. `FetchDone` runs when the thread finishes, frees it and
 * re-enables the button. The margin is read from the settings once, at construction, and written
 * back on each change.
 */
#include "ui/odds_panel.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "core/app_settings.h"
#include "core/errors.h"
#include "history/race_history.h"
#include "input/entry_file.h"
#include "raceday/race_day_store.h"
#include "model/model_forecast.h"
#include "odds/value.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

// Trims the text, then rejects anything that is not a number, not finite, or outside
// [kLeastOddsMargin, kMostOddsMargin]. For example, " 1.25 " gives 1.25, while "10", "abc" and ""
// each give kDefaultOddsMargin.
double OddsMarginOfSetting(std::u16string_view text) {
    bool ok = false;
    const double margin = Q(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(margin) || margin < kLeastOddsMargin || margin > kMostOddsMargin) return kDefaultOddsMargin;
    return margin;
}

// Fixed two decimals, so 1.2 is written as "1.20", which OddsMarginOfSetting reads back as the
// same value.
std::u16string OddsMarginSetting(double margin) { return QString::number(margin, 'f', 2).toStdU16String(); }

// There is no query when the entry file's name yields no date or when the venue slot or race
// number is below 1. The date is the parsed integer written in decimal, and the venue number comes
// from the current slot.
std::optional<OddsQuery> OddsQueryOf(const RaceDayStore& store) {
    const std::optional<int> date = DateOfRaceFileName(store.Day.EntryFileName);
    if (!date || store.WK_RCnt < 1 || store.WK_Race < 1) return std::nullopt;
    OddsQuery query;
    query.Date = std::to_string(*date);
    query.Venue = VenueNumberOfSlot(store.Day, store.WK_RCnt);
    query.Race = store.WK_Race;
    query.AppFolder = store.AppFolder;
    return query;
}

// When the fetch time does not parse in the format "yyyy-MM-dd HH:mm:ss", only the update time is
// shown. A fetch time later than `now` counts as zero minutes old.
QString OddsTimeText(const RaceOdds& odds, const QDateTime& now) {
    QString text = QStringLiteral("オッズ更新時間 ") +
                   (odds.Updated.empty() ? QStringLiteral("－") : QString::fromStdString(odds.Updated));
    const QDateTime fetched = QDateTime::fromString(QString::fromStdString(odds.Fetched), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!fetched.isValid()) return text;
    const qint64 minutes = std::max<qint64>(0, fetched.secsTo(now)) / 60;
    QString age;
    // Whole minutes, truncated: under 60 s gives "たった今", 59 gives "59分前", 120 gives "2時間前" and 125
    // gives "2時間5分前".
    if (minutes == 0)
        age = QStringLiteral("たった今");
    else if (minutes < 60)
        age = QStringLiteral("%1分前").arg(minutes);
    else if (minutes % 60 == 0)
        age = QStringLiteral("%1時間前").arg(minutes / 60);
    else
        age = QStringLiteral("%1時間%2分前").arg(minutes / 60).arg(minutes % 60);
    return text + QStringLiteral("（取得 ") + age + QStringLiteral("）");
}

namespace {

// The order of this list is the order of the bet types down BestTable.
constexpr OddsKind kShownKinds[] = {OddsKind::Win, OddsKind::Exacta, OddsKind::Quinella, OddsKind::Trifecta,
                                    OddsKind::Trio};
// The age is shown in whole minutes, so refreshing every 20 s keeps it at most that far behind.
constexpr int kAgeRefreshMs = 20'000;
// The column's least width: the tab beside it keeps its room on a 1366x768 screen.
constexpr double kTableLeastWidthTwips = 1350;
const QColor kValueColour(0xff, 0xe0, 0x8a);  // a ticket above the margin
const QColor kFailureColour(0xa0, 0x10, 0x10);

// "1-2-3" for an ordered bet, "1=2=3" for a set.
QString TicketText(OddsKind kind, const std::array<int, 3>& boats) {
    QString text = QString::fromStdString(OddsCombinationText(kind, boats));
    if (!OddsKindOrdered(kind)) text.replace(QLatin1Char('-'), QLatin1Char('='));
    return text;
}

// A cell that sorts by the number it stands for (none below every number), not by its text.
class NumberItem : public QTableWidgetItem {
public:
    // The key is also stored under Qt::UserRole. A missing odds value or expected return is given
    // the key -1, which places it below any non-negative value.
    NumberItem(const QString& text, double key) : QTableWidgetItem(text), key_(key) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setData(Qt::UserRole, key);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const auto* number = dynamic_cast<const NumberItem*>(&other);
        // When the other cell is not a NumberItem, such as the plain 券種 cell, the comparison falls
        // back to Qt's text comparison.
        return number ? key_ < number->key_ : QTableWidgetItem::operator<(other);
    }

private:
    double key_;
};

// The cells of one ticket from `first` on: combination, probability, odds, expected return; the
// row coloured and the expected return starred when it is above `margin`.
void PutTicket(QTableWidget* table, int row, int first, OddsKind kind, const TicketValue& v, double margin) {
    // The combination sorts in the order of the boats (1-2-3 before 1-2-4 ... 6-5-4).
    auto* ticket = new NumberItem(TicketText(kind, v.Boats), v.Boats[0] * 100 + v.Boats[1] * 10 + v.Boats[2]);
    ticket->setTextAlignment(Qt::AlignCenter);
    table->setItem(row, first, ticket);
    table->setItem(row, first + 1, new NumberItem(Q(ProbabilityText(v.Probability)), v.Probability));
    table->setItem(row, first + 2,
                   new NumberItem(v.Odds ? QString::number(*v.Odds, 'f', 1) : QStringLiteral("－"), v.Odds.value_or(-1)));
    // Only a known expected return strictly above the margin is marked: with margin 1.00, a return
    // of 1.00 gets no star.
    const bool above = v.ExpectedReturn && *v.ExpectedReturn > margin;
    const QString value =
        v.ExpectedReturn ? (above ? QStringLiteral("★") : QString()) + QString::number(*v.ExpectedReturn, 'f', 2) : QStringLiteral("－");
    table->setItem(row, first + 3, new NumberItem(value, v.ExpectedReturn.value_or(-1)));
    // Goes over every column of the row, so BestTable's 券種 cell, set before this call, takes the
    // row's colour and tooltip as well. An unmarked row gets an empty brush and an empty tooltip.
    for (int c = 0; c < table->columnCount(); ++c) {
        if (QTableWidgetItem* item = table->item(row, c)) {
            item->setBackground(above ? QBrush(kValueColour) : QBrush());
            item->setToolTip(above ? QStringLiteral("期待値が基準 %1 を超えています").arg(margin, 0, 'f', 2) : QString());
        }
    }
}

// Builds a read-only table where a click selects one whole row, and every column stretches to
// share the width.
QTableWidget* Table(QWidget* parent, const char* name, const QStringList& heads) {
    auto* table = new QTableWidget(0, static_cast<int>(heads.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(heads);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    // The row height is the font's height plus two pixels, used both as the least and the default
    // section size.
    const int row = table->fontMetrics().height() + 2;
    table->verticalHeader()->setMinimumSectionSize(row);
    table->verticalHeader()->setDefaultSectionSize(row);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setHighlightSections(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    // Two rows at least (the column's least height is the tab's on a 1366x768 screen); the rest of
    // the column's height.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() + 2 * row + 2 * table->frameWidth());
    table->setMinimumWidth(TwipsToPixels(kTableLeastWidthTwips, table));
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return table;
}

}  // namespace

// The age is told by the system clock unless SetClock replaces it.
OddsPanel::OddsPanel(std::u16string appFolder, QWidget* parent)
    : QFrame(parent), appFolder_(std::move(appFolder)), now_([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("OddsFrame"));
    setProperty("panel", true);
    // It takes its share of the tab's width, as the result panel beside it does.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Only AppError falls back to the default here; any other exception leaves the constructor.
    try {
        margin_ = OddsMarginOfSetting(ReadAppSettings(appFolder_).OddsMargin);
    } catch (const AppError&) {
        margin_ = kDefaultOddsMargin;
    }

    // A column of the tab: the heading on top as the other panels have it, the button and the
    // margin, the line of the odds' time (or why there are none), and the two tables one above the
    // other, sharing the column's height.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(Q(kOddsPanelTitle), this);
    title->setObjectName(QStringLiteral("OddsTitle"));
    title->setProperty("panelHead", true);
    layout->addWidget(title);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("OddsPanel"));
    auto* bodyLayout = new QVBoxLayout(body);
    const int gap = TwipsToPixels(30, this);
    bodyLayout->setContentsMargins(gap * 2, gap * 2, gap * 2, gap * 2);
    bodyLayout->setSpacing(gap * 2);

    auto* top = new QHBoxLayout;
    top->setSpacing(gap * 2);
    FetchButton = new QPushButton(QStringLiteral("オッズ取得"), body);
    FetchButton->setObjectName(QStringLiteral("OddsFetch"));
    FetchButton->setToolTip(QStringLiteral("このレースの現在のオッズを取得 (F5)"));
    top->addWidget(FetchButton);
    top->addStretch(1);
    bodyLayout->addLayout(top);
    // The margin on a line of its own, so the column can be narrow.
    auto* marginRow = new QHBoxLayout;
    marginRow->setSpacing(gap * 2);
    auto* marginCaption = new QLabel(QStringLiteral("基準"), body);
    marginRow->addWidget(marginCaption);
    MarginBox = new QDoubleSpinBox(body);
    MarginBox->setObjectName(QStringLiteral("OddsMargin"));
    MarginBox->setRange(kLeastOddsMargin, kMostOddsMargin);
    MarginBox->setDecimals(2);
    MarginBox->setSingleStep(0.05);
    // The value is set before `valueChanged` is connected, so the starting value neither triggers
    // a refill nor rewrites the settings file.
    MarginBox->setValue(margin_);
    MarginBox->setToolTip(QStringLiteral("期待値の基準：期待値（確率×オッズ）がこの値を超える舟券に★を付けます"));
    marginCaption->setToolTip(MarginBox->toolTip());
    marginCaption->setBuddy(MarginBox);
    marginRow->addWidget(MarginBox);
    marginRow->addStretch(1);
    bodyLayout->addLayout(marginRow);
    OddsStatus = new QLabel(body);
    OddsStatus->setObjectName(QStringLiteral("OddsStatus"));
    OddsStatus->setWordWrap(true);
    OddsStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    bodyLayout->addWidget(OddsStatus);

    tables_ = new QWidget(body);
    auto* tables = new QVBoxLayout(tables_);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(gap * 2);
    BestTable = Table(tables_, "OddsBest", {QStringLiteral("券種"), QStringLiteral("組番"), QStringLiteral("確率"),
                                            QStringLiteral("オッズ"), QStringLiteral("期待値")});
    BestTable->setToolTip(QStringLiteral("学習モデルが最も見込む舟券（券種ごとに%1点）").arg(kOddsTicketsPerKind));
    TrifectaTable = Table(tables_, "OddsTrifectas", {QStringLiteral("３連単"), QStringLiteral("確率"),
                                                     QStringLiteral("オッズ"), QStringLiteral("期待値")});
    TrifectaTable->setToolTip(QStringLiteral("３連単の全120点（見出しのクリックで並べ替え）"));
    // The table starts sorted by 期待値, highest first. Fill reads this indicator back, so a column
    // the user picks later is kept.
    TrifectaTable->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    TrifectaTable->setSortingEnabled(true);
    tables->addWidget(BestTable, 1);
    tables->addWidget(TrifectaTable, 1);
    bodyLayout->addWidget(tables_, 1);
    layout->addWidget(body, 1);

    FetchKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    FetchKey->setObjectName(QStringLiteral("OddsFetchKey"));
    FetchKey->setContext(Qt::WindowShortcut);
    // Holding F5 down does not start repeated fetches.
    FetchKey->setAutoRepeat(false);
    connect(FetchKey, &QShortcut::activated, this, &OddsPanel::Fetch);
    // These three widgets would otherwise take PageUp and PageDown for themselves.
    for (QWidget* w : std::initializer_list<QWidget*>{MarginBox, BestTable, TrifectaTable}) w->installEventFilter(this);
    connect(FetchButton, &QPushButton::clicked, this, &OddsPanel::Fetch);
    connect(MarginBox, &QDoubleSpinBox::valueChanged, this, &OddsPanel::MarginChanged);
    ageTimer_ = new QTimer(this);
    ageTimer_->setInterval(kAgeRefreshMs);
    connect(ageTimer_, &QTimer::timeout, this, &OddsPanel::RefreshAge);
    // Starts with no race and no model, so the tables are hidden and the button is disabled.
    Clear();
}

OddsPanel::~OddsPanel() {
    if (worker_) {
        // The worker captures `this`. Raising the flag and waiting makes the thread end before the
        // panel's members go away.
        cancel_->store(true);
        worker_->wait();
        delete worker_;
    }
}

bool OddsPanel::eventFilter(QObject* watched, QEvent* event) {
    // PageUp and PageDown (with Ctrl or not) change the race and the venue anywhere in the window:
    // the margin's box and the tables, which would take them for themselves, leave them to the
    // window's keys.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            event->ignore();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void OddsPanel::SetSource(OddsSource source) {
    // Re-showing the same race refreshes the status line and the button for the new source; any
    // odds already shown are kept.
    source_ = std::move(source);
    ShowRace(query_, model_);
}

void OddsPanel::SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

void OddsPanel::ShowRace(const std::optional<OddsQuery>& query, const std::optional<RaceProbabilities>& model) {
    // A race counts as the same only when both queries exist and are equal, so a race without a
    // date is always treated as a change.
    const bool sameRace = query && query_ && *query == *query_;
    query_ = query;
    model_ = model;
    // Odds are also dropped when the model's probabilities are gone, since expected returns need
    // them.
    if (!sameRace || !model_) {
        odds_.reset();
        // A fetch for the race left is given up; what it brings is dropped.
        if (worker_) cancel_->store(true);
    }
    // For the same race the tables are rebuilt, because the model's probabilities may differ from
    // last time.
    if (odds_) {
        Fill();
        return;
    }
    tables_->hide();
    ageTimer_->stop();
    // The status line reports the first thing missing, in this order: model, date, source. With
    // all three present it shows either the fetching line or the hint.
    if (!model_)
        SetLine(Q(kOddsNoModel), false);
    else if (!query_)
        SetLine(Q(kOddsNoRaceDate), false);
    else if (!source_)
        SetLine(Q(kOddsNoSource), false);
    else
        SetLine(Fetching() ? Q(kOddsFetching) : Q(kOddsHint), false);
    UpdateButton();
}

void OddsPanel::Clear() { ShowRace(std::nullopt, std::nullopt); }

void OddsPanel::Fetch() {
    // Only one fetch runs at a time.
    if (worker_ || !source_ || !query_ || !model_) return;
    // The worker gets its own copies of the query and the source, so ShowRace or SetSource on the
    // window's thread cannot change what it reads.
    const OddsQuery query = *query_;
    const OddsSource source = source_;
    // Each fetch gets a fresh flag. The worker's shared copy keeps that flag alive even after
    // `cancel_` is replaced by a later fetch.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    worker_ = QThread::create([this, query, source, cancel] {
        RaceOddsOutcome outcome;
        try {
            outcome = source(query, [cancel] { return cancel->load(); });
        } catch (const std::exception&) {
            // Any exception from the source becomes a plain failure with the generic message.
            outcome = {std::nullopt, kOddsFailed};
        }
        // Queued onto the panel's thread, where Received compares the query with the race shown at
        // that moment.
        QMetaObject::invokeMethod(this, [this, query, outcome] { Received(query, outcome); }, Qt::QueuedConnection);
    });
    // `finished` is emitted after the queued Received was posted, so Received runs first and
    // FetchDone sees its effect on `odds_`.
    connect(worker_, &QThread::finished, this, &OddsPanel::FetchDone);
    SetLine(Q(kOddsFetching), false);
    UpdateButton();
    worker_->start();
}

void OddsPanel::Received(const OddsQuery& query, const RaceOddsOutcome& outcome) {
    // Odds of a race no longer shown are never put beside another race's probabilities.
    if (!query_ || query != *query_ || !model_) return;
    if (!outcome.Odds) {
        odds_.reset();
        tables_->hide();
        ageTimer_->stop();
        // A failure without its own text falls back to the generic message.
        SetLine(outcome.Failure.empty() ? Q(kOddsFailed) : Q(outcome.Failure), true);
        return;
    }
    const RaceOdds& odds = *outcome.Odds;
    // The source returned odds of a different race than the one asked for, so they are not shown.
    if (odds.Date != query.Date || odds.Venue != query.Venue || odds.Race != query.Race) {
        odds_.reset();
        tables_->hide();
        SetLine(Q(kOddsOtherRace), true);
        return;
    }
    odds_ = odds;
    // The odds are shown; a note beside them says what went wrong after the fetch (the record).
    note_ = Q(outcome.Failure);
    Fill();
}

void OddsPanel::FetchDone() {
    // Deleted later rather than at once, because this slot runs from the thread's own `finished`
    // signal.
    worker_->deleteLater();
    worker_ = nullptr;
    // A fetch given up for a race change leaves the new race's hint, not "fetching".
    if (!odds_ && OddsStatus->text() == Q(kOddsFetching)) ShowRace(query_, model_);
    UpdateButton();
    emit fetchEnded();
}

void OddsPanel::Fill() {
    // Rebuilt from empty: the first kOddsTicketsPerKind entries of each bet type's TicketValues
    // list, in kShownKinds order.
    BestTable->setRowCount(0);
    for (OddsKind kind : kShownKinds) {
        const std::vector<TicketValue> values = TicketValues(kind, *model_, *odds_);
        for (int i = 0; i < kOddsTicketsPerKind && i < static_cast<int>(values.size()); ++i) {
            const int row = BestTable->rowCount();
            BestTable->insertRow(row);
            auto* name = new QTableWidgetItem(Q(OddsKindName(kind)));
            name->setTextAlignment(Qt::AlignCenter);
            BestTable->setItem(row, 0, name);
            PutTicket(BestTable, row, 1, kind, values[i], margin_);
        }
    }

    // Sorting is held while the rows are put, then done once by the column and order chosen.
    const QHeaderView* head = TrifectaTable->horizontalHeader();
    // The chosen column and order are read before sorting is turned off. With sorting on, each
    // `setItem` would re-sort rows while they are still being filled.
    const int column = head->sortIndicatorSection();
    const Qt::SortOrder order = head->sortIndicatorOrder();
    TrifectaTable->setSortingEnabled(false);
    const std::vector<TicketValue> trifectas = TicketValues(OddsKind::Trifecta, *model_, *odds_);
    // The rows are sized once to the list; PutTicket then replaces every item in them.
    TrifectaTable->setRowCount(static_cast<int>(trifectas.size()));
    for (int row = 0; row < static_cast<int>(trifectas.size()); ++row)
        PutTicket(TrifectaTable, row, 0, OddsKind::Trifecta, trifectas[row], margin_);
    TrifectaTable->setSortingEnabled(true);
    TrifectaTable->sortByColumn(column, order);

    tables_->show();
    // The status line is written at once, rather than waiting for the first timer tick.
    RefreshAge();
    ageTimer_->start();
    UpdateButton();
}

void OddsPanel::SetLine(const QString& text, bool failure) {
    OddsStatus->setText(text);
    OddsStatus->setToolTip(text);
    QPalette palette = OddsStatus->palette();
    // A status line that is not a failure takes the panel's own text colour. The "failure"
    // property is also set for style sheets to match.
    palette.setColor(QPalette::WindowText, failure ? kFailureColour : this->palette().color(QPalette::WindowText));
    OddsStatus->setPalette(palette);
    OddsStatus->setProperty("failure", failure);
}

void OddsPanel::UpdateButton() {
    // F5 follows the button: both need a source, a dated race and the model's probabilities, with
    // no fetch running.
    const bool can = source_ && query_ && model_ && !worker_;
    FetchButton->setEnabled(can);
    FetchKey->setEnabled(can);
}

void OddsPanel::RefreshAge() {
    if (!odds_) return;
    // When there is a note, it follows the time after an ideographic space, and the whole line
    // takes the failure colour.
    if (note_.isEmpty()) SetLine(OddsTimeText(*odds_, now_()), false);
    else SetLine(OddsTimeText(*odds_, now_()) + u'\u3000' + note_, true);
}

void OddsPanel::MarginChanged(double margin) {
    margin_ = margin;
    // The tables are refilled so the stars and colours follow the new margin.
    if (odds_) Fill();
    try {
        // The settings are read again before writing, so only the margin changes in the file. A
        // failure to read or write is reported on the status line.
        AppSettings settings = ReadAppSettings(appFolder_);
        settings.OddsMargin = OddsMarginSetting(margin);
        WriteAppSettings(settings, appFolder_);
    } catch (const std::exception&) {
        SetLine(Q(kOddsMarginNotSaved), true);
    }
}

}  // namespace ap
