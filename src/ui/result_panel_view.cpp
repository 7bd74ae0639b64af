/*
 * Builds and updates the race result panel. The constructor lays the two bet rows, the refund row
 * and their captions into `body`, paints the arrow, bar and hit-mark pictures once, and places the
 * hit mark and the details button over `picks`. `Show` copies a `ResultPanel` description into
 * those widgets. `Clear` forgets that description and hides the mark, the button and the frame.
 * `SetColour` switches the frame between white and cyan through a single style sheet, and an event
 * filter on `picks` keeps the button and the mark in its lower right corner after every resize.
 */
#include "ui/result_panel_view.h"

#include <QStringList>
#include <QStyle>

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>

#include "core/platform.h"
#include "ui/pictures.h"
#include "ui/qt_platform.h"
#include "ui/twips.h"

namespace ap {

namespace {

// Sizes of the panel's pictures, in twips.
constexpr double kBoatSide = 420;
// Twip sizes are turned into pixels for the widget that holds each picture.
constexpr double kArrowWidth = 700;
constexpr double kArrowHeight = 300;
constexpr double kTekityuWidth = 1300;
constexpr double kTekityuHeight = 720;

// White is the normal background and cyan is the background when the bet was hit; red draws the
// arrows, the bar and the stamp.
const QColor kWhite(255, 255, 255);
const QColor kCyan(0, 255, 255);
const QColor kRed(220, 0, 0);

// The pixmap has the screen's pixel ratio, so it stays sharp while keeping its logical size. At a
// ratio of 2, a 40×20 picture holds 80×40 device pixels. Without an application object, the ratio
// is 1.
QPixmap NewPixmap(QSize size, const QColor& fill) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(fill);
    return pixmap;
}

// The quinella arrows: pointing right (from `Result1` to `Result2`) or back, on their own colour.
QPixmap Arrow(QSize size, bool pointsRight, const QColor& background) {
    QPixmap pixmap = NewPixmap(size, background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // Worked through for 100×40 pixels: the middle line is at y = 20, the shaft runs from y = 14.4
    // to 25.6 between x = 8 and x = 60, the head spans y = 3.2 to 36.8, and the tip is at x = 92.
    const double mid = h / 2, shaft = h * 0.14, head = h * 0.42, headLength = w * 0.32;
    QPainterPath path;
    path.moveTo(w * 0.08, mid - shaft);
    path.lineTo(w * 0.92 - headLength, mid - shaft);
    path.lineTo(w * 0.92 - headLength, mid - head);
    path.lineTo(w * 0.92, mid);
    path.lineTo(w * 0.92 - headLength, mid + head);
    path.lineTo(w * 0.92 - headLength, mid + shaft);
    path.lineTo(w * 0.08, mid + shaft);
    path.closeSubpath();
    // The mirror maps x to w − x, so a left-pointing arrow fills the same span reversed. It must
    // be set before the path is filled.
    if (!pointsRight) p.setTransform(QTransform(-1, 0, 0, 1, w, 0));
    p.fillPath(path, kRed);
    return pixmap;
}

// The exacta row's short bar between winner and second.
QPixmap Bar(QSize size) {
    QPixmap pixmap = NewPixmap(size, Qt::transparent);
    QPainter p(&pixmap);
    const double w = size.width(), h = size.height();
    // A red bar in the middle, 40% of the width and 20% of the height, on a transparent ground.
    p.fillRect(QRectF(w * 0.3, h * 0.4, w * 0.4, h * 0.2), kRed);
    return pixmap;
}

// The hit mark: a red stamp reading 的中.
QPixmap HitMark(QSize size, const QFont& base) {
    QPixmap pixmap = NewPixmap(size, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset keeps the 3-pixel pen inside the pixmap. The corners round by a quarter of
    // the height, and the text is 55% of the height.
    const QRectF box(2, 2, size.width() - 4, size.height() - 4);
    p.setPen(QPen(kRed, 3));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(box, size.height() / 4.0, size.height() / 4.0);
    QFont font = base;
    font.setBold(true);
    font.setPixelSize(static_cast<int>(size.height() * 0.55));
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("的中"));
    return pixmap;
}

// The object names are what the style sheet selectors and `SetColour`'s `findChild` look up.
QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A fixed-size, hidden picture that `Show` reveals.
QLabel* Picture(QWidget* parent, const QString& name, QSize size) {
    QLabel* label = NamedLabel(parent, name);
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    return label;
}

}  // namespace

// With `picture3` as its parent object, the view is destroyed together with the frame.
ResultPanelView::ResultPanelView(QFrame* picture3, QWidget* body, QWidget* picks, QPushButton* command1,
                                 PlatformServices& platform)
    : QObject(picture3), Picture3(picture3), Command1(command1), picks_(picks), platform_(platform) {
    const QSize boat = TwipsSize(kBoatSide, kBoatSide, body);
    const QSize arrow = TwipsSize(kArrowWidth, kArrowHeight, body);

    auto* grid = new QGridLayout(body);
    const int gap = TwipsToPixels(90, body);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(gap);
    grid->setVerticalSpacing(TwipsToPixels(45, body));

    QFont captionFont = body->font();
    captionFont.setPointSizeF(10);
    captionFont.setBold(true);
    QFont valueFont = body->font();
    valueFont.setPointSizeF(11);
    valueFont.setBold(true);

    auto rowCaption = [&](const char* name, const QString& text) {
        QLabel* label = NamedLabel(body, QLatin1String(name), text);
        label->setFont(captionFont);
        label->setAlignment(Qt::AlignCenter);
        label->setMargin(TwipsToPixels(30, body));
        return label;
    };
    R_Fuku = rowCaption("R_Fuku", QStringLiteral("連勝複式"));
    R_Tan = rowCaption("R_Tan", QStringLiteral("連勝単式"));
    Res_Label0 = rowCaption("Res_Label_0", QStringLiteral("返還"));

    Result1 = Picture(body, QStringLiteral("Result1"), boat);
    Result2 = Picture(body, QStringLiteral("Result2"), boat);
    Result3 = Picture(body, QStringLiteral("Result3"), boat);
    Result4 = Picture(body, QStringLiteral("Result4"), boat);
    for (int i = 0; i < 6; ++i) Ya[i] = Picture(body, QStringLiteral("Ya_%1").arg(i), arrow);
    // `Ya[0]` has no pixmap and no width, so showing it in the exacta cell adds no space.
    Ya[0]->setFixedWidth(0);
    // `Ya[1]` to `Ya[4]` are right and left arrows on white, then right and left arrows on cyan;
    // `Show` picks which to reveal from `panel.Ya`.
    Ya[1]->setPixmap(Arrow(arrow, true, kWhite));
    Ya[2]->setPixmap(Arrow(arrow, false, kWhite));
    Ya[3]->setPixmap(Arrow(arrow, true, kCyan));
    Ya[4]->setPixmap(Arrow(arrow, false, kCyan));
    Ya[5]->setPixmap(Bar(arrow));

    auto value = [&](const char* name, Qt::Alignment align) {
        QLabel* label = NamedLabel(body, QLatin1String(name));
        label->setFont(valueFont);
        label->setAlignment(align | Qt::AlignVCenter);
        label->hide();
        return label;
    };
    Haitou1 = value("Haitou1", Qt::AlignLeft);
    Haitou2 = value("Haitou2", Qt::AlignLeft);
    R_Ninki1 = value("R_Ninki1", Qt::AlignLeft);
    R_Ninki2 = value("R_Ninki2", Qt::AlignLeft);

    // Each bet row: its caption, the boats with the arrow or bar and the popularity, and the
    // payout or status on the line below, so the panel stays narrow beside the picks.
    grid->addWidget(R_Fuku, 0, 0);
    grid->addWidget(Result1, 0, 1);
    for (int i = 1; i <= 4; ++i) grid->addWidget(Ya[i], 0, 2);  // one shows at a time
    grid->addWidget(Result2, 0, 3);
    grid->addWidget(R_Ninki1, 0, 4);
    grid->addWidget(Haitou1, 1, 1, 1, 4);

    grid->addWidget(R_Tan, 2, 0);
    grid->addWidget(Result3, 2, 1);
    grid->addWidget(Ya[5], 2, 2);
    // `Ya[0]` shares its cell with the bar `Ya[5]`.
    grid->addWidget(Ya[0], 2, 2);
    grid->addWidget(Result4, 2, 3);
    grid->addWidget(R_Ninki2, 2, 4);
    grid->addWidget(Haitou2, 3, 1, 1, 4);

    grid->addWidget(Res_Label0, 4, 0);
    // The six refund plates sit in a row widget whose minimum height is one plate, so the row
    // keeps its height even when every plate is hidden.
    auto* refunds = new QWidget(body);
    auto* refundRow = new QHBoxLayout(refunds);
    refundRow->setContentsMargins(0, 0, 0, 0);
    refundRow->setSpacing(TwipsToPixels(45, body));
    for (int i = 0; i < 6; ++i) {
        R_Henkan[i] = Picture(refunds, QStringLiteral("R_Henkan_%1").arg(i), boat);
        refundRow->addWidget(R_Henkan[i]);
    }
    refundRow->addStretch(1);
    refunds->setMinimumHeight(boat.height());
    grid->addWidget(refunds, 4, 1, 1, 4);

    // Column 4 keeps room for the popularity text. The stretching fifth column and sixth row take
    // the spare space, holding the contents in the top left.
    grid->setColumnMinimumWidth(4, TwipsToPixels(1100, body));
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(5, 1);
    // The bet rows keep a plate's height and the payout lines keep 300 twips, so hiding pictures
    // does not move the rows.
    for (const int r : {0, 2, 4}) grid->setRowMinimumHeight(r, boat.height());
    for (const int r : {1, 3}) grid->setRowMinimumHeight(r, TwipsToPixels(300, body));

    // The mark is a child of `picks` rather than of `body`, so it floats over the picks panel.
    Tekityu = Picture(picks, QStringLiteral("Tekityu"), TwipsSize(kTekityuWidth, kTekityuHeight, picks));
    Tekityu->setPixmap(HitMark(Tekityu->size(), picks->font()));
    // Clicks pass through the mark to the picks underneath.
    Tekityu->setAttribute(Qt::WA_TransparentForMouseEvents);
    picks->installEventFilter(this);
    PlaceTekityu();

    // This lets the plain body widget paint the background its style sheet gives it.
    body->setAttribute(Qt::WA_StyledBackground, true);
    // The first call builds the style sheet with the colour for no hit.
    SetColour(false);
    Picture3->hide();
    Command1->hide();
}

bool ResultPanelView::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches for resizes; it never consumes an event.
    if (watched == picks_ && event->type() == QEvent::Resize) PlaceTekityu();
    return QObject::eventFilter(watched, event);
}

