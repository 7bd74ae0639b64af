// aquaprog-batch: the command-line companion of Aquaprognosis (see batch/batch.h). Built a second
// time with AQ_PRINT_PROGRAM as aquaprog-print, the printing that `aquaprog-batch print` starts.
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/files.h"
#include "batch/batch.h"
#ifdef AQ_PRINT_PROGRAM
#include "batch/print_command.h"
#endif

namespace {

// An interrupted run leaves no private folder and no temporary file of a writer behind.
void OnSignal(int sig) {
    ap::RemoveTemporaryFilesAfterSignal();
    ap::RemoveBatchFolderAfterSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Every signal whose default ends the process is caught, so every way out removes the private
// folder. A closed output pipe and a file grown past its limit are errors of the write that meets
// them (EPIPE, EFBIG), reported like any other, not deaths.
void HandleSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    for (int sig = 1; sig < NSIG; ++sig) {
        switch (sig) {
            case SIGKILL: case SIGSTOP: case SIGPIPE: case SIGXFSZ:  // not caught, or ignored above
            case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGWINCH: case SIGURG:
                continue;  // these never end the process
            default: break;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);  // fails, harmlessly, for the signals the C library keeps
    }
}

}  // namespace

int main(int argc, char** argv) {
    HandleSignals();
    ap::EndWithParent();
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef AQ_PRINT_PROGRAM
    return ap::RunPrintProgram(args, std::cout, std::cerr);
#else
    return ap::RunBatch(args, std::cout, std::cerr);
#endif
}
