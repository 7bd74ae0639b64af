// Small pieces every window shares: the engine's UTF-16 text as a QString, and the frame of the
// fixed-size dialogs (a title and a close button, no resizing, no other buttons).
#pragma once

#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <Qt>
#include <algorithm>
#include <string_view>

namespace ap {

inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Qt::WindowFlags FixedDialogFlags() {
    return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::CustomizeWindowHint;
}

// Places `window` centred over `over` (a window not yet shown has no frame: its size stands for
// it), kept on `over`'s screen. Without `over` the window stays where the window system puts it.
inline void CentreOver(QWidget* window, const QWidget* over) {
    if (!window || !over) return;
    QRect frame(QPoint(0, 0), window->isVisible() ? window->frameGeometry().size() : window->size());
    frame.moveCenter(over->frameGeometry().center());
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    window->move(frame.topLeft());
}

}  // namespace ap
