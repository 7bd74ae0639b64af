// Small pieces every window shares: the engine's UTF-16 text as a QString, and the frame of the
// fixed-size dialogs (a title and a close button, no resizing, no other buttons).
#pragma once

#include <QString>
#include <Qt>
#include <string_view>

namespace ap {

inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Qt::WindowFlags FixedDialogFlags() {
    return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::CustomizeWindowHint;
}

}  // namespace ap
