// How a failure inside XGBoost reaches the user: our words and the library's message, never its
// time stamp, source position or stack trace. The loader and the training share it.
#pragma once

#include <string>

namespace ap {

// The first line of XGBoost's last error without its "[hh:mm:ss] file:line: " head; "不明なエラー"
// when it says nothing.
std::string XGBoostErrorText();
// ModelError "XGBoost のエラー（…）" for a status other than 0.
void CheckXGBoost(int status);

}  // namespace ap
