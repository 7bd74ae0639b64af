// The application object: owns the race-day store and runs start-up. It shows the splash window,
// reads the settings and the racer file (opening the settings window on a first start), keeps the
// splash on screen for a moment (on a first start offering to build the race history first), then opens the main window maximised with the entry window as a
// modal dialog over it. The program ends when the main window closes.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "raceday/race_day_store.h"

class QApplication;

namespace ap {

class PlatformServices;
class frmSplash;
class Form1;

// Style, Japanese texts of Qt's own dialogs, and the fonts: IPAPGothic 9 pt as the default window
// font, and the substitutions of the fonts the window designs name.
void SetUpApplication(QApplication& app);

class Application : public QObject {
    Q_OBJECT
public:
    Application(PlatformServices& platform, std::u16string startFolder);
    ~Application() override;

    // Start-up up to the main window. False when the program is to end; ExitCode() then says how.
    bool Start();
    // Shows the main window maximised and, once the event loop runs, the entry window over it.
    void ShowMainWindows();
    // Start(), ShowMainWindows() and the event loop; the process's exit code.
    int Run();

    int ExitCode() const { return exitCode_; }
    RaceDayStore& Store() { return store_; }
    frmSplash* Splash() const { return splash_.get(); }
    Form1* MainWindow() const { return mainWindow_.get(); }
    // An entry archive fetched from the settings window of a first start, loaded into the entry
    // window the main window opens ("" when none).
    const std::u16string& EntryToOpen() const { return entryToOpen_; }
    // How long the splash stays after loading, in milliseconds (tests use 0).
    void SetSplashDelay(int milliseconds) { splashDelay_ = milliseconds; }

private:
    void HoldSplash();
    // After the settings of a first start: the race history the model panel needs, with the time
    // its download takes; Yes opens the window that fetches it.
    void OfferTrainingData();

    PlatformServices& platform_;
    std::u16string startFolder_;
    RaceDayStore store_;
    std::unique_ptr<frmSplash> splash_;
    std::unique_ptr<Form1> mainWindow_;
    int splashDelay_ = 1500;
    int exitCode_ = 0;
    std::u16string entryToOpen_;
};

}  // namespace ap
