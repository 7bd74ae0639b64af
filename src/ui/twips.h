// Window geometry is kept in twips (1/1440 inch), the unit the window designs use; it becomes
// pixels only when a widget is placed, through this one helper, so sizes follow the screen's
// logical dpi and Japanese captions are not clipped under desktop scaling.
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <cmath>

namespace ap {

// Pixels for `twips` on the screen of `widget` (the primary screen when there is none).
inline int TwipsToPixels(double twips, const QWidget* widget) {
    double dpi = 96.0;
    if (widget) {
        dpi = widget->logicalDpiX();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi = screen->logicalDotsPerInchX();
    }
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

inline QSize TwipsSize(double width, double height, const QWidget* widget) {
    return {TwipsToPixels(width, widget), TwipsToPixels(height, widget)};
}

inline QRect TwipsRect(double left, double top, double width, double height, const QWidget* widget) {
    return {TwipsToPixels(left, widget), TwipsToPixels(top, widget), TwipsToPixels(width, widget),
            TwipsToPixels(height, widget)};
}

}  // namespace ap
