// The seam between the engine and the desktop: message boxes, file choosers, the busy pointer,
// letting pending window events run, and opening an address. The windows provide the Qt version;
// tests use `ScriptedPlatform`, which answers from a script and records what was shown.
//
// `owner` is an opaque window handle (a QWidget* in the program, anything in tests).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

enum class MsgIcon { None, Warning, Information, Question, Error };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

// One pair of a chooser's filter list: the description shown and the pattern ("*.txt").
struct FileFilter {
    std::u16string description;
    std::u16string pattern;
};

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // A modal message box captioned with the program title.
    virtual MsgAnswer ShowMessage(void* owner, std::u16string_view text, MsgIcon icon,
                                  MsgButtons buttons = MsgButtons::Ok) = 0;
    // The same with an OK button and a technical part the user opens only when he wants it.
    virtual void ShowMessageWithDetails(void* owner, std::u16string_view text, std::u16string_view /*details*/,
                                        MsgIcon icon) {
        ShowMessage(owner, text, icon);
    }
    // Full path of the chosen file, or "" when the user cancels. The first filter is selected.
    virtual std::u16string ShowOpenFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                              std::u16string_view initialFolder) = 0;
    // Full path to write, or "" on cancel; asks before overwriting an existing file.
    virtual std::u16string ShowSaveFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                              std::u16string_view initialFolder,
                                              std::u16string_view proposedName) = 0;
    // Full path of the chosen folder, or "" when the user cancels.
    virtual std::u16string ShowFolderDialog(void* /*owner*/, std::u16string_view /*initialFolder*/) { return {}; }
    // The hourglass pointer on (true) or off.
    virtual void SetBusy(bool busy) = 0;
    // Let pending window events run (long loops call this between steps).
    virtual void ProcessEvents() = 0;
    // Open an http(s) address in the desktop's browser; false when it could not.
    virtual bool OpenUrl(std::u16string_view url) = 0;
};

// The hourglass pointer from construction to destruction (or to `Restore`, for handlers that
// give the pointer back before their closing message), on every path out.
class BusyPointer {
public:
    explicit BusyPointer(PlatformServices& platform) : platform_(platform) { platform_.SetBusy(true); }
    ~BusyPointer() { Restore(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
    void Restore() {
        if (on_) platform_.SetBusy(false);
        on_ = false;
    }

private:
    PlatformServices& platform_;
    bool on_ = true;
};

// Answers from queues and records every message and chooser call, for tests.
class ScriptedPlatform : public PlatformServices {
public:
    struct Shown {
        std::u16string text;
        MsgIcon icon;
        MsgButtons buttons;
        std::u16string details{};
    };
    struct ChooserCall {
        bool save;
        std::vector<FileFilter> filters;
        std::u16string initialFolder;
        std::u16string proposedName;
    };

    std::vector<Shown> messages;
    std::vector<ChooserCall> choosers;
    std::vector<std::u16string> openedUrls;
    std::deque<MsgAnswer> answers;        // for Yes/No questions; Yes when empty
    std::deque<std::u16string> files;     // chooser results; "" (cancel) when empty
    int busyDepth = 0;
    int eventTurns = 0;

    MsgAnswer ShowMessage(void*, std::u16string_view text, MsgIcon icon, MsgButtons buttons) override {
        messages.push_back({std::u16string(text), icon, buttons});
        if (buttons == MsgButtons::Ok) return MsgAnswer::Ok;
        if (answers.empty()) return MsgAnswer::Yes;
        MsgAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessageWithDetails(void*, std::u16string_view text, std::u16string_view details, MsgIcon icon) override {
        messages.push_back({std::u16string(text), icon, MsgButtons::Ok, std::u16string(details)});
    }
    std::u16string ShowOpenFileDialog(void*, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder) override {
        choosers.push_back({false, filters, std::u16string(initialFolder), {}});
        return NextFile();
    }
    std::u16string ShowSaveFileDialog(void*, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder, std::u16string_view proposedName) override {
        choosers.push_back({true, filters, std::u16string(initialFolder), std::u16string(proposedName)});
        return NextFile();
    }
    std::u16string ShowFolderDialog(void*, std::u16string_view initialFolder) override {
        choosers.push_back({false, {}, std::u16string(initialFolder), {}});
        return NextFile();
    }
    void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void ProcessEvents() override { ++eventTurns; }
    bool OpenUrl(std::u16string_view url) override {
        openedUrls.emplace_back(url);
        return true;
    }

private:
    std::u16string NextFile() {
        if (files.empty()) return {};
        std::u16string f = files.front();
        files.pop_front();
        return f;
    }
};

}  // namespace ap
