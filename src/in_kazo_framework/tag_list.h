// The name=value tags of a PSF container, and their text form. Names ignore ASCII case; everything is UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kazo {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const;
};

bool EqualsIgnoringCase(std::string_view left, std::string_view right);

class TagList {
public:
    // Reads the lines that follow "[TAG]". A name that is repeated gives one value of several lines.
    static TagList Parse(std::string_view text);
    std::string Serialize() const;

    // Whether a tag of this name would come back from its text form.
    static bool IsValidName(std::string_view name);

    // Creates the tag if need be.
    std::string& operator[](std::string_view name);
    // Empty if there is no such tag.
    std::string Get(std::string_view name) const;
    bool Exists(std::string_view name) const { return values.contains(name); }

    // The names in the order and the spelling of their first insertion.
    const std::vector<std::string>& GetKeys() const { return keys; }
    std::vector<std::string> GetTagLines() const;

private:
    std::map<std::string, std::string, CaseInsensitiveLess> values;
    std::vector<std::string> keys;
};

} // namespace kazo
