// Pieces shared by the three tabs of the forecast view: drawing areas of fixed twip size inside the
// window's panel bodies, labels placed in twips, the pictures of src/resources and the boat colours.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <Qt>
#include <string>

#include "forecast/course_entry.h"
#include "ui/qt_helpers.h"

class QLabel;
class QWidget;

namespace ap::fview {

// Rows of every panel are the six boats or courses, 360 twips apart as in the formation; row 0
// holds the headings.
inline double RowTop(int row) { return kRowPitch * row + kRowOffset; }

// The boat pictures of the formation, start and development panels.
inline constexpr double kBoatIconWidth = 600;
inline constexpr double kBoatIconHeight = 300;


// A drawing area designed at `width` x `height` twips that fills its panel body: the drawing grows
// with the panel in proportion (never below the design size, which is the area's minimum) and
// sits centred in the spare room unless `alignment` says otherwise. Controls inside it are placed
// in design twips (Place), so their relative positions stay those of the design at any size;
// pictures are rendered again at their new size, texts grow a little with the drawing, and a text
// that does not fit its control is left out (SetFittingText).
class ScaledArea : public QWidget {
public:
    ScaledArea(QWidget* body, double width, double height, Qt::Alignment alignment);

    // Pixel rectangle of a design rectangle in twips; each edge rounded on its own, so at the
    // design size it is TwipsRect of the same numbers.
    QRect Map(double left, double top, double width, double height) const;
    // Pixel rectangle of a design rectangle anchored at the area's top-right corner: `left` is
    // still measured in design twips, but the room beyond the design width goes to its left.
    QRect MapTopRight(double left, double top, double width, double height) const;
    double Scale() const { return scale_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();

    double width_, height_;
    Qt::Alignment alignment_;
    double scale_ = 1;
    QPoint origin_;
};

// A drawing area in `body` (see ScaledArea).
QWidget* MakeArea(QWidget* body, const char* name, double width, double height,
                  Qt::Alignment alignment = Qt::AlignCenter);
QLabel* MakeLabel(QWidget* parent, const QString& name, Qt::Alignment alignment = Qt::AlignCenter);
// Moves and sizes `widget` in design twips of its drawing area, rounding only here.
void Place(QWidget* widget, double left, double top, double width, double height);
// The same, anchored at the top-right corner of the area (the verdict pictures).
void PlaceTopRight(QWidget* widget, double left, double top, double width, double height);
// Shows `text` in `label` when it fits the label's width, else nothing; the text is kept and
// tried again whenever the drawing changes size.
void SetFittingText(QLabel* label, const QString& text);
// Sets a style sheet only when it differs from the one in force: a new style sheet polishes the
// control again, the dearest step of drawing a race.
void SetStyle(QWidget* widget, const QString& style);
// The width of `label`'s text, in design twips of its drawing area.
double TextTwips(const QLabel* label);
// Shows the picture of src/resources `resource` in `label` at the label's size, rendered again
// whenever the label changes size; an empty name clears the picture.
void SetPicture(QLabel* label, const QString& resource);

// A picture of src/resources rendered at `size` pixels for the screen of `on` (cached).
QPixmap Picture(const QString& resource, QSize size, const QWidget* on);
// Resource names: the boat icon of boat 1..6 (a small boat in its colour, numbered) and the picks'
// picture of boat k (`Blogo` element k, its number plate); empty for other numbers.
QString BoatIconResource(int boat);
QString BlogoResource(int k);

// Style sheet rule (for `selector`) of a label filled with the colour of boat or course `number`,
// its text in the colour that reads on it and, so that a white fill stays visible, a grey outline.
QString BoatColourStyle(int number, const QString& selector = QStringLiteral("QLabel"));
// Gives `widget` the dynamic property `name` = `value` that its drawing area's style sheet
// selects on, polishing it again only when the value changes: cheaper than a new style sheet of
// its own on every race.
void SetStyleClass(QWidget* widget, const char* name, const QString& value);

}  // namespace ap::fview
