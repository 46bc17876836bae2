#include "in_kazo_framework/platform/files.h"

#include "in_kazo_framework/platform/wide_text.h"

#include <algorithm>
#include <ios>

#include <windows.h>

namespace kazo {
namespace {

// The name is short, so that it fits wherever the old file's does, and never one that is taken.
HANDLE CreateBeside(const std::filesystem::path& path, std::filesystem::path& name) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = path.parent_path() / ("~" + std::to_string(attempt) + ".tmp");
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

// The C++ library's own conversion does not know the system code page.
std::filesystem::path PathFromCodePage(const std::string& name) {
    return CodePageToWString(name);
}

std::string PathToCodePage(const std::filesystem::path& path) {
    return WStringToCodePage(path.native());
}

std::filesystem::path PathFromUtf8(const std::string& name) {
    return Utf8ToWString(name);
}

void RewriteFile(const std::filesystem::path& path, std::initializer_list<std::span<const u8>> pieces) {
    // A file that has gone has all attributes.
    const bool writable = !(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
    std::filesystem::path temporary;
    const HANDLE file = writable ? CreateBeside(path, temporary) : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        throw std::ios_base::failure("Unable to write the file.");

    const auto writePiece = [&](std::span<const u8> piece) {
        DWORD count = 0;
        return piece.empty() || (WriteFile(file, piece.data(), piece.size(), &count, nullptr) && count == piece.size());
    };
    const bool written = std::ranges::all_of(pieces, writePiece) && FlushFileBuffers(file);
    CloseHandle(file);
    if (!written || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        throw std::ios_base::failure("Unable to write the file.");
    }
}

} // namespace kazo
