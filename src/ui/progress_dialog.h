// The progress dialog `Form6` of the all-venue output run, and the window entry points of both
// output runs.
//
// `Form6` shows the run's format in `Status` and a navy bar in `Picture1`; "中断" and any close
// request it did not start itself ask "処理を中断してもよろしいですか？" and, on Yes, set
// `CancelRequested`, which the run reads between races. While a run goes on only this dialog and
// the message boxes of the run take input (`OutputRunScope`); a close request of the main window
// asks the same question and, on Yes, closes the main window once the run has ended.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "core/platform.h"
#include "output/output_run.h"
#include "raceday/output_commands.h"

class QLabel;
class QPushButton;

namespace ap {

struct RaceDayStore;

// The progress bar: white, filled navy from the left edge to `Right()` pixels.
class ProgressStrip : public QWidget {
    Q_OBJECT
public:
    explicit ProgressStrip(QWidget* parent = nullptr);
    void SetRight(double right);
    double Right() const { return right_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double right_ = 0;
};

class Form6 : public QDialog {
    Q_OBJECT
public:
    Form6(RaceDayStore& store, PlatformServices& platform, QWidget* parent = nullptr);

    QLabel* Status = nullptr;
    ProgressStrip* Picture1 = nullptr;
    QPushButton* Command1 = nullptr;  // 中断

    // The bar after a race of `venue`, `nextRace` being the race that follows it.
    void DrawProgress(int venue, int nextRace);
    // Closes the dialog without the cancel question (the run is over).
    void CloseByProgram();

public slots:
    // Escape and close requests end here: they close only after a Yes.
    void reject() override;

private slots:
    void Command1_Click();

private:
    // The cancel question; true (and `CancelRequested` = 1) on Yes.
    bool AskCancel();

    RaceDayStore& store_;
    PlatformServices& platform_;
    bool closingByProgram_ = false;
};

// An output run going on. While it lasts, user input reaches only the progress dialog (when the run
// has one) and the message boxes shown meanwhile; window-system requests such as closing a window
// still arrive, so the main window can ask the cancel question.
class OutputRunScope : public QObject {
public:
    OutputRunScope(RaceDayStore& store, PlatformServices& platform, QWidget* progressDialog = nullptr);
    ~OutputRunScope() override;
    OutputRunScope(const OutputRunScope&) = delete;
    OutputRunScope& operator=(const OutputRunScope&) = delete;

    // The run going on, or null.
    static OutputRunScope* Active();

    // A close request of `window` during the run: "処理を中断してもよろしいですか？". On Yes the run
    // stops after the current race, as with 中断, and `window` is closed once the run has ended and
    // its completion message has been answered; on No nothing changes.
    void RequestClose(QWidget* window);
    // A close was asked for and answered Yes: the window closes once the run has ended.
    bool ClosePending() const { return !closeAfterRun_.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RaceDayStore& store_;
    PlatformServices& platform_;
    QPointer<QWidget> progressDialog_;
    QPointer<QWidget> closeAfterRun_;
    OutputRunScope* outer_ = nullptr;
};

// Platform services that let no user input through while events run, for commands during which
// the other windows take no input (printing).
class InputBlockingPlatform : public PlatformServices {
public:
    explicit InputBlockingPlatform(PlatformServices& inner) : inner_(inner) {}
    MsgAnswer ShowMessage(void* owner, std::u16string_view text, MsgIcon icon, MsgButtons buttons) override {
        return inner_.ShowMessage(owner, text, icon, buttons);
    }
    std::u16string ShowOpenFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder) override {
        return inner_.ShowOpenFileDialog(owner, filters, initialFolder);
    }
    std::u16string ShowSaveFileDialog(void* owner, const std::vector<FileFilter>& filters,
                                      std::u16string_view initialFolder, std::u16string_view proposedName) override {
        return inner_.ShowSaveFileDialog(owner, filters, initialFolder, proposedName);
    }
    void SetBusy(bool busy) override { inner_.SetBusy(busy); }
    void ProcessEvents() override;
    bool OpenUrl(std::u16string_view url) override { return inner_.OpenUrl(url); }

private:
    PlatformServices& inner_;
};

// The main window's "全レースファイル出力" and its File-menu twin. The caller shows the store's
// current race afterwards (the run leaves it on the last race written).
OutputRunResult StartSingleVenueOutput(RaceDayStore& store, PlatformServices& platform, QWidget* mainWindow);
// The entry window's "全競艇場予想": hides `entryWindow`, shows `Form6` for the run, shows
// `entryWindow` again (modeless) when it ends. The caller then shows the store's current race.
OutputRunResult StartAllVenueOutput(RaceDayStore& store, PlatformServices& platform, QWidget* entryWindow);

}  // namespace ap
