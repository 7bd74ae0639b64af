/*
 * Renders SVG resources into pixmaps at a requested logical size and device-pixel ratio, and keeps
 * each result in a process-wide cache keyed by resource, size and ratio. BoatPlate and LogoPicture
 * choose the resource path and take the ratio from the running application, or 1.0 when there is
 * none.
 */
#include "ui/pictures.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library; naming them here keeps them linked in.
static void InitPictureResources() { Q_INIT_RESOURCE(resources); }

namespace ap {

QPixmap SvgPicture(const QString& resource, QSize size, qreal ratio) {
    // The first call registers the resource library once, before any resource is read; later calls
    // find the static already set.
    static const bool loaded = (InitPictureResources(), true);
    (void)loaded;
    if (size.isEmpty()) return {};
    // Example key ":/boat3.svg@32x32x2" for a 32 by 32 picture at ratio 2; a different ratio gets
    // its own entry.
    const QString key = QStringLiteral("%1@%2x%3x%4").arg(resource).arg(size.width()).arg(size.height()).arg(ratio);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QSvgRenderer renderer(resource);
    // An empty size or an unreadable resource returns a null pixmap that is not cached, so the
    // next call tries again.
    if (!renderer.isValid()) return {};
    // The pixmap holds size times ratio device pixels (64 by 64 in the example) but reports the
    // logical size through its ratio.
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

namespace {

qreal ScreenRatio() { return qApp ? qApp->devicePixelRatio() : 1.0; }

}  // namespace

QPixmap BoatPlate(int boat, QSize size) {
    if (boat < 1 || boat > 6) return {};
    return SvgPicture(QStringLiteral(":/boat%1.svg").arg(boat), size, ScreenRatio());
}

QPixmap LogoPicture(QSize size) { return SvgPicture(QStringLiteral(":/logo.svg"), size, ScreenRatio()); }

}  // namespace ap
