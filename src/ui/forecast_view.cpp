#include "ui/forecast_view.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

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

namespace fview {

QWidget* MakeArea(QWidget* body, const char* name, double width, double height, Qt::Alignment alignment) {
    auto* area = new QWidget(body);
    area->setObjectName(QLatin1String(name));
    area->setFixedSize(TwipsSize(width, height, body));
    if (auto* layout = qobject_cast<QBoxLayout*>(body->layout())) {
        // A body that already holds controls keeps them below the area.
        layout->insertWidget(0, area, 0, alignment);
        return area;
    }
    auto* layout = new QVBoxLayout(body);
    const int margin = TwipsToPixels(60, body);
    layout->setContentsMargins(margin, margin, margin, margin);
    if (!(alignment & Qt::AlignTop)) layout->addStretch(1);
    layout->addWidget(area, 0, alignment & Qt::AlignHorizontal_Mask);
    layout->addStretch(1);
    return area;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(alignment);
    return label;
}

void Place(QWidget* widget, double left, double top, double width, double height) {
    widget->setGeometry(TwipsRect(left, top, width, height, widget));
}

QPixmap Picture(const QString& resource, QSize size, const QWidget* on) {
    static const bool loaded = (InitForecastPictures(), true);
    (void)loaded;
    if (size.isEmpty()) return {};
    const qreal ratio = on ? on->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1@%2x%3x%4").arg(resource).arg(size.width()).arg(size.height()).arg(ratio);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QPixmap BoatIcon(int boat, QSize size, const QWidget* on) {
    if (boat < 1 || boat > 6) return {};
    return Picture(QStringLiteral(":/fune%1.svg").arg(boat), size, on);
}

QPixmap Blogo(int k, QSize size, const QWidget* /*on*/) {
    if (k < 1 || k > 6) return {};
    return BoatPlate(k, size);
}

QString BoatColourStyle(int number) {
    const ColourPair colour = BoatColour(number);
    const QColor back(colour.Background.Red, colour.Background.Green, colour.Background.Blue);
    const QColor text(colour.Text.Red, colour.Text.Green, colour.Text.Blue);
    return QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid #5a5a5a; }")
        .arg(back.name(), text.name());
}

}  // namespace fview

ForecastView::ForecastView(Form1& w) {
    BuildBasicTab(w);
    BuildEntryTab(w);
    BuildPicksTab(w);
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
