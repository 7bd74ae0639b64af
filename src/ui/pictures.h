// The pictures supplied with the windows (src/resources), rendered at the size asked for in the
// screen's own pixel density.
#pragma once

#include <QPixmap>
#include <QSize>

namespace ap {

// The number plate of boat (and course) 1..6 in its fixed colour; a null pixmap for other numbers.
QPixmap BoatPlate(int boat, QSize size);
// The product logo of the splash window.
QPixmap LogoPicture(QSize size);

}  // namespace ap
