// All that a player and the Sound View share. Both own it, so neither depends on the other being there.
#pragma once

#include "in_kazo_framework/guarded.h"
#include "in_vindle/sequencer/channel.h"

#include <atomic>
#include <functional>
#include <memory>

namespace kazo {

// What the view shows of a channel.
struct ChannelSnapshot {
    ncsf::ChannelState state = ncsf::ChannelState::None;
    ncsf::SoundControl control{};
    u16 timer = 0;
    s32 position = 0;
    u32 loopStart = 0;
    u32 totalLength = 0;
};

using ChannelSnapshots = std::array<ChannelSnapshot, ncsf::channelCount>;

struct SoundViewLink {
    Guarded<ChannelSnapshots> channels; // Published after every buffer.
    std::atomic<u32> mutes = 0;         // Read before every buffer. Bit i leaves channel i out of the mix.
};

// How a player reaches the process's one Sound View, from whichever thread drives it.
struct SoundViewControl {
    // In place of any that is open.
    std::function<void(std::shared_ptr<SoundViewLink>)> show = [](const std::shared_ptr<SoundViewLink>&) {};
    // Whichever player's it is. Does not throw.
    std::function<void()> close = [] {};
};

} // namespace kazo
