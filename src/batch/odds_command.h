// The command `odds`: the public's prices of a race beside the learned model's probabilities
// (`odds ENTRY --venue V --race R`), or every race of a day fetched once into the record of the
// history database (`odds --day DATE --venues LIST --record FILE.db`).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

// `args` starts with the word "odds".
int RunOddsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   std::u16string_view currentFolder = {});

}  // namespace ap