// "レース結果詳細" stands in the picks panel's lower right corner and the mark above it, clear of
// the picks and the verdict the forecast draws from the top.
void ResultPanelView::PlaceTekityu() {
    const int margin = TwipsToPixels(90, picks_);
    Command1->resize(Command1->sizeHint());
    Command1->move(picks_->width() - Command1->width() - margin, picks_->height() - Command1->height() - margin);
    Command1->raise();
    // The mark sits above the button's height plus two margins. For example, with a picks height
    // of 400, a margin of 6, a button height of 24 and a mark height of 48, the mark's top is
    // max(6, 400 − 36 − 48 − 6) = 310. `std::max` keeps the mark at least one margin below the top
    // edge when the panel is short.
    const int button = Command1->sizeHint().height() + 2 * margin;
    Tekityu->move(picks_->width() - Tekityu->width() - margin,
                  std::max(margin, picks_->height() - button - Tekityu->height() - margin));
    Tekityu->raise();
}

void ResultPanelView::SetBoat(QLabel* picture, const PanelPicture& boat) {
    // The same picture again is not set again: a new pixmap lays the panel out anew.
    const QPixmap plate = BoatPlate(boat.Boat, picture->size());  // 0: the empty picture
    if (picture->pixmap().cacheKey() != plate.cacheKey())
        picture->setPixmap(plate);
    // Visibility is set whether or not the pixmap changed.
    picture->setVisible(boat.Visible);
}

