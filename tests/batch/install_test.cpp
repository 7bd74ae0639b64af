// The program installed with `cmake --install` into a scratch prefix, as a package installs it:
// only the programs (no tests, benchmarks or tools), the companions and the shipped model in their
// folders, found by the installed programs without the build or the source folder; the launcher
// that starts the program in its data folder; a manual page and a bash completion that know every
// command and option of aquaprog-batch's help.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "core/text.h"
#include "core/version.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using aptest::TempDir;

struct Ran {
    int status = -1;
    std::string out;
};

// Runs `command` with the shell; its standard output and exit status.
Ran Shell(const std::string& command) {
    Ran r;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
    const int s = pclose(pipe);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// One installation for all the tests of this file.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = std::make_unique<TempDir>();
        const Ran r = Shell(Quoted(AQ_CMAKE) + " --install " + Quoted(AQ_BUILD_DIR) + " --prefix " +
                          Quoted(Prefix()) + " 2>&1");
        installLog_ = r.out;
        installStatus_ = r.status;
    }
    static void TearDownTestSuite() { root_.reset(); }
    void SetUp() override { ASSERT_EQ(installStatus_, 0) << installLog_; }

    static fs::path Prefix() { return root_->path() / "usr"; }
    static fs::path Bin(const std::string& name) { return Prefix() / "bin" / name; }
    static fs::path Companion(const std::string& name) { return Prefix() / "libexec/aquaprognosis" / name; }

    static std::unique_ptr<TempDir> root_;
    static std::string installLog_;
    static int installStatus_;
};
std::unique_ptr<TempDir> Installed::root_;
std::string Installed::installLog_;
int Installed::installStatus_ = -1;

