// Pieces shared by the three tabs of the forecast view: drawing areas of fixed twip size inside the
// window's panel bodies, labels placed in twips, the pictures of src/resources and the boat colours.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <Qt>
#include <string>

#include "forecast/course_entry.h"

class QLabel;
class QWidget;

namespace ap::fview {

// Rows of every panel are the six boats or courses, 360 twips apart as in the formation; row 0
// holds the headings.
inline double RowTop(int row) { return kRowPitch * row + kRowOffset; }

// The boat pictures of the formation, start and development panels.
inline constexpr double kBoatIconWidth = 600;
inline constexpr double kBoatIconHeight = 300;

inline QString Text(const std::u16string& text) { return QString::fromStdU16String(text); }

// A drawing area of `width` x `height` twips in `body`, centred in it unless `alignment` says
// otherwise; controls inside it are placed in twips from its top-left corner.
QWidget* MakeArea(QWidget* body, const char* name, double width, double height,
                  Qt::Alignment alignment = Qt::AlignCenter);
QLabel* MakeLabel(QWidget* parent, const QString& name, Qt::Alignment alignment = Qt::AlignCenter);
// Moves and sizes `widget` in twips of its parent, rounding only here.
void Place(QWidget* widget, double left, double top, double width, double height);

// A picture of src/resources rendered at `size` pixels for the screen of `on` (cached).
QPixmap Picture(const QString& resource, QSize size, const QWidget* on);
// The boat icon of boat 1..6 (a small boat in its colour, numbered); null for other numbers.
QPixmap BoatIcon(int boat, QSize size, const QWidget* on);
// The picks' picture of boat k (`Blogo` element k): its number plate; element 0 is empty.
QPixmap Blogo(int k, QSize size, const QWidget* on);

// Style sheet of a label filled with the colour of boat or course `number`, its text in the
// colour that reads on it and, so that a white fill stays visible, a grey outline.
QString BoatColourStyle(int number);

}  // namespace ap::fview
