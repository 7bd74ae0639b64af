// Every command that writes a file follows the one output rule: a new name or a regular file that
// is none of the run's inputs. And however a command writing a file is ended by a signal, the
// folder keeps no temporary file of it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "history/race_history.h"
#include "batch/batch.h"
#include "download_server.h"
#include "test_support.h"

extern char** environ;

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::WriteBytes;

// The generated day of seed 7 with its forecast file, the same files under days/ for the
// back-test and the history, an empty race history h.db and an empty data/ for the download.
// Made once; each case works in a fresh copy.
const fs::path& Template() {
    static TempDir* day = [] {
        auto* d = new TempDir;
        EXPECT_EQ(aptest::RunGenerator(d->path(), 7), 0);
        std::ostringstream out, err;
        EXPECT_EQ(RunBatch({"forecast", "B240401.TXT", "-o", "AP240401.TXT", "--fan", "fan2404.txt"}, out, err, d->text()), 0)
            << err.str();
        fs::create_directories(*d / "days");
        for (const char* name : {"B240401.TXT", "K240401.TXT"}) fs::copy_file(*d / name, *d / "days" / name);
        fs::create_directories(*d / "data");
        { RaceHistory h((*d / "h.db").string()); }
        return d;
    }();
    return day->path();
}

struct Work {
    TempDir dir;
    Work() { fs::copy(Template(), dir.path(), fs::copy_options::recursive); }
    fs::path operator/(const std::string& name) const { return dir / name; }
};

// Every name under `folder` with its kind and, for a regular file, its size and a hash of its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status st = it->symlink_status();
        const std::string name = fs::relative(it->path(), folder).string();
        if (fs::is_symlink(st)) all[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_regular_file(st)) {
            const std::string bytes = ReadBytes(it->path());
            all[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
        else if (fs::is_directory(st)) all[name] = "folder";
        else all[name] = "other";
    }
    return all;
}

// A command that writes a file: its words with the target `t`, and the files it reads.
struct Command {
    const char* name;
    std::function<std::vector<std::string>(const std::string& t, const std::string& server)> words;
    std::vector<std::string> inputs;
    const char* fixedTarget = nullptr;  // the download's target is the archive's own name
};

std::vector<Command> Commands() {
    const auto days = [](const char* option, const std::string& t) {
        return std::vector<std::string>{"backtest", "days", "--from", "2024-04-01", "--to", "2024-04-01",
                                        "--fan", "fan2404.txt", option, t};
    };
    const auto download = [](bool force) {
        return [force](const std::string&, const std::string& server) {
            std::vector<std::string> w{"download", "--date", "2024-04-01", "--kinds", "entry", "-d", "data",
                                       "--entry-base", server};
            if (force) w.push_back("--force");
            return w;
        };
    };
    return {
        {"forecast", [](const std::string& t, const std::string&) {
             return std::vector<std::string>{"forecast", "B240401.TXT", "-o", t, "--fan", "fan2404.txt"};
         }, {"B240401.TXT", "fan2404.txt"}},
        {"forecast of one venue", [](const std::string& t, const std::string&) {
             return std::vector<std::string>{"forecast", "B240401.TXT", "-o", t, "--fan", "fan2404.txt", "--venue", "1"};
         }, {"B240401.TXT"}},
        {"check", [](const std::string& t, const std::string&) {
             return std::vector<std::string>{"check", "AP240401.TXT", "-o", t};
         }, {"AP240401.TXT", "K240401.TXT"}},
        {"backtest -o", [=](const std::string& t, const std::string&) { return days("-o", t); },
         {"days/B240401.TXT", "days/K240401.TXT", "fan2404.txt"}},
        {"backtest --json", [=](const std::string& t, const std::string&) { return days("--json", t); },
         {"days/K240401.TXT", "fan2404.txt"}},
        {"train", [](const std::string& t, const std::string&) {
             return std::vector<std::string>{"train", "--history", "h.db", "--from", "2024-04-01", "--to", "2024-04-01",
                                             "--valid-from", "2024-04-01", "--valid-to", "2024-04-01", "-o", t};
         }, {"h.db"}},
        {"history", [](const std::string& t, const std::string&) {
             return std::vector<std::string>{"history", "days", "-o", t};
         }, {}},
        {"history beside a journal's name", [](const std::string&, const std::string&) {
             return std::vector<std::string>{"history", "days", "-o", "out.db"};
         }, {}, "out.db-journal"},
        {"download", download(false), {}, "data/b240401.lzh"},
        {"download --force", download(true), {}, "data/b240401.lzh"},
    };
}

constexpr char kNotRegular[] = "は通常のファイルではありません（フォルダ、リンク、パイプまたは装置）。何も書き出しません。";
constexpr char kSameAsInput[] = "と同じファイルです。何も書き出しません。";

