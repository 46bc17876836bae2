// Tests of the framework, through the loop format's DLL.
#pragma once

#include "fixtures/loop_format.h"
#include "plugin/plugin_test.h"

namespace kazo::test {

class LoopPluginTest : public PluginTest {
protected:
    static constexpr int rate = 8000;
    static constexpr int period = 3001; // Prime, so that no two positions that the tests visit sound alike.

    LoopPluginTest() : LoopPluginTest(usualIniFile) {}
    explicit LoopPluginTest(const std::filesystem::path& iniFile) : PluginTest(KAZO_LOOP_PLUGIN, iniFile) {
        Configure({{"SampleRate", std::to_string(rate)}});
    }

    static Sound Ramp(int firstFrame, int frames) {
        Sound sound;
        for (int frame = firstFrame; frame < firstFrame + frames; ++frame) {
            sound.push_back(static_cast<s16>(1000 + frame % period * 10));
            sound.push_back(static_cast<s16>(-sound.back()));
        }
        return sound;
    }

    std::filesystem::path RampFile(const std::string& tags, const std::filesystem::path& name = "ramp.loop") const {
        return folder.Write(name, fixtures::LoopFile(Ramp(0, period), tags));
    }

    // Leading silence that is neither whole blocks nor whole seconds, then sound with a quiet half second at 2 s of
    // playback. Playback, which skips the silence, hears Quiet(0, ...) from its start.
    static constexpr int leadingSilence = 1500;

    static Sound Quiet(int firstFrame, int frames) {
        Sound sound(leadingSilence * 2);
        const Sound before = Ramp(0, 2 * rate), after = Ramp(2 * rate, 2 * rate);
        sound.insert(sound.end(), before.begin(), before.end());
        sound.resize(sound.size() + rate);
        sound.insert(sound.end(), after.begin(), after.end());
        const auto first = sound.begin() + (leadingSilence + firstFrame) * 2;
        return {first, first + frames * 2};
    }

    std::filesystem::path QuietFile() const {
        return folder.Write("quiet.loop",
                            fixtures::LoopFile(Quiet(-leadingSilence, leadingSilence + rate * 9 / 2), ""));
    }
};

} // namespace kazo::test