void ResultPanelView::SetColour(bool hit) {
    // One style sheet holds both colours, chosen by the frame's "hit" property: a change of colour
    // polishes the few coloured controls again instead of the whole panel with a new style sheet.
    static const char* const kColoured[] = {"ResultPanel", "Haitou1", "Haitou2", "R_Ninki1", "R_Ninki2", "Res_Label_0"};
    // The first call builds rules for both values of the property. One such selector reads
    // `QFrame#ResultFrame[hit="true"] #Haitou1`. The rules apply only to a frame named
    // "ResultFrame".
    if (Picture3->styleSheet().isEmpty()) {
        QString style;
        for (const bool on : {false, true}) {
            const QString hitSelector = QStringLiteral("QFrame#ResultFrame[hit=\"%1\"]").arg(on ? QStringLiteral("true") : QStringLiteral("false"));
            QStringList selectors{hitSelector};
            for (const char* name : kColoured) selectors << hitSelector + QStringLiteral(" #") + QLatin1String(name);
            style += selectors.join(QStringLiteral(", ")) +
                     QStringLiteral(" { background: %1; color: #000000; }").arg((on ? kCyan : kWhite).name());
        }
        style += QStringLiteral(" QFrame#ResultFrame { border: 1px solid #8a96a8; }"
                                " QLabel#R_Fuku, QLabel#R_Tan { background: #23467f; color: #ffffff; }");
        // The property is set before the style sheet, so the first styling already picks the right
        // colour.
        Picture3->setProperty("hit", hit);
        Picture3->setStyleSheet(style);
        return;
    }
    // Setting the same colour again does nothing.
    if (Picture3->property("hit").toBool() == hit) return;
    Picture3->setProperty("hit", hit);
    QList<QWidget*> coloured{Picture3};
    for (const char* name : kColoured) {
        // Names that match no child are skipped.
        if (auto* w = Picture3->findChild<QWidget*>(QLatin1String(name))) coloured << w;
    }
    // Qt does not restyle a widget when its dynamic property changes. Unpolishing and polishing
    // each coloured widget makes the property selectors match again.
    for (QWidget* w : coloured) {
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}

void ResultPanelView::SetTekityuVisible(bool visible) {
    Tekityu->setVisible(visible);
    // Raising keeps the mark above the picks and the button.
    if (visible) Tekityu->raise();
}

void ResultPanelView::Show(const ResultPanel& panel, QWidget* owner) {
    current_ = panel;
    // The colour changes before the pictures and texts are updated.
    SetColour(panel.HitColours);
    SetBoat(Result1, panel.Result1);
    SetBoat(Result2, panel.Result2);
    SetBoat(Result3, panel.Result3);
    SetBoat(Result4, panel.Result4);
    for (int i = 0; i < 6; ++i) {
        Ya[i]->setVisible(panel.Ya[i]);
        SetBoat(R_Henkan[i], panel.R_Henkan[i]);
    }
    const std::pair<QLabel*, const PanelLabel*> labels[] = {
        {Haitou1, &panel.Haitou1}, {Haitou2, &panel.Haitou2}, {R_Ninki1, &panel.R_Ninki1}, {R_Ninki2, &panel.R_Ninki2}};
    for (const auto& [label, value] : labels) {
        label->setText(QString::fromStdU16String(value->Caption));
        label->setVisible(value->Visible);
    }
    // A panel without `ShowTekityu` leaves the mark as it was; only `Clear` hides it.
    if (panel.ShowTekityu) SetTekityuVisible(true);
    Command1->setVisible(panel.Command1Visible);
    Picture3->setVisible(panel.Picture3Visible);
    // The message box opens after the panel has been updated, so the new panel shows behind it
    // while the box blocks.
    if (panel.Failure) platform_.ShowMessage(Owner(owner), panel.Failure->Text, panel.Failure->Icon);
}

// The pictures, texts and colour are left as they were; only the mark, the button and the frame
// are hidden.
void ResultPanelView::Clear() {
    current_ = ResultPanel{};
    SetTekityuVisible(false);
    Command1->hide();
    Picture3->hide();
}

}  // namespace ap
