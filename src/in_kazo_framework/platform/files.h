// What differs about files between Windows and the native build.
#pragma once

#include "common/types.h"

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

namespace kazo {

// A file name in the system code page. Natively it is taken as it is.
std::filesystem::path PathFromCodePage(const std::string& name);
// The other way round, for messages: characters that the code page lacks are replaced.
std::string PathToCodePage(const std::filesystem::path& path);
// Bytes that are not UTF-8 give a name that no file has.
std::filesystem::path PathFromUtf8(const std::string& name);

// Writes the pieces to a new file beside `path`, which then takes its place. Throws std::ios_base::failure, and leaves
// the old file whole and no new one, if `path` is write-protected or anything goes wrong.
void RewriteFile(const std::filesystem::path& path, std::initializer_list<std::span<const u8>> pieces);

} // namespace kazo
