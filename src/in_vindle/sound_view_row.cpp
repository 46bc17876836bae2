/*
 * Turns a snapshot of a channel into the texts and gauge values of its row. Describe leaves an
 * idle channel with the row's defaults and otherwise builds each field from the snapshot alone, so
 * it needs no access to the player. The helpers above it word the panning, the format and the
 * timer.
 */
#include "in_vindle/sound_view_row.h"

#include "in_kazo_framework/text.h"
#include "in_vindle/sequencer/units.h"

#include <cstdio>

namespace kazo {
namespace {

using namespace ncsf;
using std::to_string;

// These three are indexed by the values of their enums and must keep the same order.
constexpr const char* repeatModeNames[] = {"Manual", "Loop Infinite", "One-Shot", "Prohibited"};
// Psg has no entry here; FormatName deals with it before it gets to the index.
constexpr const char* formatNames[] = {"PCM8", "PCM16", "IMA-ADPCM"};
constexpr const char* stateNames[] = {"NONE", "START", "ATTACK", "DECAY", "SUSTAIN", "RELEASE"};

constexpr int stepsPerPeriod = 8;

std::string Explained(const std::string& value, const std::string& meaning) {
    return value + " (" + meaning + ")";
}

std::string PanText(int panning) {
    switch (panning) {
    case 0: return "L";
    case centrePan: return "C";
    case 127: return "R";
    // The distance from the centre: 32 reads L32, and 100 reads R36.
    default: return (panning < centrePan ? "L" : "R") + to_string(std::abs(panning - centrePan));
    }
}

std::string FormatName(const SoundControl& control, int channelNumber) {
    if (control.format != WaveFormat::Psg)
        return formatNames[static_cast<int>(control.format)];
    if (channelNumber < firstSquareChannel)
        return "PSG/Noise?";
    if (channelNumber >= firstNoiseChannel)
        return "Noise";
    // A duty of 3 is high for 4 of 8 steps, or 50%. A duty of 7 wraps to 0%.
    const int highSteps = (control.duty + 1) % stepsPerPeriod;
    return TrimTrailingZeros(FormatFixed(100.0 * highSteps / stepsPerPeriod)) + "% Square";
}

// The frequency is that of a square wave, whatever the channel plays. It is cut, not rounded, to one decimal.
std::string TimerText(u16 timer) {
    // The timer counts up to 0x10000, so a higher value is a higher pitch, and the divisor is at
    // least 1. $f000 leaves 4096 cycles a sample, about 511.38 Hz, shown as 511.3.
    std::string frequency = TrimTrailingZeros(FormatFixed(soundClock / (0x10000 - timer) / stepsPerPeriod));
    if (const std::size_t point = frequency.find('.'); point != std::string::npos)
        frequency.resize(point + 2);

    char digits[sizeof "$ffff"];
    std::snprintf(digits, sizeof digits, "$%04x", timer);
    return Explained(digits, frequency + " Hz");
}

} // namespace

SoundViewRow SoundViewRow::Describe(const ChannelSnapshot& channel, int channelNumber, bool showVolumeFraction) {
    // Relies on None and Start being the lowest states. A channel that is only about to start is
    // shown as idle.
    if (channel.state <= ChannelState::Start)
        return {};

    const SoundControl& control = channel.control;
    // Up to 128, the range of the gauge. A multiplier of 127 counts as 128, so with 2 shift bits
    // it gives 32, or 127/4 as a fraction.
    const int volume = Gain(control.volumeMultiplier) >> control.ShiftBits();
    const auto repeatMode = static_cast<int>(control.repeatMode);
    return {
        .volumeGauge = volume,
        .volumeText = showVolumeFraction
                          ? to_string(control.volumeMultiplier) + "/" + to_string(1 << control.ShiftBits())
                          : to_string(volume),
        .repeatText = Explained(to_string(repeatMode), repeatModeNames[repeatMode]),
        .stateText = stateNames[static_cast<int>(channel.state)],
        .timerText = TimerText(channel.timer),
        .panGauge = Gain(control.panning),
        .panText = PanText(control.panning),
        .formatText = Explained(to_string(static_cast<int>(control.format)), FormatName(control, channelNumber)),
        .loopStartText = "samp #" + to_string(channel.loopStart),
        .positionText = "samp #" + to_string(channel.position) + " / " + to_string(channel.totalLength),
    };
}

} // namespace kazo
