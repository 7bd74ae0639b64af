// The command-line companion's commands of the race history and the learned model:
//
//   history DIR -o FILE.db
//   train --history FILE.db --from DATE --to DATE --valid-from DATE --valid-to DATE -o FILE [--refit]
//   evaluate --history FILE.db --from DATE --to DATE [--model FILE] [--json FILE]
//
// They work on their own files only (no settings, no private folder). Dates are yyyy-mm-dd.
#pragma once

#include <map>
#include <ostream>
#include <string>

namespace ap {

// `folder` is DIR as given; `options` the options with their values ("-o" ...), already checked
// against the command's list. Paths are relative to `current` unless absolute.
int RunHistoryCommand(const std::string& folder, const std::map<std::string, std::string>& options,
                      const std::string& current, std::ostream& out, std::ostream& err);
// Why the race history database `db` (with the files SQLite writes beside it) may not be written:
// empty when each is a new name or a regular file, never a link, a pipe or a device.
std::u16string HistoryTargetRefusal(const std::string& db, const std::string& current);
int RunTrainCommand(const std::map<std::string, std::string>& options, const std::string& current,
                    std::ostream& out, std::ostream& err);
// The figures of a model (the shipped one without --model) on the races of a span, as text on `out`
// and, with --json, as a JSON file written whole or not at all.
int RunEvaluateCommand(const std::map<std::string, std::string>& options, const std::string& current,
                       std::ostream& out, std::ostream& err);

}  // namespace ap
