// Numbers and times as tags and settings spell them. None of this depends on the locale.
#pragma once

#include "common/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace kazo {

// The number that `text` starts with, after blanks and a sign: "+1.5 dB" is 1.5. Nothing if there is none or it does
// not fit. For int, u32 and double.
template <typename T>
std::optional<T> ParseNumber(std::string_view text);

// As "%f" prints it.
std::string FormatFixed(double value);

// "1.500" becomes "1.5", and "2.000" becomes "2".
std::string TrimTrailingZeros(std::string text);

// Reads [[h:]m:]s[.fraction], with a comma or a point. Nothing if it is malformed.
std::optional<u32> ParseTime(std::string_view text);
// The same, with 0 for malformed text.
u32 TimeStringToMs(std::string_view text);
std::string MsToTimeString(u32 ms);

} // namespace kazo
