// The exports that decode a file to PCM for other parts of the host, with a player of their own.

#include "in_kazo_framework/host/exports.h"
#include "in_kazo_framework/host/library.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

namespace kazo {
namespace {

constexpr std::size_t frameSize = KazoPlayer::outputFrameSize;
// In bytes, as `Read` counts in the units of the host's buffer.
constexpr std::size_t blockSize = hostBlockFrames * frameSize;

// What a handle points to.
class ExtendedRead {
public:
    explicit ExtendedRead(const std::filesystem::path& path) : player(LoadPlayer(path, true)) {}

    // -1, for unknown, if the host could not count that far.
    int Size() const {
        const u64 size = player->GetTotalFrames() * frameSize;
        return size <= INT_MAX ? static_cast<int>(size) : -1;
    }

    int SampleRate() const { return static_cast<int>(player->GetSampleRate()); }

    // Only leaves the position for the next `Read`, so the player is touched by the decoding
    // thread alone and the caller does not wait for the seek.
    void RequestSeek(int positionMs) { extendedReadSeek = positionMs; }

    std::size_t Read(std::span<char> destination, const KazoPlayer::StopRequest& killed) {
        if (int target = extendedReadSeek; target != noSeek) {
            // A seek cut short by the host returns before the request is cleared, so that the next
            // call starts it again.
            if (player->Seek(std::max(target, 0), killed))
                return 0;
            // Clears the request only if it is still the one just served. If 9000 arrives during a
            // seek to 5000, the exchange fails and 9000 waits for the next call.
            extendedReadSeek.compare_exchange_strong(target, noSeek);
        }

        // Whole blocks only, unless not even one fits.
        std::array<s16, blockSize / sizeof(s16)> block;
        // A destination smaller than a block shortens the span, so the first pass cannot write
        // past it either.
        const std::span samples(block.data(), std::min(destination.size(), blockSize) / sizeof(s16));
        std::size_t filled = 0;
        bool ended = false;
        do {
            unsigned frames = 0;
            ended = player->FillBuffer(samples, frames);
            // Decoding goes through `block` because the host's `char` buffer need not be aligned
            // for 16-bit samples.
            std::memcpy(destination.data() + filled, samples.data(), frames * frameSize);
            filled += frames * frameSize;
        } while (!ended && !killed() && filled + blockSize < destination.size());
        return filled;
    }

private:
    static constexpr int noSeek = -1;

    const std::unique_ptr<KazoPlayer> player;
    std::atomic<int> extendedReadSeek = noSeek;
};

template <typename Char>
void* Open(const Char* fileName, int* size, int* bits, int* channels, int* sampleRate) {
    // The result type is spelled out, since `nullptr` alone would deduce `std::nullptr_t`. A track
    // that cannot be loaded throws in here and gives the host a null handle.
    return Shielded<void*>(nullptr, [&] {
        auto read = std::make_unique<ExtendedRead>(HostPath(fileName));
        const auto report = [](int* destination, int value) {
            if (destination)
                *destination = value;
        };
        report(size, read->Size());
        report(bits, bitsPerSample);
        report(channels, KazoPlayer::channelCount);
        report(sampleRate, read->SampleRate());
        // From here the host owns the object, and `winampGetExtendedRead_close` must delete it.
        return read.release();
    });
}

} // namespace
} // namespace kazo

using kazo::ExtendedRead;

void* winampGetExtendedRead_open(const char* fileName, int* size, int* bitsPerSample, int* channels, int* sampleRate) {
    return kazo::Open(fileName, size, bitsPerSample, channels, sampleRate);
}

void* winampGetExtendedRead_openW(const wchar_t* fileName, int* size, int* bitsPerSample, int* channels,
                                  int* sampleRate) {
    return kazo::Open(fileName, size, bitsPerSample, channels, sampleRate);
}

std::size_t winampGetExtendedRead_getData(void* handle, char* destination, std::size_t size,
                                          const volatile int* killFlag) {
    if (!handle || !destination)
        return 0;
    // With a plain 0 the result would be deduced as `int` and the byte count narrowed.
    return kazo::Shielded<std::size_t>(0, [&] {
        // The flag is read afresh at each poll; a null pointer means that the host never
        // interrupts.
        return static_cast<ExtendedRead*>(handle)->Read({destination, size}, [&] { return killFlag && *killFlag; });
    });
}

int winampGetExtendedRead_setTime(void* handle, int positionMs) {
    if (handle)
        static_cast<ExtendedRead*>(handle)->RequestSeek(positionMs);
    return 1;
}

// Null is harmless to `delete`. No other call may still be using the handle.
void winampGetExtendedRead_close(void* handle) {
    delete static_cast<ExtendedRead*>(handle);
}
