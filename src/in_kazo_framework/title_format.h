// Titles from tags: %name% stands for a tag, and a [section] is kept only if a tag directly inside it has a value.
#pragma once

#include "in_kazo_framework/tag_list.h"

namespace kazo {

// An unmatched "%" or "[" ends the format, or its section.
std::string FormatTitle(const TagList& tags, std::string_view format);

} // namespace kazo
