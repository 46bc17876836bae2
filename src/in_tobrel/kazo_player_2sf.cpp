#include "in_tobrel/kazo_player_2sf.h"

#include "common/byte_reader.h"

#include <algorithm>

namespace kazo {
namespace {

// The largest cartridge there is.
constexpr u64 maxImageEnd = 512 << 20;
// The card takes the image's size for one byte less than it is, and derives its address mask from that.
constexpr std::size_t imageSlack = 10;

// Nothing is lost by a limit, since the sound of these frames is heard and not skipped.
constexpr int maxFramesAhead = 600;

} // namespace

bool KazoPlayer_2SF::MapFileData(const KazoFile& source) {
    if (source.GetProgramSection().empty())
        return true;
    ByteReader program(source.GetProgramSection());
    const u32 offset = program.Read<u32>();
    const auto bytes = program.ReadBytes(program.Read<u32>());
    if (u64{offset} + bytes.size() > maxImageEnd)
        return false;

    const std::size_t end = offset + bytes.size();
    if (romImage.empty() || romImage.size() < end)
        romImage.resize((romImage.empty() ? 0 : offset) + std::bit_ceil(end) + imageSlack);
    std::ranges::copy(bytes, romImage.begin() + offset);
    return true;
}

bool KazoPlayer_2SF::Load() {
    const int frames = std::clamp(GetFile().GetTagValueAsInt("_frames", -1), 0, maxFramesAhead);
    Terminate();
    if (!LoadWithLibraries() || romImage.empty())
        return false;

    console.emplace(romImage, /*useJit=*/true);
    console->RunFramesAhead(static_cast<u32>(frames));
    return KazoPlayer::Load();
}

void KazoPlayer_2SF::GenerateSamples(std::span<u8> buffer, unsigned offset, unsigned count) {
    if (console)
        console->Render(buffer.subspan(offset, count * outputFrameSize));
}

void KazoPlayer_2SF::Terminate() {
    console.reset();
    romImage.clear();
}

} // namespace kazo
