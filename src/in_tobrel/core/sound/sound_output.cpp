/*
 * Carries mixed frames from the sound unit to the selected output. spu_queueFrames puts them into
 * the synchronizer, unless the output has its own fetch; spu_flushToOutput draws out as many as
 * there is room for and writes them. For the 2SF output they land in snd2sfBuffer, from which
 * snd2sf_read takes them as bytes. An output must have been selected first, or queueing and
 * flushing do nothing.
 */
#include "in_tobrel/core/sound/sound_output.h"

#include "common/bytes.h"

#include <algorithm>

namespace kazo::nds {
namespace {

constexpr int spuOutputVolume = 100;

const SoundOutputInterface* spuOutput = nullptr;
std::vector<s16> spuFlushBuffer;

Bytes snd2sfBuffer;
// A view into snd2sfBuffer of what is still to be read. Resizing the buffer may move its storage,
// so opening has to reset this too.
std::span<const u8> snd2sfUnread;

int snd2sf_open(int samples) {
    snd2sfBuffer.resize(samples * sizeof(s16));
    snd2sfUnread = {};
    return 0;
}

// Always the whole buffer: it is written only when it has been used up.
u32 snd2sf_freeSpace() {
    return static_cast<u32>(snd2sfBuffer.size() / bytesPerFrame);
}

void snd2sf_write(const s16* frames, u32 count) {
    // Frames beyond the buffer's size are cut off. Each write starts at the front again and
    // replaces whatever was unread.
    const std::size_t size = std::min(count, snd2sf_freeSpace()) * bytesPerFrame;
    std::memcpy(snd2sfBuffer.data(), frames, size);
    snd2sfUnread = std::span(snd2sfBuffer).first(size);
}

} // namespace

constexpr SoundOutputInterface soundOutput2sf = {
    .id = 1,
    .name = "2sf Sound Interface",
    .open = snd2sf_open,
    .close = [] {},
    .write = snd2sf_write,
    .freeSpace = snd2sf_freeSpace,
    .mute = [] {},
    .unmute = [] {},
    .setVolume = [](int) {},
    .clear = nullptr,
    .fetch = nullptr,
    .postProcess = nullptr,
};

// Its fetch drops the frames before they reach the synchronizer, and its postProcess yields none,
// so nothing piles up while it is selected.
constexpr SoundOutputInterface soundOutputDummy = {
    .id = 0,
    .name = "Dummy Sound Interface",
    .open = [](int) { return 0; },
    .close = [] {},
    .write = [](const s16*, u32) {},
    .freeSpace = [] { return static_cast<u32>(spu_nativeRate / 60.0 + 5.0); },
    .mute = [] {},
    .unmute = [] {},
    .setVolume = [](int) {},
    .clear = [] {},
    .fetch = [](s16*, u32, ISynchronizingAudioBuffer&) {},
    .postProcess = [](s16*, u32, ISynchronizingAudioBuffer&) { return 0u; },
};

const std::unique_ptr<ISynchronizingAudioBuffer> spuSynchronizer = createNullSynchronizer();

int spuOutputId = -1;
int spuBufferFrames = 0;

int spu_selectOutput(int outputId, int bufferFrames) {
    // The old output is closed first, and spuOutput stays null until the new one has opened. After
    // a failure there is thus no output at all, though the id and buffer size are already those
    // asked for.
    spu_closeOutput();
    spuOutputId = outputId == -1 ? soundOutputDummy.id : outputId;
    spuBufferFrames = bufferFrames;

    const auto chosen = std::ranges::find(soundOutputList, spuOutputId, &SoundOutputInterface::id);
    if (chosen == soundOutputList.end() || (*chosen)->open(bufferFrames * samplesPerFrame) == -1)
        return -1;
    spuOutput = *chosen;
    spuOutput->setVolume(spuOutputVolume);
    return 0;
}

void spu_closeOutput() {
    if (spuOutput)
        spuOutput->close();
    spuOutput = nullptr;
}

void spu_queueFrames(s16* frames, u32 count) {
    if (!spuOutput)
        return;
    if (spuOutput->fetch)
        spuOutput->fetch(frames, count, *spuSynchronizer);
    else
        spuSynchronizer->enqueueSamples(frames, count);
}

void spu_flushToOutput() {
    // Room is counted in frames and capped by the size given at selection; the scratch buffer
    // needs samplesPerFrame values for each.
    const u32 room = spuOutput ? std::min<u32>(spuOutput->freeSpace(), spuBufferFrames) : 0;
    if (room == 0)
        return;
    spuFlushBuffer.resize(room * samplesPerFrame);
    s16* const frames = spuFlushBuffer.data();
    spuOutput->write(frames, spuOutput->postProcess ? spuOutput->postProcess(frames, room, *spuSynchronizer)
                                                    : spuSynchronizer->outputSamples(frames, room));
}

// Hands out at most what is left and keeps the remainder for the next call: with 60 bytes unread,
// a request for 100 returns 60, and the next one 0 until another write.
std::size_t snd2sf_read(std::span<u8> destination) {
    const std::size_t size = std::min(destination.size(), snd2sfUnread.size());
    std::copy_n(snd2sfUnread.begin(), size, destination.begin());
    snd2sfUnread = snd2sfUnread.subspan(size);
    return size;
}

} // namespace kazo::nds
