// One playing track: its player, the open output and the decode thread between them. The thread never blocks on the
// output, but polls it; pausing is the output's business.
#pragma once

#include "in_kazo_framework/host/winamp.h"
#include "in_kazo_framework/kazo_player.h"
#include "in_kazo_framework/platform/thread.h"

#include <atomic>
#include <memory>

namespace kazo {

class Playback {
public:
    // Throws, and leaves nothing open, if the output refuses or the thread cannot start.
    Playback(const In_Module& hostModule, std::unique_ptr<KazoPlayer> loadedPlayer);
    // Ends the thread, even in the middle of a seek, and closes the output.
    ~Playback();

    // Of several that come before the thread looks, the last one counts.
    void RequestSeek(int positionMs) { seekPosition = positionMs; }

    KazoPlayer& GetPlayer() { return *player; }

private:
    static constexpr int noSeek = -1;

    // The output module and the visualisation, open for as long as this lives.
    class OpenOutput {
    public:
        OpenOutput(const In_Module& hostModule, int sampleRate);
        ~OpenOutput();

        Out_Module* operator->() const { return &module; }

    private:
        const In_Module& host;
        Out_Module& module;
    };

    void PlayThread();
    void PlayToEnd();
    void SeekTo(int positionMs);
    bool HasRoomForBlock() const;
    bool RenderBlock();

    const In_Module& host;
    const std::unique_ptr<KazoPlayer> player;
    const int sampleRate;
    const OpenOutput output;

    std::atomic<bool> killThread = false;
    std::atomic<int> seekPosition = noSeek;
    const KazoPlayer::StopRequest stopRequested = [this] { return killThread.load(); };
    double decodePosMs = 0; // Of the sound that has been handed on.

    Thread playThread;
};

} // namespace kazo
