#include "in_kazo_framework/tag_list.h"

#include <algorithm>

namespace kazo {
namespace {

char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c >= 0x01 && c <= 0x20; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text after the last newline is a line too, even if it is empty.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1))
        visit(text.substr(0, end));
    visit(text);
}

} // namespace

bool CaseInsensitiveLess::operator()(std::string_view left, std::string_view right) const {
    return std::ranges::lexicographical_compare(left, right, {}, ToUpper, ToUpper);
}

bool EqualsIgnoringCase(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right, {}, ToUpper, ToUpper);
}

TagList TagList::Parse(std::string_view text) {
    TagList tags;
    ForEachLine(text, [&](std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals + 1 == line.size())
            return;
        const std::string_view name = Trim(line.substr(0, equals));
        if (name.empty())
            return;
        const bool repeated = tags.Exists(name);
        std::string& value = tags[name];
        if (repeated)
            value += '\n';
        value += Trim(line.substr(equals + 1));
    });
    return tags;
}

std::string TagList::Serialize() const {
    std::string text;
    for (const std::string& name : keys) {
        const std::string value = Get(name);
        ForEachLine(value, [&](std::string_view line) {
            // A line that ends at its "=" is skipped by readers. That is how an emptied tag goes away, but an empty
            // line inside a longer value needs a blank to survive.
            text.append(name).append("=").append(line.empty() && !value.empty() ? " " : line).append("\n");
        });
    }
    return text;
}

bool TagList::IsValidName(std::string_view name) {
    return !Trim(name).empty() && name.find_first_of("=\n") == std::string_view::npos;
}

std::string& TagList::operator[](std::string_view name) {
    const auto [entry, inserted] = values.try_emplace(std::string(name));
    if (inserted)
        keys.emplace_back(name);
    return entry->second;
}

std::string TagList::Get(std::string_view name) const {
    const auto entry = values.find(name);
    return entry == values.end() ? std::string() : entry->second;
}

std::vector<std::string> TagList::GetTagLines() const {
    std::vector<std::string> lines;
    for (const std::string& name : keys)
        lines.push_back(name + '=' + Get(name));
    return lines;
}

} // namespace kazo
