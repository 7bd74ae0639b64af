// An aquaprog-batch command line run in the test's own process (as the program's main runs it), in
// the folder `current`, with what it wrote to its two outputs.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "test_support.h"

namespace aptest {

struct CommandRun {
    int status = -1;
    std::string out, err;
};

inline CommandRun RunBatchIn(const std::vector<std::string>& args, const TempDir& current) {
    std::ostringstream out, err;
    CommandRun r;
    r.status = ap::RunBatch(args, out, err, current.text());
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace aptest
