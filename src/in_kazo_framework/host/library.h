// What the callbacks and the exports of one library have in common.
#pragma once

#include "in_kazo_framework/kazo_config.h"
#include "in_kazo_framework/kazo_player.h"

#include <memory>

namespace kazo {

inline constexpr int bitsPerSample = 16;

// From Init to Quit.
extern std::unique_ptr<KazoConfig> kazoConfig;

// Throws outside that time.
KazoConfig& GetConfig();

// A file name as the host passes it. Null names no file.
std::filesystem::path HostPath(const char* fileName);
std::filesystem::path HostPath(const wchar_t* fileName);

// A player that is ready to render with the present settings, for playback or for a transcoder. Throws if there cannot
// be one.
std::unique_ptr<KazoPlayer> LoadPlayer(const std::filesystem::path& path, bool transcoding = false);

// Length plus fade, as the host counts them.
int TotalLengthMs(const KazoFile& file);

// No exception may unwind into the host, so everything that it calls goes through one of these.
template <typename Result, typename Work>
Result Shielded(Result failure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

template <typename Work>
void Shielded(Work work) noexcept {
    try {
        work();
    } catch (...) {
        // The host has no way to hear of it.
    }
}

} // namespace kazo
