// The printing program `aquaprog-print`: `aquaprog-batch print` starts it with its own words, so
// that only printing loads the toolkit.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ap {

// Runs `print ENTRY --venue N -o OUT.pdf [--fan FILE] [--results FILE]` (`args`: the words after
// the program name) in the process's current folder, with the statuses and messages of RunBatch.
int RunPrintProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ap
