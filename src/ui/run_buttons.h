// The button row of a window whose work runs off the window's thread: the start button (the
// default button), 中断 (enabled only while the work runs) and 閉じる, at the right, each at least
// the program's button width. The buttons are named StartButton, CancelButton and CloseButton.
#pragma once

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace ap {

struct RunButtons {
    QPushButton* Start = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Close = nullptr;
};
RunButtons AddRunButtons(QBoxLayout* layout, QWidget* window, const QString& startCaption);

}  // namespace ap