// Every command against every kind of target it may not replace: the command ends with status 1
// and the rule's message, and the folder is as it was, byte for byte and kind for kind (no
// journal beside a pipe, no temporary file, no input replaced).
TEST(OutputRuleOfEveryCommand, EveryWrongTargetIsRefusedAndNothingChanges) {
    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    struct Target {
        const char* kind;
        std::function<void(const Work&, const fs::path&)> make;
        const char* said;
    };
    const std::vector<Target> targets = {
        {"a link to a file", [](const Work& w, const fs::path& t) {
             WriteBytes(w / "other.txt", "mine");
             fs::create_symlink(fs::relative(w / "other.txt", t.parent_path()), t);
         }, kNotRegular},
        {"a dangling link", [](const Work&, const fs::path& t) { fs::create_symlink("nowhere", t); }, kNotRegular},
        {"a named pipe", [](const Work&, const fs::path& t) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, kNotRegular},
        {"a folder", [](const Work&, const fs::path& t) { fs::create_directory(t); }, kNotRegular},
    };
    for (const Command& command : Commands()) {
        // The kinds of target, then each input of the command under its own name and a second name.
        std::vector<std::pair<std::string, std::string>> runs;  // (case, target name)
        const std::string target = command.fixedTarget ? command.fixedTarget : "out.txt";
        for (const Target& t : targets) runs.emplace_back(t.kind, target);
        for (const std::string& input : command.inputs) {
            runs.emplace_back("the input itself", input);
            runs.emplace_back("a second name of the input", "hard-" + fs::path(input).filename().string());
        }
        for (const auto& [kind, name] : runs) {
            SCOPED_TRACE(std::string(command.name) + " over " + kind + " (" + name + ")");
            Work w;
            const Target* made = nullptr;
            for (const Target& t : targets)
                if (kind == t.kind) made = &t;
            if (made) made->make(w, w / name);
            if (kind == "a second name of the input")
                for (const std::string& input : command.inputs)
                    if ("hard-" + fs::path(input).filename().string() == name) fs::create_hard_link(w / input, w / name);
            const std::map<std::string, std::string> before = Contents(w.dir.path());
            std::ostringstream out, err;
            const int status = RunBatch(command.words(name, server.Url("/B/")), out, err, w.dir.text());
            EXPECT_EQ(status, kBatchInputFault) << err.str();
            EXPECT_NE(err.str().find(made ? made->said : kSameAsInput), std::string::npos) << err.str();
            EXPECT_EQ(Contents(w.dir.path()), before);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Signals

// Names under `folder` of the writers' temporary files.
std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 5 && name.front() == '.' && name.compare(name.size() - 5, 5, ".part") == 0)
            found.push_back(fs::relative(e.path(), folder).string());
    }
    return found;
}

// Each command is started with the test's request to wait once its temporary file is made, and
// ended there by each catchable signal that ends a process: the program ends (by the signal, or
// for the download's interrupt, termination and hang-up by stopping the fetch), and the folder
// holds no temporary file and no target.
TEST(TemporaryFilesOnSignals, EverySignalLeavesNoTemporaryFileOfAnyCommand) {
    // Signals whose default also dumps core would leave a core file beside the work.
    const rlimit noCore{0, 0};
    rlimit before{};
    getrlimit(RLIMIT_CORE, &before);
    setrlimit(RLIMIT_CORE, &noCore);

    LocalHttpServer server;
    server.Serve("/B/202404/b240401.lzh", ReadBytes(RealData("b240401.lzh")));
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* target;
        bool stopsOnInterrupt;  // INT, TERM and HUP stop it cleanly with status 1
    };
    const std::vector<Case> commands = {
        {"forecast", {"forecast", "B240401.TXT", "-o", "out.txt", "--fan", "fan2404.txt"}, "out.txt", false},
        {"check", {"check", "AP240401.TXT", "-o", "report.txt"}, "report.txt", false},
        {"backtest", {"backtest", "days", "--from", "2024-04-01", "--to", "2024-04-01", "-o", "bt.csv"}, "bt.csv", false},
        {"download",
         {"download", "--date", "2024-04-01", "--kinds", "entry", "-d", "data", "--entry-base", server.Url("/B/")},
         "data/b240401.lzh",
         true},
    };
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGIO, SIGPWR, SIGSYS};
    std::vector<std::string> environment{std::string(kHoldTemporaryFileVariable) + "=1"};
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    for (const Case& c : commands) {
        for (const int sig : signals) {
            SCOPED_TRACE(std::string(c.name) + " ended by " + strsignal(sig));
            Work w;
            std::vector<std::string> words{AQ_BATCH_ALL};
            words.insert(words.end(), c.words.begin(), c.words.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addchdir_np(&actions, w.dir.path().c_str());
            pid_t program = 0;
            ASSERT_EQ(posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
            posix_spawn_file_actions_destroy(&actions);

            const bool writing = aptest::Within(std::chrono::seconds(60), [&] { return !TemporaryFilesIn(w.dir.path()).empty(); });
            EXPECT_TRUE(writing);
            kill(program, writing ? sig : SIGKILL);
            int status = 0;
            waitpid(program, &status, 0);
            const bool interrupt = sig == SIGINT || sig == SIGTERM || sig == SIGHUP;
            if (c.stopsOnInterrupt && interrupt) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            else EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(TemporaryFilesIn(w.dir.path()), std::vector<std::string>{});
            EXPECT_FALSE(fs::exists(fs::symlink_status(w / c.target)));
        }
    }
    setrlimit(RLIMIT_CORE, &before);
}

}  // namespace
