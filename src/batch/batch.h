// The command-line companion `aquaprog-batch`: the program's file work without windows, on the
// same engine and with the same entry points as the windows, so every file it writes holds the
// bytes the windows write for the same inputs.
//
//   forecast ENTRY -o OUT [--fan FILE] [--format own|common] [--venue N]
//   check FORECAST -o REPORT [--results FILE]
//   print ENTRY --venue N -o OUT.pdf [--fan FILE] [--results FILE]
//   card ENTRY --venue N --race R [--fan FILE] [--results FILE]
//   backtest DIR --from DATE --to DATE [--fan FILE | --fan-dir DIR] [-o FILE.csv | --json FILE]
//     (batch/backtest_command.h)
//
// Each run works in a private temporary folder that serves as its `AppFolder` (the settings it
// uses, the "~*.tmp" files of extractions, the files it stages before they reach their names) and
// is removed when the run ends, so a run never touches the "~*.tmp" files of any other folder and
// leaves nothing behind. Output files appear whole or not at all.
//
// The program links no toolkit library: `print` starts `aquaprog-print` from the folder of the
// running program with the same words (no shell between) and passes on its output, messages and
// exit status. Built as `aquaprog-batch` (AQ_BATCH_LITE) it does the same with
// `aquaprog-batch-all` for the commands that need the download, history or model libraries.
// While the child runs, an interrupt, termination or hang-up of the program is passed on to it and
// the program waits for it; the child ends by itself when the program dies (EndWithParent), so a
// killed `aquaprog-batch` never leaves a download or a history run going on without it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

inline constexpr int kBatchSuccess = 0;
inline constexpr int kBatchInputFault = 1;   // the message of the fault is on the error stream
inline constexpr int kBatchUsageError = 2;

// Runs one command; `args` are the words after the program name. Results go to `out` (the help
// text, the race card's JSON), messages to `err`. `currentFolder` is the folder relative paths and
// "AquaProg.ini" are taken from; empty means the process's current folder.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::u16string_view currentFolder = {});

// For a signal handler of the program: removes the private folder of the run going on, if any.
// Uses only calls that are safe in a signal handler.
void RemoveBatchFolderAfterSignal();

// Names, in a started child's environment, the process id of the program that started it.
inline constexpr char kParentPidVariable[] = "AQUAPROG_PARENT_PID";

// For the start of a program started beside `aquaprog-batch`: when kParentPidVariable names its
// parent, the process gets SIGTERM (stopping as on an interrupt) when that parent dies, and at once
// when the parent is already gone. Without the variable it does nothing.
void EndWithParent();

}  // namespace ap
