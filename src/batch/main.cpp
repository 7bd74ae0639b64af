// aquaprog-batch: the command-line companion of Aquaprognosis (see batch/batch.h).
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "batch/batch.h"

namespace {

// An interrupted run leaves no private folder behind.
void OnSignal(int sig) {
    ap::RemoveBatchFolderAfterSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ap::RunBatch(args, std::cout, std::cerr);
}
