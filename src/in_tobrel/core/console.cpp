#include "in_tobrel/core/console.h"

#include "in_tobrel/core/boot.h"
#include "in_tobrel/core/cartridge.h"
#include "in_tobrel/core/frame_loop.h"
#include "in_tobrel/core/settings.h"
#include "in_tobrel/core/sound/sound_output.h"
#include "in_tobrel/core/system.h"

#include <stdexcept>

namespace kazo::nds {
namespace {

// The output's buffer: 546 frames, just under the sound of one video frame.
constexpr auto snd2sfFrameSamples = static_cast<u32>(spu_nativeRate / 59.837);

constexpr u32 jitBlockSize = 100;

} // namespace

Console::Console(std::span<const u8> cartridge, bool useJit) {
    if (cartridge.empty() || nds_startup() != 0)
        throw std::runtime_error("The DS could not be started.");
    spu_selectOutput(soundOutput2sf.id, snd2sfFrameSamples);
    spuSynchronizer->clear();

    nds_executing = false;
    nds_setCartridge(cartridge);
    ndsSettings.useJit = useJit;
    ndsSettings.jitMaxBlockSize = jitBlockSize;
    nds_reset();
    nds_executing = true;
}

Console::~Console() {
    nds_executing = false;
    nds_clearCartridge();
    nds_shutdown();
}

void Console::Render(std::span<u8> output) {
    for (output = output.subspan(snd2sf_read(output)); !output.empty(); output = output.subspan(snd2sf_read(output)))
        Refill();
}

void Console::Refill() {
    // A video frame makes a little more than a buffer holds, so now and then the queue has enough without one.
    if (const std::size_t queued = spuSynchronizer->size(); queued < snd2sfFrameSamples) {
        nds_runFrame();
        if (framesAhead > 0) {
            --framesAhead;
        } else if (spuSynchronizer->size() == queued && (!nds_executing || nds_sleeping)) {
            constexpr std::array<s16, snd2sfFrameSamples * samplesPerFrame> silence{};
            spuSynchronizer->enqueueSamples(silence.data(), snd2sfFrameSamples);
        }
    }
    spu_flushToOutput();
}

} // namespace kazo::nds
