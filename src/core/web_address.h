// The one rule for a web address the program will use: the home page it opens in the browser and
// the base addresses the official files are fetched from.
#pragma once

#include <string_view>

namespace ap {

// True for an http or https address with a host: after blanks at either end are cut, the scheme
// "http" or "https" in any letter case (as URL schemes compare), "://", then a host that is not
// empty (what follows up to the first "/", "?" or "#", less any "user@" before it and any ":port"
// after it). An address holding a blank or a control character anywhere else is refused.
bool IsWebAddress(std::u16string_view address);

}  // namespace ap
