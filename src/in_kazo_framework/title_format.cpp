#include "in_kazo_framework/title_format.h"

namespace kazo {
namespace {

constexpr unsigned maxSectionDepth = 9;

std::size_t FindSectionEnd(std::string_view text, std::size_t start) {
    unsigned open = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '[')
            ++open;
        else if (text[i] == ']' && --open == 0)
            return i;
    }
    return std::string_view::npos;
}

// Depth 0 is the whole format, which is always kept and marks its missing tags.
std::string FormatTitleSection(const TagList& tags, std::string_view section, unsigned depth) {
    std::string result;
    bool found = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const bool isTag = section[i] == '%';
        if (!isTag && (section[i] != '[' || depth == maxSectionDepth)) {
            result += section[i];
            continue;
        }

        const std::size_t end = isTag ? section.find('%', i + 1) : FindSectionEnd(section, i);
        if (end == std::string_view::npos)
            break;
        const std::string_view inside = section.substr(i + 1, end - i - 1);
        if (isTag) {
            const std::string value = tags.Get(inside);
            found |= !value.empty();
            result += value.empty() && depth == 0 ? "???" : value;
        } else {
            result += FormatTitleSection(tags, inside, depth + 1);
        }
        i = end;
    }
    return found || depth == 0 ? result : std::string();
}

} // namespace

std::string FormatTitle(const TagList& tags, std::string_view format) {
    return FormatTitleSection(tags, format, 0);
}

} // namespace kazo
