#include "ui/odds_source.h"

namespace ap {

OddsSource ProgramOddsSource() { return {}; }

}  // namespace ap
