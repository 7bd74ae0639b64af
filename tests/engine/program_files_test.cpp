// Where a program finds its companions and its shipped data: beside itself (the build folder), or
// in the installed folders of the prefix it is installed under, whichever folder of the
// installation it runs from; a program in any other folder looks only beside itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/program_files.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;

TEST(ProgramFiles, InstalledFoldersFollowThePrefixOfEitherProgramFolder) {
    const struct {
        const char* program;
        const char* companions;  // empty: not an installation
        const char* data;
    } cases[] = {
        {"/usr/bin", "/usr/libexec/aquaprognosis", "/usr/share/aquaprognosis"},
        {"/usr/bin/", "/usr/libexec/aquaprognosis", "/usr/share/aquaprognosis"},
        {"/opt/aq/bin", "/opt/aq/libexec/aquaprognosis", "/opt/aq/share/aquaprognosis"},
        {"/usr/libexec/aquaprognosis", "/usr/libexec/aquaprognosis", "/usr/share/aquaprognosis"},
        {"/home/me/.local/libexec/aquaprognosis", "/home/me/.local/libexec/aquaprognosis", "/home/me/.local/share/aquaprognosis"},
        {"/bin", "/libexec/aquaprognosis", "/share/aquaprognosis"},
        {"/work/aquaprognosis/build", "", ""},
        {"/usr/libexec", "", ""},
        {"/usr/lib/aquaprognosis", "", ""},
        {"/srv/binaries", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const ProgramFolders f = InstalledFoldersOf(c.program);
        EXPECT_EQ(f.Program, fs::path(c.program)) << c.program;
        EXPECT_EQ(f.Companions, fs::path(c.companions)) << c.program;
        EXPECT_EQ(f.Data, fs::path(c.data)) << c.program;
    }
}

// A tree of an installation and of a build folder, with the files each case puts there.
TEST(ProgramFiles, AFileBesideTheProgramComesFirstThenTheInstalledOne) {
    const struct {
        const char* name;
        const char* program;                 // below the scratch folder
        std::vector<const char*> files;      // made below the scratch folder
        const char* companion;               // expected path of aquaprog-print
        const char* data;                    // expected path of win_model.ubj
    } cases[] = {
        {"installed", "usr/bin", {"usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
         "usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
        {"a companion of an installation", "usr/libexec/aquaprognosis",
         {"usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
         "usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
        {"beside wins", "usr/bin",
         {"usr/bin/aquaprog-print", "usr/bin/win_model.ubj", "usr/libexec/aquaprognosis/aquaprog-print",
          "usr/share/aquaprognosis/win_model.ubj"},
         "usr/bin/aquaprog-print", "usr/bin/win_model.ubj"},
        {"missing from an installation: named where it belongs", "usr/bin", {},
         "usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
        {"a folder named like the file is no file", "usr/bin", {"usr/bin/win_model.ubj/x", "usr/bin/aquaprog-print/x"},
         "usr/libexec/aquaprognosis/aquaprog-print", "usr/share/aquaprognosis/win_model.ubj"},
        {"build folder", "build", {"build/aquaprog-print", "build/win_model.ubj"}, "build/aquaprog-print",
         "build/win_model.ubj"},
        {"build folder never looks elsewhere", "build",
         {"libexec/aquaprognosis/aquaprog-print", "share/aquaprognosis/win_model.ubj"}, "build/aquaprog-print",
         "build/win_model.ubj"},
    };
    for (const auto& c : cases) {
        aptest::TempDir root;
        for (const char* file : c.files) {
            fs::create_directories((root / file).parent_path());
            aptest::WriteBytes(root / file, "x");
        }
        const ProgramFolders f = InstalledFoldersOf(root / c.program);
        EXPECT_EQ(CompanionProgram(f, "aquaprog-print"), root / c.companion) << c.name;
        EXPECT_EQ(ShippedDataFile(f, "win_model.ubj"), root / c.data) << c.name;
    }
}

// The programs of the build folder (this test's own among them) find the build folder's copy of the
// shipped model.
TEST(ProgramFiles, TheRunningProgramFindsTheBuildFoldersModel) {
    const ProgramFolders& f = RunningProgramFolders();
    EXPECT_EQ(f.Program, fs::canonical("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::is_regular_file(ShippedDataFile(f, "win_model.ubj")));
    EXPECT_EQ(ShippedDataFile(f, "win_model.ubj"), f.Program / "win_model.ubj");
}

}  // namespace
