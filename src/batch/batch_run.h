// The parts of one run of the command-line companion that its programs share: the parsed command
// line, the private folder and the run itself. `aquaprog-batch` runs every command but printing;
// `aquaprog-print` (started by `aquaprog-batch print`) runs the printing, which needs the toolkit.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/output_target.h"
#include "raceday/race_day_store.h"
#include "batch/command_line.h"
#include "batch/command_line_platform.h"

namespace ap::batch {

namespace fs = std::filesystem;

inline constexpr char kProgramName[] = "aquaprog-batch";
inline constexpr char kUsageHint[] = "使い方は aquaprog-batch --help で表示されます。";

// A command line of the commands this program reads itself; `input` is ENTRY, FORECAST or DIR.
using Arguments = CommandLine;

// The words after the program name; raises UsageError.
Arguments Parse(const std::vector<std::string>& args);
// The number option `name` within low..high; raises UsageError.
int Number(const Arguments& a, const std::string& name, int low, int high);
// A file named in a message, in the words of the command line.
std::u16string Quoted(const fs::path& path);

// A fresh folder under the system's temporary folder, only for this run; removed with the object.
class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const fs::path& path() const { return path_; }
    // A subfolder of it, created on first use.
    fs::path Sub(const char* name) const {
        fs::create_directories(path_ / name);
        return path_ / name;
    }

private:
    fs::path path_;
};

// One command of a parsed command line, in its own private folder.
class BatchRun {
public:
    BatchRun(const Arguments& args, std::ostream& out, std::ostream& err, std::u16string_view currentFolder)
        : args_(args), out_(out), platform_(err),
          current_(currentFolder.empty() ? fs::current_path() : ToFsPath(currentFolder)) {
        // The private folder stands where the program's folder stands in the windows: settings,
        // archive copies and extractions live there and nowhere else.
        store_.AppFolder = FromFsPath(folder_.path());
    }

    int Forecast();
    int Check();
    int Print();  // in aquaprog-print only
    int Card();
    int Odds();  // in aquaprog-batch-all only (batch/odds_command.cpp)

    CommandLinePlatform& platform() { return platform_; }

private:
    std::u16string Absolute(const std::string& arg) const {
        const fs::path p(arg);
        return FromFsPath(p.is_absolute() ? p : current_ / p);
    }
    std::u16string Text(const fs::path& p) const { return FromFsPath(p); }

    fs::path Named(const std::string& arg) const {
        const fs::path p(arg);
        return p.is_absolute() ? p : current_ / p;
    }
    // How a message names a file: as the command line named it (relative to the current folder).
    fs::path Shown(const fs::path& path) const { return NamedFrom(current_, path); }
    // Files the run reads: an output may replace none of them.
    void AddInput(const fs::path& path) { inputs_.push_back(path); }
    // The output rule over `target` and the run's inputs; false: refused, its message shown.
    bool TargetAllowed(const fs::path& target);
    OutputRule RuleFor(const fs::path& target) const;
    bool LoadRacerFileAt(const fs::path& path, bool named);
    void WarnWithoutRacersOfTheDay();
    bool LoadRacers();
    bool LoadEntry();
    bool SelectVenue(int venue);
    bool StageResults(const std::string& resultsArg, std::u16string_view baseName, const fs::path& folder);
    bool UseResultsFor(std::u16string_view baseName);
    bool Deliver(const fs::path& staged, const fs::path& target, std::u16string_view failure,
                 bool withDescription);

    const Arguments& args_;
    std::ostream& out_;
    CommandLinePlatform platform_;
    fs::path current_;
    PrivateFolder folder_;
    RaceDayStore store_;
    std::vector<fs::path> inputs_;
    std::optional<fs::path> racerFile_;  // the racer file the run loaded, for the warning
};

// Runs `command` of `a` in a fresh private folder; a failure no command caught becomes its message.
int RunInPrivateFolder(const Arguments& a, std::ostream& out, std::ostream& err, std::u16string_view currentFolder,
                       int (BatchRun::*command)());

}  // namespace ap::batch
