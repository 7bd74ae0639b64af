// The one rule of every command that writes a file: the target is a name that does not exist yet
// or a regular file that is none of the run's inputs (another name of an input, a hard link, counts
// as that input). A folder, a symbolic link, a pipe, a socket or a device is never replaced, and
// no input is overwritten by the output of the run that reads it.
//
// A command asks once before its work (`Refusal`), and its writer asks again just before the
// temporary file takes the target's name (`AtomicFileWriter` given the rule raises
// `OutputRefused`), so a target that became something else during the work is still kept.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace ap {

// How a message names a file (the command line names files relative to its current folder).
using FileNamedAs = std::function<std::filesystem::path(const std::filesystem::path&)>;

// A file as a command line run in the folder `current` names it: relative to that folder when it
// lies below it, else whole.
std::filesystem::path NamedFrom(const std::filesystem::path& current, const std::filesystem::path& path);

class OutputRule {
public:
    explicit OutputRule(std::filesystem::path target, std::vector<std::filesystem::path> inputs = {},
                        FileNamedAs shown = {});

    // A file the run reads: the output may not replace it (nor another name of it).
    void AddInput(std::filesystem::path input) { inputs_.push_back(std::move(input)); }

    // Empty when the target may be written now; otherwise the message that refuses it.
    std::u16string Refusal() const;

    const std::filesystem::path& target() const { return target_; }

private:
    std::u16string Named(const std::filesystem::path& path) const;

    std::filesystem::path target_;
    std::vector<std::filesystem::path> inputs_;
    FileNamedAs shown_;
};

// The refusal of a target found just before the rename; the description is the rule's message,
// to be shown as it is.
class OutputRefused : public AppError {
public:
    explicit OutputRefused(std::u16string message) : AppError(kPathFileAccess, std::move(message)) {}
};

}  // namespace ap
