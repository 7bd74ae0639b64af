/*
 * Builds a frameless, fixed-size splash widget: a bordered, gradient panel holding the maker,
 * product names, logo, platform and version, centred on its screen when shown. Any mouse press or
 * key press closes it. Every close that is accepted emits `closed`, whoever closed it, so start-up
 * can react to the splash going away. Closing it never ends the application.
 */
#include "ui/splash_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/pictures.h"
#include "ui/twips.h"

namespace ap {

namespace {

// The label's inherited font is copied and only its size, bold and italic are overridden, so the
// family follows the application font.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double points, bool bold = false,
                  bool italic = false) {
    auto* label = new QLabel(text, parent);
    // The object name is taken from the C string as Latin-1.
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    return label;
}

}  // namespace

frmSplash::frmSplash(const std::u16string& version, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    // Without this, closing the splash while it is the only visible window could quit the
    // application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // StrongFocus lets the widget take the focus requested in showEvent, so key presses reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(TwipsSize(7500, 4200, this));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(TwipsToPixels(60, this), TwipsToPixels(60, this), TwipsToPixels(60, this),
                              TwipsToPixels(60, this));
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setLineWidth(1);
    // The `#Frame1` selector limits the border and gradient to this frame. QLabel derives from
    // QFrame, so a bare QFrame rule would also box every label.
    Frame1->setStyleSheet(QStringLiteral(
        "QFrame#Frame1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dcecfa);"
        " border: 2px solid #0b3f8a; }"
        "QLabel { color: #0b2d5e; background: transparent; }"));
    outer->addWidget(Frame1);

    auto* frameLayout = new QVBoxLayout(Frame1);
    const int pad = TwipsToPixels(240, this);
    frameLayout->setContentsMargins(pad, TwipsToPixels(160, this), pad, TwipsToPixels(160, this));

    lblCompanyProduct = MakeLabel(Frame1, "lblCompanyProduct", QStringLiteral("Kelp-Works"), 10, true);
    frameLayout->addWidget(lblCompanyProduct);

    auto* body = new QHBoxLayout;
    body->setSpacing(TwipsToPixels(240, this));
    imgLogo = new QLabel(Frame1);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    const QSize logoSize = TwipsSize(2100, 1575, this);
    imgLogo->setFixedSize(logoSize);
    // The logo picture is made at the label's exact fixed size, so it needs no scaling when drawn.
    imgLogo->setPixmap(LogoPicture(logoSize));
    body->addWidget(imgLogo, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(TwipsToPixels(60, this));
    lblProductName[0] = MakeLabel(Frame1, "lblProductName_0", QStringLiteral("競艇予想ソフト"), 14, true);
    lblProductName[1] = MakeLabel(Frame1, "lblProductName_1", QStringLiteral("Aqua Prognosis"), 24, true, true);
    lblPlatform = MakeLabel(Frame1, "lblPlatform", QStringLiteral("for Linux"), 13, false, true);
    lblPlatform->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    names->addStretch(1);
    names->addWidget(lblProductName[0]);
    names->addWidget(lblProductName[1]);
    names->addWidget(lblPlatform);
    names->addStretch(1);
    body->addLayout(names, 1);
    frameLayout->addLayout(body, 1);

    Ver = MakeLabel(Frame1, "Ver", QStringLiteral("Version ") + QString::fromStdU16String(version), 10);
    Ver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    frameLayout->addWidget(Ver);
}

void frmSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The splash is centred on the available area of its screen after the base handler runs. With
    // no screen it stays where it was.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // Activating the window and taking focus lets a key press close the splash without a click
    // first.
    activateWindow();
    setFocus();
}

void frmSplash::mousePressEvent(QMouseEvent* event) {
    event->accept();
    close();
}

void frmSplash::keyPressEvent(QKeyEvent* event) {
    event->accept();
    close();
}

void frmSplash::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // QWidget's handler accepts the event. `closed` is emitted only if the event is still accepted
    // afterwards.
    if (event->isAccepted()) emit closed();
}

}  // namespace ap
