#include "in_kazo_framework/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace kazo {
namespace {

bool IsAllDigitsOrDot(std::string_view text) {
    return text.find_first_not_of("0123456789.") == std::string_view::npos;
}

template <typename T>
std::optional<T> ParseTimeField(std::string_view field) {
    if (field.empty())
        return T{};
    return IsAllDigitsOrDot(field) ? ParseNumber<T>(field) : std::nullopt;
}

std::string ZeroPadded(u32 value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return std::string(width - digits.size(), '0') + digits;
}

} // namespace

template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    T value;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{})
        return std::nullopt;
    return value;
}

template std::optional<int> ParseNumber(std::string_view);
template std::optional<u32> ParseNumber(std::string_view);
template std::optional<double> ParseNumber(std::string_view);

std::string FormatFixed(double value) {
    std::array<char, std::numeric_limits<double>::max_exponent10 + 16> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return {text.data(), result.ptr};
}

std::string TrimTrailingZeros(std::string text) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.'))
        text.pop_back();
    return text;
}

std::optional<u32> ParseTime(std::string_view text) {
    // Each field that turns up moves the earlier one from minutes to hours. Further colons stay with the seconds.
    std::string_view hoursText, minutesText;
    for (int field = 0; field < 2; ++field) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            break;
        hoursText = minutesText;
        minutesText = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    std::string secondsText(text);
    if (const std::size_t comma = secondsText.find(','); comma != std::string::npos)
        secondsText[comma] = '.';

    const auto hours = ParseTimeField<u32>(hoursText);
    const auto minutes = ParseTimeField<u32>(minutesText);
    const auto seconds = ParseTimeField<double>(secondsText);
    if (!hours || !minutes || !seconds)
        return std::nullopt;

    const double ms = std::floor((*hours * 3600.0 + *minutes * 60.0 + *seconds) * 1000 + 0.5);
    if (ms > std::numeric_limits<u32>::max())
        return std::nullopt;
    return static_cast<u32>(ms);
}

u32 TimeStringToMs(std::string_view text) {
    return ParseTime(text).value_or(0);
}

std::string MsToTimeString(u32 ms) {
    const u32 hours = ms / 3'600'000;
    const u32 minutes = ms / 60'000 % 60;
    const u32 seconds = ms / 1000 % 60;

    std::string whole;
    if (hours != 0)
        whole = std::to_string(hours) + ':' + ZeroPadded(minutes, 2) + ':' + ZeroPadded(seconds, 2);
    else if (minutes != 0)
        whole = std::to_string(minutes) + ':' + ZeroPadded(seconds, 2);
    else
        whole = std::to_string(seconds);
    return TrimTrailingZeros(whole + '.' + ZeroPadded(ms % 1000, 3));
}

} // namespace kazo
