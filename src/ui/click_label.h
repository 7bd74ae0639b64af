// A label that reports clicks and double clicks (the race card's registration numbers and 早見).
#pragma once

#include <QLabel>
#include <QMouseEvent>

namespace ap {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
        QLabel::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) emit doubleClicked();
        QLabel::mouseDoubleClickEvent(event);
    }
};

}  // namespace ap
