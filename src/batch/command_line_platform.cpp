#include "batch/command_line_platform.h"

#include "core/files.h"

namespace ap {

void CommandLinePlatform::Say(std::u16string_view text) {
    // Message texts break their lines with CR; a terminal wants LF.
    std::u16string lines(text);
    for (char16_t& c : lines)
        if (c == u'\r') c = u'\n';
    // A file name in a message goes out as the bytes the system gave for it.
    err_ << PathBytes(lines) << '\n';
    err_.flush();
}

MsgAnswer CommandLinePlatform::ShowMessage(void*, std::u16string_view text, MsgIcon icon, MsgButtons buttons) {
    // A question has nobody to answer it: No keeps a run going and starts no viewer.
    if (buttons == MsgButtons::YesNo) return MsgAnswer::No;
    if (icon == MsgIcon::Error) ++errorsShown;
    if (holding_ && icon == MsgIcon::Information) held_.emplace_back(text);
    else Say(text);
    return MsgAnswer::Ok;
}

void CommandLinePlatform::ReleaseInformation() {
    for (const std::u16string& text : held_) Say(text);
    held_.clear();
}

std::u16string CommandLinePlatform::ShowOpenFileDialog(void*, const std::vector<FileFilter>&, std::u16string_view) {
    return openFile;
}

std::u16string CommandLinePlatform::ShowSaveFileDialog(void*, const std::vector<FileFilter>&, std::u16string_view,
                                                       std::u16string_view) {
    return saveFile;
}

}  // namespace ap
