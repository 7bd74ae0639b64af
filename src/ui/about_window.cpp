/*
 * Builds the version dialog as a fixed-size modal window. The icon sits on the left; the title,
 * the version, a sunken rule and the wrapped description are stacked on the right, with an OK
 * button below. All sizes are given in twips and converted to pixels for this widget, so the
 * layout scales with the screen. showEvent centres the dialog over its owner window, or over the
 * screen when there is none. ShowAbout runs the dialog with the store's version and blocks until
 * it is closed.
 */
#include "ui/about_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "raceday/race_day_store.h"
#include "ui/pictures.h"
#include "ui/qt_helpers.h"
#include "ui/twips.h"

namespace ap {

frmAbout::frmAbout(const std::u16string& version, QWidget* parent)
    : QDialog(parent, FixedDialogFlags() | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QString::fromUtf16(kAboutCaption));
    setModal(true);

    auto* page = new QVBoxLayout(this);
    // The 240-twip margins and spacing are converted with this widget, so they follow the dialog's
    // screen density.
    const int margin = TwipsToPixels(240, this);
    page->setContentsMargins(margin, margin, margin, margin);
    page->setSpacing(TwipsToPixels(160, this));

    auto* top = new QHBoxLayout;
    top->setSpacing(TwipsToPixels(240, this));
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    // The icon is square, and the pixmap is drawn at exactly the label's fixed size, so it is
    // never scaled by the label.
    const QSize iconSize = TwipsSize(960, 960, this);
    picIcon->setFixedSize(iconSize);
    picIcon->setPixmap(LogoPicture(iconSize));
    top->addWidget(picIcon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(TwipsToPixels(80, this));
    lblTitle = new QLabel(QString::fromUtf16(kAboutTitle), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    texts->addWidget(lblTitle);

    Ver = new QLabel(QStringLiteral("Version ") + QString::fromStdU16String(version), this);
    Ver->setObjectName(QStringLiteral("Ver"));
    Ver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    texts->addWidget(Ver);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    texts->addWidget(line);

    lblDescription = new QLabel(QString::fromUtf16(kAboutDescription), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // Without a minimum width, the word-wrapped description could shrink to a narrow, tall column.
    lblDescription->setMinimumWidth(TwipsToPixels(4200, this));
    texts->addWidget(lblDescription);
    top->addLayout(texts, 1);
    page->addLayout(top);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdOK->setMinimumWidth(TwipsToPixels(1200, this));
    buttons->addWidget(cmdOK);
    page->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized.
    page->setSizeConstraint(QLayout::SetFixedSize);

    // accept() ends exec() in ShowAbout.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::showEvent(QShowEvent* event) {
    // The base class runs first so the dialog has its size before it is moved.
    QDialog::showEvent(event);
    // Centred over the window that opened it, as a dialog box is.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() - rect().center());
    else if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void ShowAbout(const RaceDayStore& store, QWidget* parent) {
    // The dialog lives on the stack and exec() blocks until it closes, so nothing outlives this
    // call.
    frmAbout about(store.AppVersion, parent);
    about.exec();
}

}  // namespace ap
