// The pictures supplied with the windows (src/resources), rendered at the size asked for in the
// screen's own pixel density.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace ap {

// The picture of src/resources `resource` rendered at `size` pixels for a screen of `ratio`
// device pixels per pixel. Each picture is rendered once per size and kept: the windows redraw
// the same few pictures on every race.
QPixmap SvgPicture(const QString& resource, QSize size, qreal ratio);
// The number plate of boat (and course) 1..6 in its fixed colour; a null pixmap for other numbers.
QPixmap BoatPlate(int boat, QSize size);
// The product logo of the splash window.
QPixmap LogoPicture(QSize size);

}  // namespace ap
