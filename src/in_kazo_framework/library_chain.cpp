// The walk along the "_lib" tags, which all three formats share.

#include "in_kazo_framework/kazo_player.h"
#include "in_kazo_framework/platform/files.h"

#include <algorithm>

namespace kazo {
namespace {

// The played file has depth 1. Files deeper than this are mapped, but their own libraries are not followed.
constexpr unsigned maxDepth = 10;
// Depth alone bounds nothing: a file that names itself in a few tags would be loaded millions of times. Nor does the
// count of files, since a few bytes of zlib stream may announce a program of hundreds of megabytes, zero-filled: the
// whole chain gets no more program than one file may have.
constexpr unsigned maxFiles = 256;

// Older rippers wrote the name in their code page, newer ones in UTF-8.
std::filesystem::path FindLibrary(const KazoFile& source, const std::string& tag) {
    const std::filesystem::path folder = source.GetFilename().parent_path();
    const std::string name = source.GetTagValue(tag);
    const std::filesystem::path path = folder / PathFromCodePage(name);
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) ? path : folder / PathFromUtf8(name);
}

u64 Spend(u64 left, const KazoFile& file) {
    return left - std::min<u64>(left, file.GetProgramSection().size());
}

} // namespace

bool KazoPlayer::LoadWithLibraries() {
    ChainBudget budget = {.files = maxFiles - 1, .programBytes = Spend(KazoFile::maxProgramSize, file)};
    return LoadWithLibraries(file, 1, budget);
}

bool KazoPlayer::LoadWithLibraries(const KazoFile& source, unsigned depth, ChainBudget& budget) {
    const auto names = [&](const std::string& tag) { return depth <= maxDepth && source.GetTagExists(tag); };
    const auto load = [&](const std::string& tag) {
        if (budget.files == 0)
            return false;
        --budget.files;
        const KazoFile library(FindLibrary(source, tag), format.layout, budget.programBytes);
        budget.programBytes = Spend(budget.programBytes, library);
        return LoadWithLibraries(library, depth + 1, budget);
    };

    if (names("_lib") && !load("_lib"))
        return false;
    if (!source.IsValidType(format.version) || !MapFileData(source))
        return false;
    for (unsigned number = 2;; ++number) {
        const std::string tag = "_lib" + std::to_string(number);
        if (!names(tag))
            return true;
        if (!load(tag))
            return false;
    }
}

} // namespace kazo