TEST_F(Installed, OnlyTheProgramsAndTheirFilesGoInTheirFolders) {
    EXPECT_EQ(FilesBelow(Prefix() / "bin"), (std::set<std::string>{"aquaprog", "aquaprog-batch"}));
    EXPECT_EQ(FilesBelow(Prefix() / "libexec/aquaprognosis"),
              (std::set<std::string>{"aquaprog-print", "aquaprog-batch-all", "aquaprog-launch"}));
    EXPECT_EQ(aptest::ReadBytes(Prefix() / "share/aquaprognosis/win_model.ubj"),
              aptest::ReadBytes(fs::path(AQ_BUILD_DIR) / "win_model.ubj"));
    const std::string id = "org.aquaprognosis.Aquaprognosis";
    for (const std::string& file : std::vector<std::string>{
             "share/applications/" + id + ".desktop", "share/metainfo/" + id + ".metainfo.xml",
          "share/icons/hicolor/scalable/apps/" + id + ".svg", "share/icons/hicolor/48x48/apps/" + id + ".png",
          "share/icons/hicolor/256x256/apps/" + id + ".png", "share/man/man1/aquaprog.1.gz",
          "share/man/man1/aquaprog-batch.1.gz", "share/bash-completion/completions/aquaprog-batch",
          "share/doc/aquaprognosis/copyright", "share/doc/aquaprognosis/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
    // The PNG icons are square pictures of their size.
    const std::string png = aptest::ReadBytes(Prefix() / ("share/icons/hicolor/48x48/apps/" + id + ".png"));
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x30\0\0\0\x30", 8));

    // Nothing of the build's own programs (tests, benchmarks, tools) is installed.
    for (const auto& e : fs::recursive_directory_iterator(Prefix())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find("test"), std::string::npos) << e.path();
        EXPECT_EQ(name.find("bench"), std::string::npos) << e.path();
        EXPECT_NE(name, "gen_raceday");
        EXPECT_NE(name, "render_icon");
    }
}

// The installed aquaprog-batch starts its companion from the installed folder, which reads the
// shipped model from the installed data folder: with the model gone, the card names where it
// was looked for.
TEST_F(Installed, TheInstalledCommandFindsItsCompanionAndTheShippedModel) {
    TempDir work;
    fs::create_directories(work / "days");
    for (const char* name : {"b230602.lzh", "k230602.lzh", "b230603.lzh", "k230603.lzh"})
        fs::copy_file(aptest::TestData(std::string("history/") + name), work / "days" / name);
    const std::string batch = Quoted(Bin("aquaprog-batch"));
    const std::string in = "cd " + Quoted(work.path()) + " && ";
    Ran r = Shell(in + batch + " history days -o h.db 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;

    // The card with the model's forecast is the build folder's, model and all.
    const std::string words = " card days/b230603.lzh --venue 7 --race 1 --history h.db";
    const std::string card = in + batch + words;
    r = Shell(card + " 2>/dev/null");
    ASSERT_EQ(r.status, 0);
    const nlohmann::json json = nlohmann::json::parse(r.out);
    ASSERT_TRUE(json.contains("model")) << r.out;
    EXPECT_TRUE(json["model"].value("available", false)) << r.out;
    const Ran built = Shell(in + Quoted(AQ_BATCH) + words + " 2>/dev/null");
    ASSERT_EQ(built.status, 0);
    EXPECT_EQ(json, nlohmann::json::parse(built.out));

    fs::rename(Prefix() / "share/aquaprognosis/win_model.ubj", work / "moved.ubj");
    r = Shell(card + " 2>&1 >/dev/null");
    fs::rename(work / "moved.ubj", Prefix() / "share/aquaprognosis/win_model.ubj");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find((Prefix() / "share/aquaprognosis/win_model.ubj").string()), std::string::npos) << r.out;
}

TEST_F(Installed, TheWindowsProgramTellsItsVersionWithoutADisplay) {
    const Ran r = Shell("QT_QPA_PLATFORM=offscreen " + Quoted(Bin("aquaprog")) + " --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Aquaprognosis " + ap::ToUtf8(ap::kProgramVersion) + "\n");
}

// The launcher starts the program beside it in the data folder of the XDG rule, made on first use.
TEST_F(Installed, TheLauncherStartsTheProgramInItsDataFolder) {
    // A stand-in program in a copy of the installed tree says where it was started and with what.
    TempDir copy, home;
    fs::create_directories(copy / "usr/bin");
    fs::create_directories(copy / "usr/libexec/aquaprognosis");
    fs::copy_file(Companion("aquaprog-launch"), copy / "usr/libexec/aquaprognosis/aquaprog-launch");
    aptest::WriteBytes(copy / "usr/bin/aquaprog", "#!/bin/sh\necho \"$PWD|$*\"\n");
    fs::permissions(copy / "usr/bin/aquaprog", fs::perms::owner_all);
    const std::string launcher = Quoted(copy / "usr/libexec/aquaprognosis/aquaprog-launch");
    const std::string absolute = (home / "xdg").string();
    const struct {
        std::string xdg;  // "-": unset
        std::string folder;
    } cases[] = {
        {"-", (home / ".local/share/aquaprog").string()},
        {"", (home / ".local/share/aquaprog").string()},
        {"relative/data", (home / ".local/share/aquaprog").string()},
        {absolute, absolute + "/aquaprog"},
    };
    for (const auto& c : cases) {
        fs::remove_all(home / ".local");
        fs::remove_all(home / "xdg");
        const std::string env = "HOME=" + Quoted(home.path()) + (c.xdg == "-" ? " env -u XDG_DATA_HOME" : " XDG_DATA_HOME='" + c.xdg + "'");
        const Ran r = Shell("cd / && " + env + " " + launcher + " a 'b c'");
        EXPECT_EQ(r.status, 0) << c.xdg;
        EXPECT_EQ(r.out, c.folder + "|a b c\n") << c.xdg;
        EXPECT_TRUE(fs::is_directory(c.folder)) << c.xdg;
    }
    // A data folder that cannot be made is said, and the program is not started.
    aptest::WriteBytes(home / "blocked", "");
    const Ran r = Shell("HOME=" + Quoted(home.path()) + " XDG_DATA_HOME=" + Quoted(home / "blocked") + " " + launcher + " 2>&1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("cannot be created"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('|'), std::string::npos) << r.out;
}

// Every command of aquaprog-batch's help and every option of each command's help are in the
// manual page (in the command's own section) and offered by the bash completion.
TEST_F(Installed, TheManualAndTheCompletionKnowEveryCommandAndOption) {
    const std::string batch = Quoted(Bin("aquaprog-batch"));
    const std::string help = Shell(batch + " --help").out;
    std::vector<std::string> commands;
    const std::regex commandLine(R"(^  ([a-z]+) )");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_search(line, m, commandLine)) commands.push_back(m[1]);
    ASSERT_GE(commands.size(), 8u) << help;

    // A command's options: those its own help names, or (when it shows the program's help) those
    // of its lines there.
    auto optionsOf = [&](const std::string& command) {
        std::string text = Shell(batch + " " + command + " --help").out;
        if (text == help) {
            const size_t from = help.find("\n  " + command + " ");
            size_t to = help.find("\n\n", from);
            const std::regex next(R"(\n  [a-z])");
            std::smatch m;
            const std::string rest = help.substr(from + 1);
            if (std::regex_search(rest, m, next)) to = std::min(to, from + 1 + m.position(0));
            text = help.substr(from, to - from);
        }
        std::set<std::string> options;
        const std::regex option(R"((?:^|[\s\[|(])(--?[a-z][a-z-]*))");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
            options.insert((*it)[1]);
        options.erase("--help");
        options.erase("-h");
        return options;
    };
    auto roff = [](std::string text) {
        std::string out;
        for (char ch : text) out += ch == '-' ? std::string("\\-") : std::string(1, ch);
        return out;
    };

    const std::string man = Shell("gzip -dc " + Quoted(Prefix() / "share/man/man1/aquaprog-batch.1.gz")).out;
    ASSERT_FALSE(man.empty());
    EXPECT_NE(man.find("\\-\\-help"), std::string::npos);
    const std::string completion = Quoted(Prefix() / "share/bash-completion/completions/aquaprog-batch");
    auto complete = [&](const std::vector<std::string>& words) {
        std::string array;
        for (const std::string& w : words) array += " '" + w + "'";
        const Ran r = Shell("bash -c 'source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _aquaprog_batch; "
                          "printf \"%s\\n\" \"${COMPREPLY[@]}\"' " + completion + array);
        std::set<std::string> offered;
        std::istringstream in(r.out);
        for (std::string w; std::getline(in, w);)
            if (!w.empty()) offered.insert(w);
        return offered;
    };

    const std::set<std::string> offeredCommands = complete({"aquaprog-batch", ""});
    for (const std::string& command : commands) {
        EXPECT_TRUE(offeredCommands.count(command)) << command;
        const size_t section = man.find(".SS " + command + " ");
        ASSERT_NE(section, std::string::npos) << "no section for " << command;
        const std::string text = man.substr(section, man.find("\n.S", section + 1) - section);
        const std::set<std::string> options = optionsOf(command);
        EXPECT_FALSE(options.empty()) << command;
        const std::set<std::string> offered = complete({"aquaprog-batch", command, "-"});
        for (const std::string& o : options) {
            EXPECT_NE(text.find(roff(o)), std::string::npos) << command << " " << o << " not in the manual";
            EXPECT_TRUE(offered.count(o)) << command << " " << o << " not completed";
        }
    }
    // An option's value: the fixed words, else nothing of the options.
    EXPECT_EQ(complete({"aquaprog-batch", "forecast", "--format", ""}), (std::set<std::string>{"own", "common"}));
    EXPECT_EQ(complete({"aquaprog-batch", "card", "--venue", "2"}),
              (std::set<std::string>{"2", "20", "21", "22", "23", "24"}));
}

}  // namespace
