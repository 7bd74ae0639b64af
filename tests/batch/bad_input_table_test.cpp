// The README's "Bad input on the command line" table is a promise to the user: each row names a
// careless or hostile input, what the command writes on standard error and its exit status. This
// test reads the rows from README.md, runs each case in a folder holding a generated day and
// compares; what is kept is asserted by each case. A row without a case, or a case without a row,
// fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/text.h"
#include "input/entry_file.h"
#include "batch/batch.h"
#include "test_support.h"

namespace {

using namespace ap;
namespace fs = std::filesystem;
using aptest::ReadBytes;
using aptest::TempDir;
using aptest::WriteBytes;

// Only what is compared with a README row; standard output is kept on Work::out for the cases that
// check it.
struct Outcome {
    std::string err;
    int status = -1;
};

// The generated day of seed 7, made once; each case works in a fresh copy of it.
const fs::path& DayFolder() {
    // Built on the first call and kept for the whole process, so every case copies from one
    // generated day. If the generator fails, EXPECT_EQ records the failure, but the folder is
    // still returned.
    static TempDir* day = [] {
        auto* d = new TempDir;
        EXPECT_EQ(aptest::RunGenerator(d->path(), 7), 0);
        return d;
    }();
    return day->path();
}

// A fresh folder holding copies of the day's regular files, so a case may overwrite, rename or
// link files without affecting any other case.
struct Work {
    TempDir dir;
    Work() {
        for (const auto& e : fs::directory_iterator(DayFolder()))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    }
    fs::path operator/(const std::string& name) const { return dir / name; }
    std::string Bytes(const std::string& name) const { return ReadBytes(dir / name); }
    std::string out;
    // Runs in-process with the work folder as the current folder, so bare names resolve inside it.
    // Standard output is stored on the Work, and standard error and the status are returned.
    Outcome Run(const std::vector<std::string>& args) {
        std::ostringstream o, e;
        Outcome r;
        r.status = RunBatch(args, o, e, FromFsPath(dir.path()));
        out = o.str();
        r.err = e.str();
        return r;
    }
    // The forecast of the whole day written to `name` with `fan` as the racer file.
    Outcome Forecast(const std::string& entry, const std::string& name, const std::string& fan) {
        // Writes the forecast of the whole day.
        return Run({"forecast", entry, "-o", name, "--fan", fan});
    }
};

// The venue in the entry file's first slot, so the card cases name a venue the day really has.
std::string FirstVenue(const Work& w) {
    return std::to_string(VenueNumberOfSlot(ReadEntryFile(w.Bytes("B240401.TXT")), 1));
}

// Names in the folder, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
    // Sorted, so that comparisons do not depend on the order of directory entries.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A refused output: nothing written, no new name in the folder.
Outcome Refused(Work& w, const std::vector<std::string>& args) {
    // Snapshot of the names before and after: a refusal must leave no output, partial file or
    // temporary name behind.
    const std::vector<std::string> before = NamesIn(w.dir.path());
    const Outcome r = w.Run(args);
    EXPECT_EQ(NamesIn(w.dir.path()), before);
    return r;
}

// The keys must match the first column of the README rows exactly. Each lambda makes its own Work,
// checks with EXPECT what must be kept, and returns the outcome that the test compares with the
// row.
const std::map<std::string, std::function<Outcome()>>& Cases() {
    static const std::map<std::string, std::function<Outcome()>> cases = {
        {"Output over the entry file",
         [] {
             Work w;
             const std::string entry = w.Bytes("B240401.TXT");
             // The output is named the same as the entry input: refused, and the entry keeps its
             // bytes.
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "B240401.TXT", "--fan", "fan2404.txt"});
             EXPECT_EQ(w.Bytes("B240401.TXT"), entry);
             return r;
         }},
        {"Output over the results file",
         [] {
             Work w;
             // A forecast is made first so that check has something to read; the output then names
             // the results file.
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP240401.TXT", "fan2404.txt").status, 0);
             const std::string results = w.Bytes("K240401.TXT");
             const Outcome r = Refused(w, {"check", "AP240401.TXT", "-o", "K240401.TXT"});
             EXPECT_EQ(w.Bytes("K240401.TXT"), results);
             return r;
         }},
        {"Output over a second name of the racer file",
         [] {
             Work w;
             // A hard link is a second name for the same file, so writing to hard.txt would change
             // the racer file too.
             fs::create_hard_link(w / "fan2404.txt", w / "hard.txt");
             const std::string fan = w.Bytes("fan2404.txt");
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "hard.txt", "--fan", "fan2404.txt"});
             EXPECT_EQ(w.Bytes("fan2404.txt"), fan);
             return r;
         }},
        {"Output over a symbolic link",
         [] {
             Work w;
             WriteBytes(w / "other.txt", "mine");
             // A relative link to other.txt: it must still be a link afterwards and its target
             // must keep "mine".
             fs::create_symlink("other.txt", w / "link.txt");
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "link.txt", "--fan", "fan2404.txt"});
             EXPECT_TRUE(fs::is_symlink(w / "link.txt"));
             EXPECT_EQ(w.Bytes("other.txt"), "mine");
             return r;
         }},
        {"Output to a named pipe",
         [] {
             Work w;
             // The pipe must be refused and must still be a pipe afterwards; Refused already shows
             // that nothing new was created.
             EXPECT_EQ(::mkfifo((w / "fifo").c_str(), 0600), 0);
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "fifo", "--fan", "fan2404.txt"});
             EXPECT_TRUE(fs::is_fifo(w / "fifo"));
             return r;
         }},
        {"Output name of 255 bytes",
         [] {
             Work w;
             // 251 + 4 = 255 bytes, the usual longest file name, so no longer temporary name could
             // be made from it. The folder afterwards must hold exactly the old names plus this
             // one.
             const std::string name = std::string(251, 'A') + ".TXT";
             const std::vector<std::string> before = NamesIn(w.dir.path());
             const Outcome r = w.Forecast("B240401.TXT", name, "fan2404.txt");
             std::vector<std::string> expected = before;
             expected.push_back(name);
             std::sort(expected.begin(), expected.end());
             EXPECT_EQ(NamesIn(w.dir.path()), expected);  // and no temporary file beside it
             EXPECT_FALSE(w.Bytes(name).empty());
             return r;
         }},
        {"Names that are not UTF-8",
         [] {
             Work w;
             // The input is renamed to a name holding a byte that is not valid UTF-8, and the
             // output is named with a lone 0xff byte. A file whose name holds the UTF-8
             // replacement character sits beside them and must not be written over.
             fs::rename(w / "B240401.TXT", w / "B\x8f\x6f.TXT");
             WriteBytes(w / "AP\xef\xbf\xbd.TXT", "unrelated");
             const Outcome r = w.Forecast("B\x8f\x6f.TXT", "AP\xff.TXT", "fan2404.txt");
             EXPECT_TRUE(fs::is_regular_file(w / "AP\xff.TXT"));
             EXPECT_EQ(w.Bytes("AP\xef\xbf\xbd.TXT"), "unrelated");
             return r;
         }},
        {"Racer file name with a trailing blank",
         [] {
             Work w;
             // No file has the name with the blank, so the run is refused. Once a copy under
             // exactly that name exists, the same command succeeds.
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "AP.TXT", "--fan", "fan2404.txt "});
             // The name with its blank is a name of its own.
             fs::copy_file(w / "fan2404.txt", w / "fan2404.txt ");
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP.TXT", "fan2404.txt ").status, 0);
             return r;
         }},
        {"Racer file named with a character outside code page 932",
         [] {
             Work w;
             fs::copy_file(w / "fan2404.txt", w / "café.txt");
             // The output must equal the one made with fan2404.txt, which shows the racer file was
             // really read under its non-ASCII name.
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "café.txt");
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP-fan.TXT", "fan2404.txt").status, 0);
             EXPECT_EQ(w.Bytes("AP.TXT"), w.Bytes("AP-fan.TXT"));
             return r;
         }},
        {"Racer file at a path over 1 KB",
         [] {
             Work w;
             // Six parts of 199 bytes plus a slash each make 1200 bytes, over 1 KB, while every
             // part stays under the 255-byte name limit.
             fs::path deep = w.dir.path();
             std::string relative;
             for (int i = 0; i < 6; ++i) {
                 relative += std::string(199, 'd') + "/";
                 deep /= std::string(199, 'd');
             }
             fs::create_directories(deep);
             fs::copy_file(w / "fan2404.txt", deep / "fan2404.txt");
             EXPECT_GT(relative.size(), 1024u);
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", relative + "fan2404.txt");
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP-fan.TXT", "fan2404.txt").status, 0);
             EXPECT_EQ(w.Bytes("AP.TXT"), w.Bytes("AP-fan.TXT"));
             return r;
         }},
        {"Racer file holding none of the day's racers",
         [] {
             Work w;
             std::string other;
             // Three 412-byte records, each a four-digit number and 408 blanks, holding numbers
             // the day does not use. The forecast must still be written.
             for (const char* number : {"0001", "0002", "0003"}) other += number + std::string(408, ' ');
             WriteBytes(w / "other.txt", other);
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "other.txt");
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
        {"Racer file with 3001 records",
         [] {
             Work w;
             // 3001 blank records of 412 bytes: the run must refuse and leave no new name.
             WriteBytes(w / "fan3001.txt", std::string(3001 * 412, ' '));
             return Refused(w, {"forecast", "B240401.TXT", "-o", "AP.TXT", "--fan", "fan3001.txt"});
         }},
        {"Empty racer file",
         [] {
             Work w;
             // An empty racer file still gives a forecast.
             WriteBytes(w / "empty.txt", "");
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "empty.txt");
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
        {"Racer file with LF line ends (417-byte records)",
         [] {
             Work w;
             // Today's layout made from the generated 412-byte records: 410 bytes, a birthplace, the
             // line end.
             const std::string old = w.Bytes("fan2404.txt");
             // Each 412-byte record gives its first 410 bytes plus 6 bytes of birthplace and
             // blanks: 416 bytes, so 418 with CRLF and 417 with LF.
             EXPECT_EQ(old.size() % 412, 0u);
             std::string crlf, lf;
             for (size_t at = 0; at + 412 <= old.size(); at += 412) {
                 const std::string data = old.substr(at, 410) + "\x91\xe5\x8d\xe3  ";  // 大阪
                 crlf += data + "\r\n";
                 lf += data + "\n";
             }
             WriteBytes(w / "fan-crlf.txt", crlf);
             WriteBytes(w / "fan-lf.txt", lf);
             // LF equals CRLF and CRLF equals the old layout, so all three racer files give one
             // and the same forecast.
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "fan-lf.txt");
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP-crlf.TXT", "fan-crlf.txt").status, 0);
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP-old.TXT", "fan2404.txt").status, 0);
             EXPECT_EQ(w.Bytes("AP-crlf.TXT"), w.Bytes("AP-old.TXT"));  // racer data was used
             EXPECT_EQ(w.Bytes("AP.TXT"), w.Bytes("AP-crlf.TXT"));
             return r;
         }},
        {"Entry file without its FINALB line",
         [] {
             Work w;
             std::string entry = w.Bytes("B240401.TXT");
             // Everything from the last FINALB to the end is cut off; the forecast must be the
             // same as from the whole file.
             entry.erase(entry.rfind("FINALB"));
             WriteBytes(w / "open.TXT", entry);
             const Outcome r = w.Forecast("open.TXT", "AP.TXT", "fan2404.txt");
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP-closed.TXT", "fan2404.txt").status, 0);
             EXPECT_EQ(w.Bytes("AP.TXT"), w.Bytes("AP-closed.TXT"));
             return r;
         }},
        {"Entry file cut after its first venue block",
         [] {
             Work w;
             const std::string entry = w.Bytes("B240401.TXT");
             // The adding of 6 keeps the first "BEND\r\n" itself, so the file ends cleanly after
             // one venue block.
             const size_t end = entry.find("BEND\r\n") + 6;  // the end line of the first block
             WriteBytes(w / "cut.TXT", entry.substr(0, end));
             const Outcome r = w.Forecast("cut.TXT", "AP.TXT", "fan2404.txt");
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
        {"One-line entry file",
         [] {
             Work w;
             // A lone STARTB line is refused, with nothing written.
             WriteBytes(w / "one.TXT", "STARTB\r\n");
             return Refused(w, {"forecast", "one.TXT", "-o", "AP.TXT", "--fan", "fan2404.txt"});
         }},
        {"Racer file with CR-only line ends",
         [] {
             Work w;
             const std::string old = w.Bytes("fan2404.txt");
             std::string cr;
             // Records of 410 + 6 bytes ending in a single CR, 417 bytes each; only that a
             // forecast is written is checked.
             for (size_t at = 0; at + 412 <= old.size(); at += 412) cr += old.substr(at, 410) + "\x91\xe5\x8d\xe3  \r";
             WriteBytes(w / "fan-cr.txt", cr);
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "fan-cr.txt");
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
        {"Racer file re-encoded to UTF-8",
         [] {
             Work w;
             const std::string old = w.Bytes("fan2404.txt");
             std::string utf8;
             for (size_t at = 0; at + 412 <= old.size(); at += 412)
                 utf8 += ToUtf8(DecodeCp932(old.substr(at, 410) + "\x91\xe5\x8d\xe3  ")) + "\r\n";
             WriteBytes(w / "fan-utf8.txt", utf8);
             const Outcome r = w.Forecast("B240401.TXT", "AP.TXT", "fan-utf8.txt");
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
        {"Forecast file into a missing folder",
         [] {
             Work w;
             // The missing folder is not created; Refused would see "nowhere" as a new name.
             return Refused(w, {"forecast", "B240401.TXT", "-o", "nowhere/AP.TXT", "--fan", "fan2404.txt"});
         }},
        {"Race number the venue has not",
         [] {
             Work w;
             // Race 99 prints nothing on standard output.
             const Outcome r = w.Run({"card", "B240401.TXT", "--venue", FirstVenue(w), "--race", "99", "--fan", "fan2404.txt"});
             EXPECT_EQ(w.out, "");
             return r;
         }},
        {"Results file with LF CR line ends",
         [] {
             Work w;
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP240401.TXT", "fan2404.txt").status, 0);
             std::string turned = w.Bytes("K240401.TXT");
             // Every CRLF becomes LF CR. Stepping 2 past each replacement keeps the new "\n\r"
             // from being matched again.
             for (size_t p = 0; (p = turned.find("\r\n", p)) != std::string::npos; p += 2) turned.replace(p, 2, "\n\r");
             WriteBytes(w / "turned.TXT", turned);
             const Outcome r = w.Run({"check", "AP240401.TXT", "-o", "AR-turned.TXT", "--results", "turned.TXT"});
             EXPECT_EQ(w.Run({"check", "AP240401.TXT", "-o", "AR.TXT"}).status, 0);
             EXPECT_EQ(w.Bytes("AR-turned.TXT"), w.Bytes("AR.TXT"));  // every venue checked as from the file it came from
             return r;
         }},
        {"Results file over the size limit named",
         [] {
             Work w;
             EXPECT_EQ(w.Forecast("B240401.TXT", "AP240401.TXT", "fan2404.txt").status, 0);
             fs::copy_file(w / "K240401.TXT", w / "big.TXT");
             // One byte over 64 MiB: refused before any of it is read into the check.
             fs::resize_file(w / "big.TXT", 64 * 1024 * 1024 + 1);  // sparse: nothing of it is written
             return Refused(w, {"check", "AP240401.TXT", "-o", "AR.TXT", "--results", "big.TXT"});
         }},
        {"Settings file over 1 MB",
         [] {
             Work w;
             // The run gives no --fan, so it must read the settings file, which is just over 1 MiB
             // because of its newlines. It is refused, and the file keeps its bytes.
             const std::string ini = "[PATH]\r\nFanDATA=fan2404.txt\r\n" + std::string(1024 * 1024, '\n');
             WriteBytes(w / "AquaProg.ini", ini);
             const Outcome r = Refused(w, {"forecast", "B240401.TXT", "-o", "AP.TXT"});
             EXPECT_EQ(w.Bytes("AquaProg.ini"), ini);
             return r;
         }},
        {"Missing forecast file",
         [] {
             Work w;
             // AP240402.TXT is not in the folder.
             return Refused(w, {"check", "AP240402.TXT", "-o", "AR.TXT"});
         }},
        {"Damaged results archive named",
         [] {
             Work w;
             // The archive cut to its first 300 bytes is named as the results; the card prints
             // nothing.
             WriteBytes(w / "bad.lzh", w.Bytes("k240401.lzh").substr(0, 300));
             const Outcome r = w.Run({"card", "B240401.TXT", "--venue", FirstVenue(w), "--race", "1", "--fan",
                                      "fan2404.txt", "--results", "bad.lzh"});
             EXPECT_EQ(w.out, "");
             return r;
         }},
        {"Standard error closed early",
         [] {
             Work w;
             TempDir tmp;
             // The reader is gone before the run writes its first word.
             WriteBytes(w / "run.sh", "cd '" + w.dir.path().string() + "' && TMPDIR='" + tmp.path().string() +
                                          "' '" AQ_BATCH "' forecast B240401.TXT -o AP.TXT --fan fan2404.txt 2>&1 | "
                                          "true\nexit ${PIPESTATUS[0]}\n");
             const int s = std::system(("bash '" + (w / "run.sh").string() + "'").c_str());
             Outcome r;
             // The status comes from the wait status that system returns, and is -1 if the shell
             // did not exit normally; err stays empty, which is why the test skips comparing it
             // for this row.
             r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
             // The run's private temporary folder must be gone, and the forecast must still be
             // written.
             EXPECT_TRUE(fs::is_empty(tmp.path())) << "private folder left behind";
             EXPECT_TRUE(fs::exists(w / "AP.TXT"));
             return r;
         }},
    };
    return cases;
}

struct Row {
    std::string name;
    // The README writes line breaks as a backslash followed by n; the reader turns them into real
    // newlines.
    std::string err;  // as standard error shows it, "\n" written as such
    int status = -1;
};

// Rows of the table under "## Bad input on the command line":
// | input | command | `standard error` or none | status | what is kept |.
std::vector<Row> TableRows() {
    // README.md sits two folders above the test data.
    std::ifstream in(aptest::TestData("../../README.md"));
    std::string line;
    bool inSection = false;
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        // Every "## " heading resets the flag, so rows are read only under this exact heading.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Bad input on the command line";
        // Lines that do not begin with "| " are skipped, as is the header row that begins "| Bad
        // input".
        if (!inSection || line.rfind("| ", 0) != 0 || line.rfind("| Bad input", 0) == 0) continue;
        std::vector<std::string> cells;
        std::string cell;
        // Dropping the leading pipe makes cells[0] the input column; a '|' inside a cell would
        // split it.
        std::istringstream cellsIn(line.substr(1));
        while (std::getline(cellsIn, cell, '|')) cells.push_back(cell);
        if (cells.size() < 5) continue;
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(' '));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        };
        Row row;
        row.name = trim(cells[0]);
        // "none" means empty standard error. Otherwise the enclosing first and last characters are
        // stripped and a newline added, so "`x\ny`" becomes "x", a newline, "y" and a newline.
        std::string err = trim(cells[2]);
        if (err == "none") err.clear();
        else err = err.substr(1, err.size() - 2) + "\n";
        for (size_t p = 0; (p = err.find("\\n", p)) != std::string::npos;) err.replace(p, 2, "\n");
        row.err = err;
        // atoi gives 0 for a status cell that is not a number.
        row.status = std::atoi(trim(cells[3]).c_str());
        rows.push_back(row);
    }
    return rows;
}

// Every README row runs its case. seen counts each name, so a duplicated row is run twice and then
// fails the count check.
TEST(BadInputOnTheCommandLine, EveryRowGetsItsMessageAndStatus) {
    const std::vector<Row> rows = TableRows();
    ASSERT_FALSE(rows.empty()) << "no table under \"## Bad input on the command line\" in README.md";
    std::map<std::string, int> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++seen[row.name];
        const auto c = Cases().find(row.name);
        if (c == Cases().end()) {
            ADD_FAILURE() << "README row without a case: " << row.name;
            continue;
        }
        const Outcome r = c->second();
        // Standard error went into the pipe for this case, so there is nothing captured to
        // compare.
        if (row.name != "Standard error closed early") {
            EXPECT_EQ(r.err, row.err);
        }
        EXPECT_EQ(r.status, row.status);
    }
    // operator[] gives 0 for a case that no row named.
    for (const auto& [name, run] : Cases()) EXPECT_EQ(seen[name], 1) << "case without one README row: " << name;
}

}  // namespace
