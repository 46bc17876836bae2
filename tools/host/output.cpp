/*
 * Provides the output module and hooks that a plug-in calls, and stores what they receive in one
 * shared state. Access goes through an Output, which holds the mutex while it lives, so the decode
 * thread and the reader take turns. The mutex is not recursive: code that holds an Output must not
 * call Record or make another one.
 */
#include "host/output.h"

#include <algorithm>

namespace kazo::host {
namespace {

constexpr int latencyMs = 500;
constexpr std::size_t frameSize = 2 * sizeof(s16);
constexpr std::size_t bufferFrames = 16384;

std::mutex stateMutex;
OutputState state;

// Builds text such as "Pause(1)"; the comma is left out while the name still ends with the opening
// bracket. It locks only for its last statement.
void Record(std::string name, std::initializer_list<int> arguments = {}) {
    name += '(';
    for (const int argument : arguments)
        name.append(name.ends_with('(') ? "" : ", ").append(std::to_string(argument));
    Output()->calls.push_back(name + ')');
}

int Open(int sampleRate, int channels, int bitsPerSample, int bufferMs, int prebufferMs) {
    // Comes before the Output below, as it takes the same lock. A refused call is therefore
    // recorded too.
    Record("Open", {sampleRate, channels, bitsPerSample, bufferMs, prebufferMs});
    const Output output;
    if (output->refusesOpen)
        return -1;
    output->open = true;
    output->sampleRate = sampleRate;
    output->samples.clear();
    output->flushedToMs = 0;
    return latencyMs;
}

void Close() {
    Record("Close");
    Output()->open = false;
}

int Write(char* bytes, int byteCount) {
    const auto* const samples = reinterpret_cast<const s16*>(bytes);
    const Output output;
    output->samples.insert(output->samples.end(), samples, samples + byteCount / sizeof(s16));
    return 0;
}

int CanWrite() {
    const Output output;
    // Write does not check the limit, so more may be held than it allows; the inner minimum then
    // gives 0 instead of wrapping around.
    const std::size_t room = output->frameLimit - std::min(output->frameLimit, output->Frames());
    // At most 16384 * 4 = 65,536 bytes, which also keeps the result within an int when there is no
    // limit.
    return static_cast<int>(std::min(room, bufferFrames) * frameSize);
}

int Pause(int pause) {
    Record("Pause", {pause});
    return !pause;
}

void Flush(int positionMs) {
    const Output output;
    output->samples.clear();
    output->flushedToMs = positionMs;
    ++output->flushCount;
}

int WrittenTime() {
    const Output output;
    // Flushed to 5000 ms and holding 22,050 frames at 44,100 Hz, it answers 5500. Testing `open`
    // first avoids dividing by the initial rate of zero.
    return output->open ? output->flushedToMs + static_cast<int>(u64{output->Frames()} * 1000 / output->sampleRate) : 0;
}

int RepeatFrames(short* samples, int frames, int, int, int) {
    // Doubles the frames in place, from the back so that none is overwritten before it is copied:
    // A B becomes A A B B. The buffer must have room for twice the frames.
    for (int frame = 2 * frames - 1; frame > 0; --frame)
        std::copy_n(samples + frame / 2 * 2, 2, samples + frame * 2);
    return 2 * frames;
}

Out_Module outModule = {
    .version = 0x10,
    .description = "Recorder",
    .id = 0,
    .hMainWindow = nullptr,
    .hDllInstance = nullptr,
    .Config = nullptr,
    .About = nullptr,
    .Init = nullptr,
    .Quit = nullptr,
    .Open = Open,
    .Close = Close,
    .Write = Write,
    .CanWrite = CanWrite,
    .IsPlaying = []() -> int { return Output()->draining; },
    .Pause = Pause,
    .SetVolume = [](int volume) { Record("SetVolume", {volume}); },
    .SetPan = [](int pan) { Record("SetPan", {pan}); },
    .Flush = Flush,
    .GetOutputTime = WrittenTime,
    .GetWrittenTime = WrittenTime,
};

} // namespace

Output::Output() : lock(stateMutex) {}

OutputState* Output::operator->() const {
    return &state;
}

void Output::Connect(In_Module& module) {
    module.SAVSAInit = [](int maxLatencyMs, int sampleRate) { Record("SAVSAInit", {maxLatencyMs, sampleRate}); };
    module.SAVSADeInit = [] { Record("SAVSADeInit"); };
    module.SAAddPCMData = [](void*, int, int, int) {};
    module.VSAAddPCMData = [](void*, int, int, int positionMs) { Output()->visualisedAtMs = positionMs; };
    module.VSASetInfo = [](int sampleRate, int channels) { Record("VSASetInfo", {sampleRate, channels}); };
    module.dsp_isactive = []() -> int { return Output()->dspActive; };
    module.dsp_dosamples = RepeatFrames;
    module.SetInfo = [](int bitRate, int kilohertz, int channels, int synchronised) {
        Record("SetInfo", {bitRate, kilohertz, channels, synchronised});
    };
    module.outMod = &outModule;
}

} // namespace kazo::host
