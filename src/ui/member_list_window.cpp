/*
 * Shows the day's member list as a modal dialog. The constructor builds the rows from the store
 * once, sorts them with `sort_`, fills the tree widget and sizes the columns and the window from
 * design widths given in twips. A header click re-sorts the held rows, refills the list and keeps
 * the selected row by the text of its `kMemberNo` column. `LayOut` places the heading, list and
 * button from the outer window size in twips, and runs on construction, on resize and on show.
 * `ShowMemberList` opens the dialog only when `RaceDayGuard` allows it and reports an `AppError`
 * as an unexpected failure.
 */
#include "ui/member_list_window.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "core/errors.h"
#include "core/platform.h"
#include "raceday/navigation.h"
#include "raceday/race_day_store.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

namespace {

// Places of the window design, in twips.
constexpr double kMargin = 200;
constexpr double kHeadingTop = 150;
constexpr double kListTop = 600;
constexpr double kButtonWidth = 1200;
constexpr double kButtonHeight = 375;
constexpr double kMinimumWidth = 3200;
constexpr double kMinimumHeight = 3000;
// The list's starting height fits this many rows; a longer list scrolls.
constexpr int kRowsShown = 18;


}  // namespace

// Customizing the hints with only title, system menu, maximize and close leaves the dialog without
// a minimize button.
Form8::Form8(const RaceDayStore& store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(Q(kMemberListCaption));
    setModal(true);

    Label1 = new QLabel(Q(kMemberListCaption), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading(QStringLiteral("ＭＳ Ｐゴシック"));
    heading.setPointSize(12);
    heading.setBold(true);
    Label1->setFont(heading);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(kMemberColumns);
    QStringList heads;
    for (const MemberColumnHead& head : kMemberColumnHeads) heads << Q(head.text);
    ListView1->setHeaderLabels(heads);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setAlternatingRowColors(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);  // the engine sorts: plain code-unit order of the texts
    QHeaderView* header = ListView1->header();
    // Sections stay clickable so `sectionClicked` reaches `ListView1_ColumnClick` even though the
    // widget's own sorting is off.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);

    Command1 = new QPushButton(QStringLiteral("閉じる"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(header, &QHeaderView::sectionClicked, this, &Form8::ListView1_ColumnClick);

    // The rows are kept in `rows_` so that a header click can reorder them without building them
    // again from the store.
    rows_ = BuildMemberList(store.Day, store.Racers(), store.WK_RCnt);
    SortMemberRows(rows_, sort_.column(), sort_.ascending());
    FillList();
    // With no rows there is no first item, and nothing is made current.
    if (QTreeWidgetItem* first = ListView1->topLevelItem(0)) ListView1->setCurrentItem(first);

    // The design's widths, widened where a header or a value would be cut off in this font.
    int listWidth = 2 * ListView1->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < kMemberColumns; ++c) {
        ListView1->resizeColumnToContents(c);
        const int design = TwipsToPixels(kMemberColumnHeads[static_cast<size_t>(c)].widthTwips, this);
        // Each column takes the larger of its design width and its content width plus 60 twips,
        // which is about 4 px at 96 dpi.
        const int width = std::max(design, ListView1->columnWidth(c) + TwipsToPixels(60, this));
        ListView1->setColumnWidth(c, width);
        listWidth += width;
    }
    // An empty list gives no usable hint for row 0, so the font height plus 4 px is the floor.
    const int rowHeight = std::max(ListView1->sizeHintForRow(0), fontMetrics().height() + 4);
    const int listHeight = header->sizeHint().height() + kRowsShown * rowHeight + 2 * ListView1->frameWidth();

    setMinimumSize(TwipsSize(kMinimumWidth, kMinimumHeight, this));
    // The 1800 twips beyond the list leave room for the heading above it and the button below it.
    resize(listWidth + TwipsToPixels(2 * kMargin, this), listHeight + TwipsToPixels(1800, this));
    LayOut();
}

void Form8::FillList() {
    // The meeting's results are six two-character slots and the scores carry a leading blank: a
    // fixed-pitch font keeps both in columns.
    QFont fixed(QStringLiteral("IPAGothic"));
    // If the named font is not installed, the monospace hint lets Qt pick another fixed-pitch
    // font.
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(ListView1->font().pointSizeF());

    // The old items are removed first, so a refill never doubles the rows.
    ListView1->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows_.size()));
    for (const MemberRow& row : rows_) {
        QStringList texts;
        for (const std::u16string& text : row.texts) texts << Q(text);
        auto* item = new QTreeWidgetItem(texts);
        item->setFont(kMemberResults, fixed);
        item->setFont(kMemberScore, fixed);
        items << item;
    }
    ListView1->addTopLevelItems(items);
    ListView1->header()->setSortIndicator(sort_.column(),
                                          sort_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void Form8::ListView1_ColumnClick(int column) {
    // Out-of-range sections are ignored, so `sort_` only ever holds one of the member columns.
    if (column < 0 || column >= kMemberColumns) return;
    // The selected racer stays selected across the new order.
    const QTreeWidgetItem* current = ListView1->currentItem();
    // With no current item this stays empty, and no row is reselected after the sort.
    const QString selected = current ? current->text(kMemberNo) : QString();

    sort_.HeaderClick(column);
    SortMemberRows(rows_, sort_.column(), sort_.ascending());
    FillList();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (!selected.isEmpty() && item->text(kMemberNo) == selected) {
            ListView1->setCurrentItem(item);
            ListView1->scrollToItem(item);
            break;
        }
    }
}

void Form8::LayOut() {
    // The design measures the outer window; before the window manager frames it, that is its size.
    const QSize frame = frameGeometry().size() - geometry().size();
    const double dpi = logicalDpiX();
    // For example, a width of 640 px at 96 dpi with no frame gives 640 × 1440 / 96 = 9600 twips.
    const double outerWidth = (width() + std::max(0, frame.width())) * 1440.0 / dpi;
    const double outerHeight = (height() + std::max(0, frame.height())) * 1440.0 / dpi;
    const MemberListLayout layout = LayOutMemberList(outerWidth, outerHeight);

    // The heading spans the width between both margins and is 400 twips tall; the width never goes
    // below zero on a narrow window.
    Label1->setGeometry(TwipsRect(kMargin, kHeadingTop, std::max(0.0, outerWidth - 2 * kMargin), 400, this));
    ListView1->setGeometry(TwipsRect(kMargin, kListTop, layout.listWidth, layout.listHeight, this));
    Command1->setGeometry(TwipsRect(layout.buttonLeft, layout.buttonTop, kButtonWidth, kButtonHeight, this));
}

void Form8::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void Form8::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is centred on the screen's available area each time it is shown.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    LayOut();  // the frame may be known now
}

void ShowMemberList(const RaceDayStore& store, PlatformServices& platform, QWidget* parent) {
    if (!RaceDayGuard(store, platform, parent)) return;
    try {
        Form8 form(store, parent);
        // `exec` blocks until `Command1` accepts or the window is closed, and the form is
        // destroyed when the block ends.
        form.exec();
    } catch (const AppError& e) {
        // Only `AppError` is caught here; any other exception passes on to the caller.
        platform.ShowMessage(parent, FailureMessage(kUnexpectedError, kMarkerForm1, e), MsgIcon::Error);
    }
}

}  // namespace ap
