#include "core/program_files.h"

#include <system_error>
#include <vector>

// The installation's folders below its prefix (set by the build from the installation's directories).
#ifndef AQ_INSTALL_BINDIR
#define AQ_INSTALL_BINDIR "bin"
#endif
#ifndef AQ_INSTALL_COMPANIONDIR
#define AQ_INSTALL_COMPANIONDIR "libexec/aquaprognosis"
#endif
#ifndef AQ_INSTALL_DATADIR
#define AQ_INSTALL_DATADIR "share/aquaprognosis"
#endif

namespace ap {

namespace fs = std::filesystem;

namespace {

// The prefix of an installation whose folder `below` (relative to the prefix) is `folder`; empty
// when `folder` does not end with it.
fs::path PrefixOf(const fs::path& folder, const fs::path& below) {
    fs::path prefix = folder.lexically_normal();
    if (!prefix.has_filename()) prefix = prefix.parent_path();
    const std::vector<fs::path> parts(below.begin(), below.end());
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (part->empty()) continue;
        if (prefix == prefix.root_path() || prefix.filename() != *part) return {};
        prefix = prefix.parent_path();
    }
    return prefix;
}

// `name` beside the program when it is there, else in the installed `folder`.
fs::path BesideOrInstalled(const ProgramFolders& folders, const fs::path& folder, std::string_view name) {
    const fs::path beside = folders.Program / name;
    std::error_code ec;
    if (folder.empty() || fs::is_regular_file(beside, ec)) return beside;
    return folder / name;
}

}  // namespace

ProgramFolders InstalledFoldersOf(const fs::path& programFolder) {
    ProgramFolders f;
    f.Program = programFolder;
    fs::path prefix = PrefixOf(programFolder, AQ_INSTALL_BINDIR);
    if (prefix.empty()) prefix = PrefixOf(programFolder, AQ_INSTALL_COMPANIONDIR);
    if (prefix.empty()) return f;
    f.Companions = prefix / AQ_INSTALL_COMPANIONDIR;
    f.Data = prefix / AQ_INSTALL_DATADIR;
    return f;
}

const ProgramFolders& RunningProgramFolders() {
    static const ProgramFolders folders = [] {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        return InstalledFoldersOf(ec ? fs::path() : self.parent_path());
    }();
    return folders;
}

fs::path CompanionProgram(const ProgramFolders& folders, std::string_view name) {
    return BesideOrInstalled(folders, folders.Companions, name);
}

fs::path ShippedDataFile(const ProgramFolders& folders, std::string_view name) {
    return BesideOrInstalled(folders, folders.Data, name);
}

}  // namespace ap
