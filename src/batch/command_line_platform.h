// The platform services of the command-line companion: no windows. Messages are written to the
// error stream (UTF-8, one line per line break of the message), the choosers return the names the
// command line gave, every Yes/No question is answered No (so a run is never cancelled and no
// viewer is started), and there is no pointer and no event loop to serve.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/platform.h"

namespace ap {

class CommandLinePlatform : public PlatformServices {
public:
    explicit CommandLinePlatform(std::ostream& err) : err_(err) {}

    // What the open and save choosers return ("" stands for a cancel).
    std::u16string openFile;
    std::u16string saveFile;

    // Messages written so far with the error icon: a command counts them to learn of a failure
    // that the engine reports only by its message.
    int errorsShown = 0;

    MsgAnswer ShowMessage(void* owner, std::u16string_view text, MsgIcon icon,
                          MsgButtons buttons = MsgButtons::Ok) override;
    std::u16string ShowOpenFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder) override;
    std::u16string ShowSaveFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder, std::u16string_view proposedName) override;
    void SetBusy(bool) override {}
    void ProcessEvents() override {}
    bool OpenUrl(std::u16string_view) override { return false; }

    // Writes a text of the batch program itself the way messages are written.
    void Say(std::u16string_view text);

    // While held, completion messages (information icon) wait: a command that still has to put
    // its file in place says "done" only once the file is there, and never after a failure.
    void HoldInformation(bool hold) { holding_ = hold; }
    void ReleaseInformation();

private:
    std::ostream& err_;
    bool holding_ = false;
    std::vector<std::u16string> held_;
};

}  // namespace ap
