// The program's version, as the forecast files, the printed forecasts and the windows name it.
#pragma once

namespace ap {

inline constexpr char16_t kProgramVersion[] = u"3.23";

}  // namespace ap
