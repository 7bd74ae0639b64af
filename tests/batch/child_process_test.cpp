// `aquaprog-batch` and the program it starts beside itself: however the program is ended while the
// child runs, the child ends with it and the file the child was fetching stays as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "download_server.h"
#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using aptest::LocalHttpServer;
using aptest::ReadBytes;
using aptest::RealData;
using aptest::TempDir;
using aptest::WriteBytes;

// The process whose parent is `parent`, or 0.
pid_t ChildOf(pid_t parent) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return 0;
    pid_t found = 0;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// True once `pid` no longer runs: reaped here (this test adopts orphans) or by its parent.
bool Ended(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Orphans of the processes this test starts come to it, so it sees whether they end.
class AdoptOrphans {
public:
    AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// A download held by the server until the test lets it go; `aquaprog-batch` hands it to
// `aquaprog-batch-all`, and the test ends `aquaprog-batch` by its process id with each signal.
// A passed-on signal lets the child stop cleanly and the program ends with status 1 and the
// child's message; SIGKILL cannot be passed on, and the child ends when it sees its parent die.
TEST(ChildProcess, EndsWithTheProgramAndReplacesNoFile) {
    const std::string newBytes = ReadBytes(RealData("b240401.lzh"));
    const std::string oldBytes = "the file the user already has";
    struct Case {
        int signal;
        bool passedOn;
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGHUP, true}, Case{SIGKILL, false}}) {
        SCOPED_TRACE(strsignal(c.signal));
        const AdoptOrphans adopt;
        std::atomic<bool> arrived{false}, released{false};
        LocalHttpServer server;
        server.server().Get("/B/202404/b240401.lzh", [&](const httplib::Request&, httplib::Response& res) {
            arrived = true;
            aptest::Within(std::chrono::seconds(60), [&] { return released.load(); });
            res.set_content(newBytes, "application/octet-stream");
        });
        struct Release {
            std::atomic<bool>& released;
            ~Release() { released = true; }  // before the server stops, however the case ends
        } release{released};
        TempDir current;
        fs::create_directories(current / "data");
        WriteBytes(current / "data" / "b240401.lzh", oldBytes);

        std::vector<std::string> words = {AQ_BATCH, "download", "--date", "2024-04-01", "--kinds", "entry", "-d",
                                          "data", "--force", "--entry-base", server.Url("/B/")};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const std::string messages = (current / "messages.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, current.path().c_str());
        pid_t program = 0;
        ASSERT_EQ(posix_spawn(&program, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        const bool fetching = aptest::Within(std::chrono::seconds(30), [&] { return arrived.load(); });
        const pid_t child = ChildOf(program);
        EXPECT_TRUE(fetching);
        EXPECT_NE(child, 0);
        kill(program, c.signal);
        int status = 0;
        waitpid(program, &status, 0);
        const bool childEnded = child == 0 || aptest::Within(std::chrono::seconds(30), [&] { return Ended(child); });
        EXPECT_TRUE(childEnded);
        if (!childEnded) kill(child, SIGKILL), waitpid(child, nullptr, 0);
        released = true;

        if (c.passedOn) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_NE(ReadBytes(messages).find(ap::ToUtf8(u"ダウンロードを中断しました。")), std::string::npos)
                << ReadBytes(messages);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        EXPECT_EQ(ReadBytes(current / "data" / "b240401.lzh"), oldBytes);
        std::vector<std::string> files;
        for (const auto& f : fs::directory_iterator(current / "data")) files.push_back(f.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"b240401.lzh"});
    }
}

}  // namespace
