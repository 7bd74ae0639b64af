/*
 * Implements the helpers the test header declares. TempDir claims a randomly named folder under
 * the system temporary folder and removes it, with its contents, when destroyed. TestData and
 * RealData root fixture names at the AQ_TEST_DATA and AQ_REAL_DATA macros, and ReadBytes and
 * WriteBytes move whole files in binary mode. ErrorOf turns a raised AppError into its number, and
 * RunGenerator starts the generator through the shell. RealDayStore chains RealData, ReadBytes and
 * ReadEntryFile to fill a store's day.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/errors.h"
#include "core/text.h"
#include "input/entry_file.h"

namespace aptest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    // create_directory returns false when the folder already exists, so a clash just draws another
    // number; only 100 clashes in a row throw.
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / ("aqtest-" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::u16string TempDir::text() const { return ap::FromUtf8(path_.string()); }

bool HasTempFiles(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        // Requiring five or more characters keeps the leading "~" and the ".tmp" ending from
        // overlapping, and keeps substr in range.
        if (n.size() >= 5 && n[0] == '~' && n.substr(n.size() - 4) == ".tmp") return true;
    }
    return false;
}

int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ap::AppError& e) {
        return e.number();
    }
    // Any exception that is not an AppError is not caught here and leaves ErrorOf.
    return 0;
}

fs::path TestData(const std::string& name) { return fs::path(AQ_TEST_DATA) / name; }
fs::path RealData(const std::string& name) { return fs::path(AQ_REAL_DATA) / name; }

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Sjis(const std::string& utf8) { return ap::EncodeCp932Lenient(ap::FromUtf8(utf8)); }

int RunGenerator(const fs::path& folder, unsigned seed, const std::string& extraArgs) {
    std::string cmd = std::string("'") + AQ_GENERATOR + "' --seed " + std::to_string(seed) + " --out '" +
                      folder.string() + "' " + extraArgs + " > /dev/null";
    return std::system(cmd.c_str());
}

ap::RaceDayStore RealDayStore() {
    ap::RaceDayStore store;
    store.Day = ap::ReadEntryFile(ReadBytes(RealData("B240401.TXT")));
    return store;
}

}  // namespace aptest
