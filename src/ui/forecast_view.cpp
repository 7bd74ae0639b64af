/*
 * Lays out forecast widgets on drawings measured in twips. Each placed widget keeps its twip
 * rectangle and its anchor as dynamic properties; ScaledArea turns these into pixels using a scale
 * and an origin that it recomputes on every resize. Relayout rescales label fonts and places each
 * direct child again, and a placement that changes a label's size redraws its picture and checks
 * again whether its full text fits. ForecastView builds its three tabs and starts them cleared.
 * Show always fills in start timing, the table and the picks, and fills in the other parts only in
 * interactive mode.
 */
#include "ui/forecast_view.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "forecast/course_entry.h"
#include "forecast/forecast.h"
#include "ui/forecast_view_parts.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/twips.h"

// The pictures live in a static library; naming them here keeps them linked in. Registering the
// same resources twice is harmless.
static void InitForecastPictures() { Q_INIT_RESOURCE(resources); }

namespace ap {

// The timing is shown only for a racer with a start record; any other racer gets the no-record
// mark.
QString StartMark(const RacerJoin& racer, const QString& timing) {
    return racer.HasStartRecord() ? timing : QString::fromUtf16(kNoRecordMark);
}

// A racer with a start record gets no tip. Otherwise the tip tells apart a racer who was found but
// has no starts from one who was not found at all.
QString StartTip(const RacerJoin& racer) {
    if (racer.HasStartRecord()) return {};
    return QString::fromUtf16(racer.Found ? kNoStartsTip : kNoRecordTip);
}

namespace fview {

namespace {

// Texts grow with the drawing, but less than the pictures: a caption twice as large reads worse.
constexpr double kMaxTextScale = 1.5;

// These property names let Relayout and PlaceIn redo placement, text fitting and pictures later
// without the caller supplying them again.
const char* const kTwipRect = "aqTwipRect";
const char* const kTopRight = "aqTopRight";
const char* const kBasePoints = "aqBasePoints";
const char* const kFullText = "aqFullText";
const char* const kPicture = "aqPicture";

bool Fits(const QLabel* label, const QString& text) {
    // The slack counts the frame and the margin on both sides, plus 4 pixels; a frame of 1 and a
    // margin of 0 give 6 pixels.
    const int frame = 2 * (label->frameWidth() + label->margin()) + 4;
    return label->fontMetrics().horizontalAdvance(text) + frame <= label->width();
}

void ShowFitting(QLabel* label) {
    const QString text = label->property(kFullText).toString();
    // Text is either shown whole or left blank, never cut short.
    const QString shown = Fits(label, text) ? text : QString();
    if (label->text() != shown) label->setText(shown);
}

void RenderPicture(QLabel* label) {
    const QString resource = label->property(kPicture).toString();
    if (resource.isEmpty()) {
        label->clear();
        return;
    }
    // The picture is rendered at the label's current pixel size, which is why PlaceIn renders it
    // again after a resize.
    label->setPixmap(Picture(resource, label->size(), label));
}

void PlaceIn(QWidget* widget, QRectF twips, bool topRight) {
    widget->setProperty(kTwipRect, twips);
    widget->setProperty(kTopRight, topRight);
    // When the parent is not a ScaledArea, plain twips conversion is used with no scale, and the
    // top-right anchor is ignored.
    auto* area = dynamic_cast<const ScaledArea*>(widget->parentWidget());
    const QRect pixels = !area ? TwipsRect(twips.x(), twips.y(), twips.width(), twips.height(), widget)
                         : topRight ? area->MapTopRight(twips.x(), twips.y(), twips.width(), twips.height())
                                    : area->Map(twips.x(), twips.y(), twips.width(), twips.height());
    if (widget->geometry() == pixels) return;
    const bool resized = widget->size() != pixels.size();
    widget->setGeometry(pixels);
    // A move alone (a boat along its lane) keeps the picture and the text as they are.
    if (!resized) return;
    // Only labels hold a stored picture or full text that must follow a size change.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->property(kPicture).isValid()) RenderPicture(label);
        if (label->property(kFullText).isValid()) ShowFitting(label);
    }
}

}  // namespace

ScaledArea::ScaledArea(QWidget* body, double width, double height, Qt::Alignment alignment)
    : QWidget(body), width_(width), height_(height), alignment_(alignment) {
    setMinimumSize(TwipsSize(width, height, body));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRect ScaledArea::Map(double left, double top, double width, double height) const {
    // The design offset is scaled and then shifted by the origin; at scale 2, a left of 300 twips
    // becomes origin_.x plus the pixels of 600 twips.
    const int x = origin_.x() + TwipsToPixels(left * scale_, this);
    const int y = origin_.y() + TwipsToPixels(top * scale_, this);
    return {x, y, TwipsToPixels(width * scale_, this), TwipsToPixels(height * scale_, this)};
}

QRect ScaledArea::MapTopRight(double left, double top, double width, double height) const {
    // The distance from the design's right side is scaled and measured back from the area's actual
    // right edge, clamped at 0. With a design 6000 twips wide and a left of 5000, the widget sits
    // 1000 scaled twips from the right even when the area is wider than the drawing.
    const int fromRight = TwipsToPixels((width_ - left) * scale_, this);
    return {std::max(0, this->width() - fromRight), origin_.y() + TwipsToPixels(top * scale_, this),
            TwipsToPixels(width * scale_, this), TwipsToPixels(height * scale_, this)};
}

void ScaledArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void ScaledArea::Relayout() {
    const QSize design = TwipsSize(width_, height_, this);
    // An empty design has no ratio to scale by.
    if (design.isEmpty()) return;
    // A drawing never shrinks below its design: an area not yet laid out keeps design pixels.
    scale_ = std::max(1.0, std::min(double(width()) / design.width(), double(height()) / design.height()));
    const int spareX = std::max(0, width() - TwipsToPixels(width_ * scale_, this));
    const int spareY = std::max(0, height() - TwipsToPixels(height_ * scale_, this));
    // Spare pixels go to the right or bottom for left/top alignment, all before the drawing for
    // right/bottom, and are split in half otherwise.
    origin_ = {alignment_ & Qt::AlignLeft ? 0 : alignment_ & Qt::AlignRight ? spareX : spareX / 2,
               alignment_ & Qt::AlignTop ? 0 : alignment_ & Qt::AlignBottom ? spareY : spareY / 2};
    const double textScale = std::min(scale_, kMaxTextScale);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            // The point size is recorded the first time, so each rescale starts from the original
            // size and does not compound.
            if (!label->property(kBasePoints).isValid()) label->setProperty(kBasePoints, label->font().pointSizeF());
            const double points = label->property(kBasePoints).toDouble() * textScale;
            if (label->font().pointSizeF() != points) {
                QFont font = label->font();
                font.setPointSizeF(points);
                label->setFont(font);
            }
        }
        const QVariant twips = child->property(kTwipRect);
        // Only children placed through Place or PlaceTopRight carry a rectangle to map again.
        if (twips.isValid()) PlaceIn(child, twips.toRectF(), child->property(kTopRight).toBool());
    }
}

