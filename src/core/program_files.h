// Where the program finds the files it comes with: its companion programs and its data files (the
// shipped model). One rule for both: a file beside the running program is taken first (the build
// folder holds every program and a copy of each data file); a program installed (in PREFIX/bin or,
// a companion, in PREFIX/libexec/aquaprognosis) takes the others from the installed folders of the
// same prefix (PREFIX/libexec/aquaprognosis, PREFIX/share/aquaprognosis), so it needs neither the
// build nor the source folder, wherever it was installed.
#pragma once

#include <filesystem>
#include <string_view>

namespace ap {

struct ProgramFolders {
    std::filesystem::path Program;     // the folder of the running program
    std::filesystem::path Companions;  // the installed companion programs (empty: not installed)
    std::filesystem::path Data;        // the installed data files (empty: not installed)
};

// The folders of a program in `programFolder`: the installed ones when `programFolder` is the
// programs' or the companions' folder of an installation.
ProgramFolders InstalledFoldersOf(const std::filesystem::path& programFolder);

// The folders of the running program (its folder read from /proc/self/exe; empty when unknown).
const ProgramFolders& RunningProgramFolders();

// The companion program `name`: beside the program when it is there, else in the companions'
// folder (that path even when missing, so that a message names where it was looked for).
std::filesystem::path CompanionProgram(const ProgramFolders& folders, std::string_view name);

// The data file `name` the program ships: beside the program when it is there, else in the
// installed data folder (likewise).
std::filesystem::path ShippedDataFile(const ProgramFolders& folders, std::string_view name);

}  // namespace ap
