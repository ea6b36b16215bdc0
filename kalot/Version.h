#pragma once
// The version of KalotButton. The build reads it from here: this line is the one place it is
// written.

namespace kalot {

inline constexpr const char* VersionString = "0.1.0";

}  // namespace kalot
