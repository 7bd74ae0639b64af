#include "ui/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library; naming them here keeps them linked in.
static void InitPictureResources() { Q_INIT_RESOURCE(resources); }

namespace ap {

namespace {

QPixmap RenderSvg(const QString& path, QSize size) {
    static const bool loaded = (InitPictureResources(), true);
    (void)loaded;
    if (size.isEmpty()) return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) return {};
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace

QPixmap BoatPlate(int boat, QSize size) {
    if (boat < 1 || boat > 6) return {};
    return RenderSvg(QStringLiteral(":/boat%1.svg").arg(boat), size);
}

QPixmap LogoPicture(QSize size) { return RenderSvg(QStringLiteral(":/logo.svg"), size); }

}  // namespace ap
