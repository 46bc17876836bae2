#include "in_kazo_framework/platform/files.h"

#include <algorithm>
#include <ios>

#include <sys/stat.h>
#include <unistd.h>

namespace kazo {

std::filesystem::path PathFromCodePage(const std::string& name) {
    return name;
}

std::string PathToCodePage(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path PathFromUtf8(const std::string& name) {
    return name;
}

void RewriteFile(const std::filesystem::path& path, std::initializer_list<std::span<const u8>> pieces) {
    struct stat old {};
    std::string temporary = path.string() + ".XXXXXX";
    const int file = stat(path.c_str(), &old) == 0 && (old.st_mode & S_IWUSR) ? mkstemp(temporary.data()) : -1;
    if (file < 0)
        throw std::ios_base::failure("Unable to write the file.");

    const auto writePiece = [&](std::span<const u8> piece) {
        return write(file, piece.data(), piece.size()) == std::ssize(piece);
    };
    const bool written = std::ranges::all_of(pieces, writePiece) && fchmod(file, old.st_mode) == 0 && fsync(file) == 0;
    close(file);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw std::ios_base::failure("Unable to write the file.");
    }
}

} // namespace kazo
