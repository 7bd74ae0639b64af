/*
 * Builds the entry dialog from a heading, a file-choice button, a frame of 24 venue buttons in six
 * columns and the all-venue button, all sized in twips. Loading an entry file, whether chosen in a
 * file dialog or given by path, goes through ShowLoad: a successful load enables the buttons of
 * the loaded venues and has the main window show the day and check its racer file. A venue button
 * that changes the venue has the main window show it and then accepts the dialog. The all-venue
 * run reports the main window's place from before the run back to it, together with the run's
 * result.
 */
#include "ui/entry_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/venues.h"
#include "raceday/entry_load.h"
#include "raceday/navigation.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_helpers.h"
#include "ui/qt_platform.h"
#include "ui/twips.h"

namespace ap {

namespace {
// Venue n goes to row (n-1)/6 and column (n-1)%6, so the 24 venues fill four rows; venue 13, for
// example, lands at row 2, column 0.
constexpr int kVenueColumns = 6;
// These sizes are in twips and are converted with TwipsToPixels/TwipsSize; the height is shared by
// Command1, the venue buttons and Command4.
constexpr double kVenueButtonWidth = 1300;
constexpr double kVenueButtonHeight = 500;
}  // namespace

Form2::Form2(RaceDayStore& store, PlatformServices& platform, Form1* mainWindow)
    : QDialog(mainWindow, FixedDialogFlags()),
      store_(store),
      platform_(platform),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("出走登録"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(240, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(TwipsToPixels(180, this));

    Heading = new QLabel(QStringLiteral("予想基本データエントリ"), this);
    Heading->setObjectName(QStringLiteral("Heading"));
    QFont headingFont = Heading->font();
    headingFont.setPointSizeF(16);
    headingFont.setBold(true);
    Heading->setFont(headingFont);
    Heading->setStyleSheet(QStringLiteral("color: #0b2d5e;"));
    Heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(Heading);

    Command1 = new QPushButton(QStringLiteral("出走表ファイル選択"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setMinimumHeight(TwipsToPixels(kVenueButtonHeight, this));
    // Command1 is the default button, and every other button turns autoDefault off, so Return
    // presses the file choice rather than a focused venue button.
    Command1->setDefault(true);
    layout->addWidget(Command1);

    auto* venues = new QFrame(this);
    venues->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(venues);
    grid->setSpacing(TwipsToPixels(90, this));
    for (int n = 1; n <= 24; ++n) {
        auto* b = new QPushButton(QString::fromStdU16String(VenueName(n)), venues);
        b->setObjectName(QStringLiteral("Command3_%1").arg(n));
        b->setMinimumSize(TwipsSize(kVenueButtonWidth, kVenueButtonHeight, this));
        // Each venue stays disabled until a load or an already loaded day names it in
        // EnableVenues.
        b->setEnabled(false);
        b->setAutoDefault(false);
        grid->addWidget(b, (n - 1) / kVenueColumns, (n - 1) % kVenueColumns);
        // Capturing n by value gives each button its own venue number for Command3_Click.
        connect(b, &QPushButton::clicked, this, [this, n] { Command3_Click(n); });
        // The index is the venue number itself, which is why slot 0 of Command3 stays empty.
        Command3[n] = b;
    }
    layout->addWidget(venues);

    Command4 = new QPushButton(QStringLiteral("全競艇場予想"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setMinimumHeight(TwipsToPixels(kVenueButtonHeight, this));
    Command4->setEnabled(false);
    Command4->setAutoDefault(false);
    layout->addWidget(Command4);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);

    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Reopened over a day already loaded: its venues and the all-venue run are ready at once.
    if (store_.Day.Venues() > 0) EnableVenues(VenueItems(store_.Day));
}

void Form2::EnableVenues(const std::vector<VenueItem>& venues) {
    // Every button is disabled first so that venues of a previously loaded day do not stay
    // enabled. Numbers outside 1..24 are skipped, and Command4 is enabled even when the list is
    // empty.
    for (int n = 1; n <= 24; ++n) Command3[n]->setEnabled(false);
    for (const VenueItem& item : venues) {
        if (item.venue >= 1 && item.venue <= 24) Command3[item.venue]->setEnabled(true);
    }
    Command4->setEnabled(true);
}

void Form2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Choosing a file and loading a given path both end in ShowLoad, so the buttons and the main
// window are updated the same way.
void Form2::Command1_Click() { ShowLoad(ChooseAndLoadEntryFile(store_, platform_, Owner(this))); }

void Form2::LoadChosenFile(std::u16string_view path) { ShowLoad(LoadEntryFile(store_, platform_, Owner(this), path)); }

void Form2::ShowLoad(const EntryLoadResult& result) {
    // A cancelled or failed load leaves the buttons and the main window as they were.
    if (!result.loaded) return;
    EnableVenues(result.venues);
    if (mainWindow_) {
        mainWindow_->ShowLoadedRaceDay(result.venues);
        // A racer file of another period is said once, with the offer to fetch the right one.
        if (!mainWindow_->OfferRacerFileOfDay()) mainWindow_->WarnWhenNoRacerOfDay();
    }
}

void Form2::Command3_Click(int venue) {
    const VenueChange change = ChooseVenue(store_, platform_, Owner(this), venue);
    if (!change.changed) return;  // not published yet: the window stays
    if (mainWindow_) mainWindow_->ShowVenue(change);
    // The dialog ends only after the main window has shown the chosen venue.
    accept();
}

void Form2::Command4_Click() {
    // The run hides this window and shows it again when it ends; from then on it is modeless.
    const Form1::Place before = mainWindow_ ? mainWindow_->CurrentPlace() : Form1::Place{};
    const OutputRunResult run = StartAllVenueOutput(store_, platform_, this);
    if (mainWindow_) mainWindow_->OutputRunEnded(before, run);
}

}  // namespace ap