QWidget* MakeArea(QWidget* body, const char* name, double width, double height, Qt::Alignment alignment) {
    auto* area = new ScaledArea(body, width, height, alignment);
    area->setObjectName(QLatin1String(name));
    // An existing box layout gets the area at the top with stretch 1; otherwise a new vertical
    // layout with 60-twip margins is made.
    if (auto* layout = qobject_cast<QBoxLayout*>(body->layout())) {
        // A body that already holds controls keeps them below the area.
        layout->insertWidget(0, area, 1);
        return area;
    }
    auto* layout = new QVBoxLayout(body);
    const int margin = TwipsToPixels(60, body);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(area, 1);
    return area;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    return label;
}

void Place(QWidget* widget, double left, double top, double width, double height) {
    PlaceIn(widget, QRectF(left, top, width, height), false);
}

void PlaceTopRight(QWidget* widget, double left, double top, double width, double height) {
    PlaceIn(widget, QRectF(left, top, width, height), true);
}

void SetFittingText(QLabel* label, const QString& text) {
    label->setProperty(kFullText, text);
    ShowFitting(label);
}

void SetStyle(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style) widget->setStyleSheet(style);
}

double TextTwips(const QLabel* label) {
    auto* area = dynamic_cast<const ScaledArea*>(label->parentWidget());
    const double pixels = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 4;
    // This reverses placement: the text's pixel width plus slack becomes design twips at 1440 per
    // logical inch, divided by the scale. At 96 dpi and scale 1, 96 pixels give 1440 twips.
    return pixels * 1440.0 / label->logicalDpiX() / (area ? area->Scale() : 1.0);
}

void SetPicture(QLabel* label, const QString& resource) {
    // The validity check lets an empty resource still be stored the first time and clear the
    // label, since an unset property also reads as an empty string.
    if (label->property(kPicture).toString() == resource && label->property(kPicture).isValid()) return;
    label->setProperty(kPicture, resource);
    RenderPicture(label);
}

QPixmap Picture(const QString& resource, QSize size, const QWidget* on) {
    // The static initializer registers the resources once, on the first call.
    static const bool loaded = (InitForecastPictures(), true);
    (void)loaded;
    // Without a widget the picture is rendered at a device pixel ratio of 1.0.
    return SvgPicture(resource, size, on ? on->devicePixelRatioF() : 1.0);
}

QString BoatIconResource(int boat) {
    // An unknown boat gives an empty resource, which RenderPicture treats as clearing the label.
    return boat >= 1 && boat <= 6 ? QStringLiteral(":/fune%1.svg").arg(boat) : QString();
}

QString BlogoResource(int k) { return k >= 1 && k <= 6 ? QStringLiteral(":/boat%1.svg").arg(k) : QString(); }

QString BoatColourStyle(int number, const QString& selector) {
    const ColourPair colour = BoatColour(number);
    const QColor back(colour.Background.Red, colour.Background.Green, colour.Background.Blue);
    const QColor text(colour.Text.Red, colour.Text.Green, colour.Text.Blue);
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid #5a5a5a; }")
        .arg(selector, back.name(), text.name());
}

void SetStyleClass(QWidget* widget, const char* name, const QString& value) {
    const QVariant current = widget->property(name);
    if (current.isValid() && current.toString() == value) return;
    widget->setProperty(name, value);
    // Unpolish and polish make style sheet rules that select on this property take effect; an
    // unchanged value skips this work.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace fview

ForecastView::ForecastView(Form1& w) {
    BuildBasicTab(w);
    BuildEntryTab(w);
    BuildPicksTab(w);
    // Clear runs after building, so a new view starts with nothing shown.
    Clear();
}

void ForecastView::Show(const Forecast& f, const RaceCard& card) {
    ShowStartTiming(f);
    if (f.Mode == kForecastInteractive) {
        ShowMotorBoat(f);
        ShowEntryData(f);
        ShowFormation(f, card);
        ShowStartAndDevelopment(f);
    }
    ShowTable(f);
    ShowPicks(f);
}

void ForecastView::Clear() {
    ClearBasicTab();
    ClearEntryTab();
    ClearPicksTab();
}

}  // namespace ap
