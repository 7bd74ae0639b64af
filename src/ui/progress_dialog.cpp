/*
 * Provides the all-venue progress dialog, its navy bar, and the scope that holds back user input
 * while an output run goes on. OutputRunScope records itself as the active run in a file-wide
 * pointer, remembering any outer scope, and installs an application-wide event filter that drops
 * user input to every window except the progress dialog and modal ones. Each way of cancelling,
 * whether the dialog's button, its close request or a window's close request routed to
 * RequestClose, sets CancelRequested in the store for the run to read. StartAllVenueOutput ties
 * the dialog to the run through the begin, progress and end callbacks.
 */
#include "ui/progress_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/errors.h"
#include "raceday/race_day_store.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {
namespace {


const QColor kNavy(0, 0, 128);

void CentreOnScreen(QWidget* w) {
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = w->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
}

}  // namespace

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {}

void ProgressStrip::SetRight(double right) {
    right_ = right;
    // repaint draws at once instead of scheduling a paint for the event loop.
    repaint();
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The fraction is dropped; a right edge of 0 or less leaves the strip all white.
    const int right = static_cast<int>(right_);
    if (right > 0) p.fillRect(QRect(0, 0, right, height()), kNavy);
}

Form6::Form6(RaceDayStore& store, PlatformServices& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      store_(store), platform_(platform) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(Q(kProgramTitle));

    Status = new QLabel(Q(kStatusDesigned), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setAlignment(Qt::AlignCenter);

    Picture1 = new ProgressStrip(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(TwipsToPixels(300, this));

    Command1 = new QPushButton(QStringLiteral("中断"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &Form6::Command1_Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsToPixels(240, this), TwipsToPixels(180, this), TwipsToPixels(240, this),
                               TwipsToPixels(180, this));
    layout->setSpacing(TwipsToPixels(150, this));
    layout->addWidget(Status);
    layout->addWidget(Picture1);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    setFixedSize(TwipsSize(5400, 1800, this));
}

void Form6::DrawProgress(int venue, int nextRace) {
    Picture1->SetRight(ProgressBarRight(Picture1->width(), venue, nextRace));
}

void Form6::CloseByProgram() {
    // The flag lets reject skip the question only during this call; clearing it afterwards means a
    // later Escape or close still asks.
    closingByProgram_ = true;
    QDialog::reject();
    closingByProgram_ = false;
}

void Form6::reject() {
    // Returning without calling QDialog::reject keeps the dialog open after No.
    if (!closingByProgram_ && !AskCancel()) return;
    QDialog::reject();
}

// The button only asks: the dialog stays open and the run stops through CancelRequested.
void Form6::Command1_Click() { AskCancel(); }

bool Form6::AskCancel() {
    if (platform_.ShowMessage(this, kCancelQuestion, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    store_.CancelRequested = 1;
    return true;
}

// Timers, paints and window-system events still run; keyboard and mouse input is held back.
void InputBlockingPlatform::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

namespace {

// The innermost live scope; each scope saves the previous value in outer_ and puts it back when
// destroyed, so scopes must end in reverse order of creation.
OutputRunScope* activeRun = nullptr;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

OutputRunScope::OutputRunScope(RaceDayStore& store, PlatformServices& platform, QWidget* progressDialog)
    : store_(store), platform_(platform), progressDialog_(progressDialog), outer_(activeRun) {
    activeRun = this;
    // A filter on the application sees every event sent to any object before its receiver does.
    qApp->installEventFilter(this);
}

OutputRunScope::~OutputRunScope() {
    qApp->removeEventFilter(this);
    activeRun = outer_;
    // Closed from the event loop, after the caller has shown the race the run ended on.
    if (closeAfterRun_) {
        // The QPointer drops the close if the window is destroyed first; the zero-delay timer
        // defers it until control is back in the event loop.
        QPointer<QWidget> window = closeAfterRun_;
        QTimer::singleShot(0, window.data(), [window] {
            if (window) window->close();
        });
    }
}

OutputRunScope* OutputRunScope::Active() { return activeRun; }

void OutputRunScope::RequestClose(QWidget* window) {
    // The question goes over the progress dialog while it shows, so it cannot end up behind it;
    // otherwise over the window asking to close.
    QWidget* owner = progressDialog_ && progressDialog_->isVisible() ? progressDialog_.data() : window;
    if (platform_.ShowMessage(owner, kCancelQuestion, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    store_.CancelRequested = 1;
    closeAfterRun_ = window;
}

bool OutputRunScope::eventFilter(QObject* watched, QEvent* event) {
    // Events that are not user input, such as paints, timers and close requests, always pass.
    if (!IsUserInput(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Key events pass the window object before its widgets and are judged there; a shortcut of an
    // action or shortcut object belongs to a window that is waiting.
    if (!widget) return event->type() == QEvent::Shortcut;
    const QWidget* top = widget->window();
    // Input passes to the progress dialog, to modal windows such as the run's message boxes, and
    // to the active modal widget; returning true blocks it for every other window.
    if (top == progressDialog_.data() || top->isModal() || top == QApplication::activeModalWidget()) return false;
    return true;
}

OutputRunResult StartSingleVenueOutput(RaceDayStore& store, PlatformServices& platform, QWidget* mainWindow) {
    // A single-venue run has no progress dialog, so only modal windows take input.
    OutputRunScope run(store, platform);
    return RunSingleVenueOutput(store, platform, mainWindow);
}

OutputRunResult StartAllVenueOutput(RaceDayStore& store, PlatformServices& platform, QWidget* entryWindow) {
    Form6 dialog(store, platform);
    // Not modal: a modal dialog would keep the main window's close request from ever arriving.
    // The scope keeps user input away from the other windows instead.
    OutputRunScope run(store, platform, &dialog);
    AllVenueRunView view;
    // Letting events through without user input lets the dialog appear and paint before the first
    // race starts.
    view.begin = [&](ForecastFormat format) {
        if (entryWindow) entryWindow->hide();
        dialog.Status->setText(Q(StatusText(format)));
        dialog.show();
        CentreOnScreen(&dialog);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    view.progress = [&](int venue, int nextRace) { dialog.DrawProgress(venue, nextRace); };
    view.end = [&] {
        // The run is over, so the dialog closes without the cancel question.
        dialog.CloseByProgram();
        // A program that is closing does not bring the entry window back: shown again, it would be
        // modal until the run's caller returns and stand between the user and the closing.
        if (entryWindow && !run.ClosePending()) entryWindow->show();
    };
    return RunAllVenueOutput(store, platform, entryWindow, view);
}

}  // namespace ap
