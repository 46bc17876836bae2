// What the Sound View says about one channel. The window that shows it is ui/sound_view.h.
#pragma once

#include "in_vindle/sound_view_link.h"

#include <string>

namespace kazo {

// As constructed, it is the row of an idle channel.
struct SoundViewRow {
    static constexpr int gaugeRange = 128;

    static SoundViewRow Describe(const ChannelSnapshot& channel, int channelNumber, bool showVolumeFraction);

    int volumeGauge = 0;
    std::string volumeText = "---";
    std::string repeatText = "---";
    std::string stateText = "NONE";
    std::string timerText = "---";

    int panGauge = 0;
    std::string panText = "---";
    std::string formatText = "---";
    std::string loopStartText = "---";
    std::string positionText = "---";
};

} // namespace kazo
