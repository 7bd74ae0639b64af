// Inputs the fuzzers found, kept in tests/data/fuzz as "<reader>-<short name>", fed to the same
// checks the fuzz targets run (fuzz/harnesses.h): no crash, no exception but AppError, and the
// promises checked there hold. A reproducer whose fix belongs to a file being rewritten elsewhere is
// skipped with a note naming that file, so the run stays green while it shows what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#define AQ_FUZZ_CHECK(condition) EXPECT_TRUE(condition) << #condition
#include "../../fuzz/harnesses.h"
#include "../../fuzz/download_harness.h"
#include "../../fuzz/model_harness.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::function<void(std::string_view)>> kReaders = {
    {"entry_file", apfuzz::EntryFile}, {"racer_file", apfuzz::RacerFile},
    {"results", apfuzz::Results},      {"forecast_check", apfuzz::ForecastCheck},
    {"settings", apfuzz::Settings},    {"archive", apfuzz::Archive},
    {"model", apfuzz::ModelFile},      {"archive_member", apfuzz::ArchiveMember},
    {"download_accept", apfuzz::DownloadAccept},
};

// Reproducers that still fail, with the file whose fix they wait for.
const std::map<std::string, std::string> kAwaitingFix = {
};

std::vector<std::string> Reproducers() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(aptest::TestData("fuzz"), ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("");  // keeps the suite instantiated
    return names;
}

class FuzzRegression : public testing::TestWithParam<std::string> {};

TEST_P(FuzzRegression, ReaderSurvivesTheInput) {
    const std::string& name = GetParam();
    if (name.empty()) GTEST_SKIP() << "no reproducers kept";
    const auto waiting = kAwaitingFix.find(name);
    if (waiting != kAwaitingFix.end()) GTEST_SKIP() << waiting->second;
    const size_t dash = name.find('-');
    const auto reader = kReaders.find(name.substr(0, dash));
    ASSERT_TRUE(dash != std::string::npos && reader != kReaders.end()) << "no reader for " << name;
    const std::string bytes = aptest::ReadBytes(aptest::TestData("fuzz/" + name));
    EXPECT_NO_THROW(reader->second(bytes));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegression, testing::ValuesIn(Reproducers()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string id = info.param.empty() ? "none" : info.param;
                             for (char& c : id)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return id;
                         });

}  // namespace
