// `aquaprog-batch backtest DIR --from YYYY-MM-DD --to YYYY-MM-DD [--fan FILE | --fan-dir DIR]
// [--history FILE.db [--model FILE]] [-o FILE.csv | --json FILE]`: the back-test of the own forecast
// over the days of DIR, and with a history database the learned model's ways of buying beside it. A short
// summary goes to the output stream, the progress ("n / N 日目 date") to the error stream, the
// tables to a UTF-8 CSV file or a JSON file, written whole or not at all. Exit status as the other
// commands: 0 done, 1 a fault of the input (a missing folder, a file that cannot be written), 2 a
// wrong command line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

struct BacktestResult;
struct ModelStrategyFigures;

// `args` start with the word "backtest".
int RunBacktestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                       std::u16string_view currentFolder = {});

// The tables of a back-test as JSON (UTF-8): the span, the totals, the days and the breakdowns, and
// "model_strategies" when `model` holds the learned model's figures.
std::string BacktestJson(const BacktestResult& result, const std::vector<ModelStrategyFigures>& model = {});

}  // namespace ap
