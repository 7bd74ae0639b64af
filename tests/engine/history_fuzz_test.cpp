// The race history fuzz target's check (fuzz/history_harness.h) on inputs that reach each of its
// branches: a day refused by the checks, a day waiting for its results, a day taken from the
// results alone and with its entry file. A broken promise of the harness fails the test here.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

#define AQ_FUZZ_CHECK(condition) EXPECT_TRUE(condition) << #condition
#include "../../fuzz/history_harness.h"

namespace {

TEST(HistoryFuzzHarness, EveryBranchKeepsItsPromises) {
    const std::string results = aptest::ReadBytes(aptest::RealData("K240401.TXT"));
    const std::string entry = aptest::ReadBytes(aptest::RealData("B240401.TXT"));
    const std::string sep(apfuzz::kHistorySeparator);
    const std::size_t begin = results.find("24KBGN\r\n") + 8;
    const std::string placeholder = results.substr(0, begin) + results.substr(results.find("\r\n", begin));
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"empty", ""},
        {"a web page", "<html><body>Not Found</body></html>" + sep + entry},
        {"results without races", "STARTK\r\nFINALK\r\n"},
        {"results alone", results},
        {"results and entry", results + sep + entry},
        {"results and a cut entry file", results + sep + entry.substr(0, 5000)},
        {"results before the last race", placeholder + sep + entry},
        {"two separators", results + sep + sep + entry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(apfuzz::HistoryIngestion(c.input));
    }
}

}  // namespace
