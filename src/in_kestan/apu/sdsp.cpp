/*
 * Turns register writes, sample data and clocks into 16-bit stereo pairs for the output ring.
 * `advance` picks the interpolation and the echo memory, and `run` splits the clocks into whole
 * samples and stray phases; both routes end in `runAction`, which looks up a phase's steps in a
 * table at compile time. The steps hand their work on through one shared `SDspSample`, so their
 * order is part of the behaviour: a voice is fetched, decoded, shaped and summed over several
 * phases, then the echo steps mix the result and push it. `bindRam` has to come before the first
 * `advance`.
 */
#include "in_kestan/apu/sdsp.h"

#include "common/bits.h"
#include "in_kestan/apu/hermite_ring.h"
#include "in_kestan/snes_settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace kazo::snes {

SDsp sdsp;

// Indexed by register address, a row for each high digit. `loadRegisters` copies it directly,
// without the side effects of `writeRegister`.
const u8 sdsp_resetRegisters[128] = {
    0x45, 0x8B, 0x5A, 0x9A, 0xE4, 0x82, 0x1B, 0x78, 0x00, 0x00, 0xAA, 0x96, 0x89, 0x0E, 0xE0, 0x80, //
    0x2A, 0x49, 0x3D, 0xBA, 0x14, 0xA0, 0xAC, 0xC5, 0x00, 0x00, 0x51, 0xBB, 0x9C, 0x4E, 0x7B, 0xFF, //
    0xF4, 0xFD, 0x57, 0x32, 0x37, 0xD9, 0x42, 0x22, 0x00, 0x00, 0x5B, 0x3C, 0x9F, 0x1B, 0x87, 0x9A, //
    0x6F, 0x27, 0xAF, 0x7B, 0xE5, 0x68, 0x0A, 0xD9, 0x00, 0x00, 0x9A, 0xC5, 0x9C, 0x4E, 0x7B, 0xFF, //
    0xEA, 0x21, 0x78, 0x4F, 0xDD, 0xED, 0x24, 0x14, 0x00, 0x00, 0x77, 0xB1, 0xD1, 0x36, 0xC1, 0x67, //
    0x52, 0x57, 0x46, 0x3D, 0x59, 0xF4, 0x87, 0xA4, 0x00, 0x00, 0x7E, 0x44, 0x00, 0x4E, 0x7B, 0xFF, //
    0x75, 0xF5, 0x06, 0x97, 0x10, 0xC3, 0x24, 0xBB, 0x00, 0x00, 0x7B, 0x7A, 0xE0, 0x60, 0x12, 0x0F, //
    0xF7, 0x74, 0x1C, 0xE5, 0x39, 0x3D, 0x73, 0xC1, 0x00, 0x00, 0x7A, 0xB3, 0xFF, 0x4E, 0x7B, 0xFF, //
};

namespace {

constexpr double pi = std::numbers::pi;

s16 roundToS16(double value) {
    return static_cast<s16>(std::lround(value));
}

// A windowed sinc whose weights for each offset p are normalised so that the four taps that meet sum to 2048.
std::array<s16, 512> makeGaussTable() {
    std::array<double, 512> curve{};
    for (int n = 0; n < 512; ++n) {
        const double k = n + 0.5;
        // Filled from the top down, so entry 511 lies nearest the centre of the curve. The half
        // step in k keeps the divisor away from zero.
        curve[511 - n] = std::sin(pi * k / 800) *
                         (0.42 + 0.5 * std::cos(2 * pi * k / 1023) + 0.08 * std::cos(4 * pi * k / 1023)) / k;
    }
    std::array<s16, 512> table{};
    for (int index = 0; index < 512; ++index) {
        // The four entries that meet at p lie 256 steps apart on the curve, two on each side of
        // its centre. Offsets p and 255 - p pick the same four, so both halves of the table share
        // their divisors.
        const int p = index % 256;
        const double sum = curve[p] + curve[255 - p] + curve[256 + p] + curve[511 - p];
        table[index] = roundToS16(2048 * curve[index] / sum);
    }
    return table;
}

// The Catmull-Rom weights of the outer and inner points, for t = o / 256.
std::array<s16, 514> makeCubicTable() {
    // Outer weights fill entries 0 to 256, inner ones 257 to 513. Both runs include t = 1 because
    // `interpolate` reads them mirrored for the two newer points: at o = 0 it takes entries 513
    // and 256, both 0, and in[1] alone counts, with weight 2048.
    std::array<s16, 514> table{};
    for (int o = 0; o <= 256; ++o) {
        const double t = o / 256.0;
        table[o] = roundToS16(2048 * (-t * t * t + 2 * t * t - t) / 2);
        table[257 + o] = roundToS16(2048 * (3 * t * t * t - 5 * t * t + 2) / 2);
    }
    // The inner weights of a point and of its neighbour then sum to exactly 2048 at the start.
    table[260] = 2048;
    return table;
}

// Tap 3 of row 0 lands exactly on u = 0, where the quotient would be 0 / 0; 1 is its limit.
double sinc(double u) {
    return u == 0 ? 1.0 : std::sin(pi * u) / (pi * u);
}

// Eight taps a row, centred between taps 3 and 4: a sinc with its cut at 0.95 of Nyquist, under a raised cosine.
std::array<s16, 2048> makeSincTable() {
    std::array<s16, 2048> table{};
    for (int row = 0; row < 256; ++row) {
        double weights[8];
        double sum = 0;
        for (int k = 0; k < 8; ++k) {
            // The distance in samples from the output point to tap k: in row 128, taps 3 and 4 lie
            // at -0.5 and 0.5. Dividing by the sum below brings each row to about 16384, which the
            // shift by 14 in `interpolate` takes out again.
            const double x = k - 3 - row / 256.0;
            weights[k] = sinc(0.95 * x) * (0.5 + 0.5 * std::cos(pi * x / 3.5));
            sum += weights[k];
        }
        for (int k = 0; k < 8; ++k)
            table[row * 8 + k] = roundToS16(16384 * weights[k] / sum);
    }
    return table;
}

// `inverse` is 2^64 / period, rounded up: a 32-bit n is a multiple of the period exactly when n * inverse, modulo
// 2^64, is below `inverse`. Nine rates are tested a sample, and a division for each would be the S-DSP's slowest step.
struct Rate {
    // For a period of 3 this is 0x5555555555555556. Then n = 3 gives 2 after the wrap, which is
    // below it, while n = 4 gives 2 more than it and fails.
    u64 inverse;
    // Added to the counter before the test: it moves the samples on which a rate fires, not how
    // often it does.
    u32 offset;
};

// Rate 0 must never fire. The counter stays within 0 to 30719, so with an offset of 1 the sum runs
// from 1 to 30720 and never reaches a multiple of 30721.
constexpr std::array<Rate, 32> rateTable = [] {
    constexpr u32 periods[32] = {30721, 2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256, 192, 160, 128, 96, 80,
                                 64,    48,   40,   32,   24,   20,  16,  12,  10,  8,   6,   5,   4,   3,   2,  1};
    constexpr u32 offsets[3] = {0, 1040, 536};
    std::array<Rate, 32> rates{};
    for (u32 rate = 0; rate < 32; ++rate)
        rates[rate] = {~u64{0} / periods[rate] + 1, rate == 0 ? 1 : rate >= 30 ? 0 : offsets[(rate - 1) % 3]};
    return rates;
}();

namespace Reg {
// Offsets within a voice's block of 16 registers; `voiceReg` adds 0x10 times the voice. The
// constants after these are full addresses.
constexpr u32 VOLL = 0x0 /* VOLR follows */, PITCHL = 0x2, PITCHH = 0x3, SRCN = 0x4, ADSR1 = 0x5, ADSR2 = 0x6,
              GAIN = 0x7, ENVX = 0x8, OUTX = 0x9;
constexpr u32 MVOLL = 0x0C, MVOLR = 0x1C, EVOLL = 0x2C, EVOLR = 0x3C, KON = 0x4C, KOFF = 0x5C, FLG = 0x6C, ENDX = 0x7C,
              EFB = 0x0D, PMON = 0x2D, NON = 0x3D, EON = 0x4D, DIR = 0x5D, ESA = 0x6D, EDL = 0x7D;
constexpr u32 firCoefficient(int k) {
    return 0x0F + 0x10 * k;
}
} // namespace Reg

namespace Flg {
constexpr u32 softReset = 0x80, mute = 0x40, echoWritesOff = 0x20;
}

s32 signedByte(u8 value) {
    return static_cast<s8>(value);
}

// Wraps to 16 bits where `saturate16` clips: 40000 becomes -25536 here and 32767 there. The two
// are not interchangeable in the sums below.
s32 s16Of(s32 value) {
    return static_cast<s16>(value);
}

// The S-DSP's sums and samples seldom clip, so a test of whether the value fits, taken on a branch that predicts well,
// beats working out both bounds every time: the sample runs some fifty of these, and with the branchless `clamp16`
// a whole track played some 6% slower. `clamp16` stays branchless for the other engines.
[[gnu::always_inline]] inline s32 saturate16(s32 value) {
    if (s16Of(value) == value) [[likely]]
        return value;
    return value < 0 ? -32768 : 32767;
}

// --- The phase schedule -----------------------------------------------------------------------------------------

enum class Step : u8 {
    // V steps belong to a voice, E steps to the echo unit and M steps to shared state; the number
    // of an E or M step is the phase it runs in. V3 is V3a, V3b and V3c in one phase, which voice
    // 0 alone has spread over phases 22, 25 and 30.
    None,
    V1,
    V2,
    V3,
    V3a,
    V3b,
    V3c,
    V4,
    V5,
    V6,
    V7,
    V8,
    V9,
    E22,
    E23,
    E24,
    E25,
    E26,
    E27,
    E28,
    E29,
    E30,
    M27,
    M28,
    M29,
    M30
};

// The default does nothing, so a row of the schedule may name fewer than four steps.
struct Action {
    Step step = Step::None;
    u8 voice = 0;
};

using Phase = std::array<Action, 4>;
using enum Step;

// Actions in a row run from left to right, and some rows depend on it. In phase 1, V6 of voice 0
// must read `workSample` before V3 of voice 1 replaces it; in phase 30, M30 must latch the key-on
// bits and step the counter before V3c of voice 0 uses them. Voices 1 to 7 follow one another
// three phases apart from V2 onwards, and a voice's V1 comes well before its V2.
constexpr std::array<Phase, 32> schedule = {{
    {{{V5, 0}, {V2, 1}}},
    {{{V6, 0}, {V3, 1}}},
    {{{V7, 0}, {V1, 3}, {V4, 1}}},
    {{{V8, 0}, {V5, 1}, {V2, 2}}},
    {{{V9, 0}, {V6, 1}, {V3, 2}}},
    {{{V7, 1}, {V1, 4}, {V4, 2}}},
    {{{V8, 1}, {V5, 2}, {V2, 3}}},
    {{{V9, 1}, {V6, 2}, {V3, 3}}},
    {{{V7, 2}, {V1, 5}, {V4, 3}}},
    {{{V8, 2}, {V5, 3}, {V2, 4}}},
    {{{V9, 2}, {V6, 3}, {V3, 4}}},
    {{{V7, 3}, {V1, 6}, {V4, 4}}},
    {{{V8, 3}, {V5, 4}, {V2, 5}}},
    {{{V9, 3}, {V6, 4}, {V3, 5}}},
    {{{V7, 4}, {V1, 7}, {V4, 5}}},
    {{{V8, 4}, {V5, 5}, {V2, 6}}},
    {{{V9, 4}, {V6, 5}, {V3, 6}}},
    {{{V1, 0}, {V7, 5}, {V4, 6}}},
    {{{V8, 5}, {V5, 6}, {V2, 7}}},
    {{{V9, 5}, {V6, 6}, {V3, 7}}},
    {{{V1, 1}, {V7, 6}, {V4, 7}}},
    {{{V8, 6}, {V5, 7}, {V2, 0}}},
    {{{V3a, 0}, {V9, 6}, {V6, 7}, {E22}}},
    {{{V7, 7}, {E23}}},
    {{{V8, 7}, {E24}}},
    {{{V3b, 0}, {V9, 7}, {E25}}},
    {{{E26}}},
    {{{M27}, {E27}}},
    {{{M28}, {E28}}},
    {{{M29}, {E29}}},
    {{{M30}, {V3c, 0}, {E30}}},
    {{{V4, 0}, {V1, 2}}},
}};

} // namespace

// `gaussRows` below is built from this table during start-up. Objects in one source file are
// initialised in the order of their definitions, so this one has to stay above it.
const std::array<s16, 512> sdsp_gaussTable = makeGaussTable();
const std::array<s16, 514> sdsp_cubicTable = makeCubicTable();
const std::array<s16, 2048> sdsp_sincTable = makeSincTable();

namespace {

// For each offset, the four Gaussian weights in the order of the points they weigh, oldest first: one row of a small
// table in place of four reads spread over the whole one.
const std::array<std::array<s32, 4>, 256> gaussRows = [] {
    const auto& g = sdsp_gaussTable;
    std::array<std::array<s32, 4>, 256> rows{};
    for (int o = 0; o < 256; ++o)
        rows[o] = {g[255 - o], g[511 - o], g[256 + o], g[o]};
    return rows;
}();

} // namespace

// --- Set-up -----------------------------------------------------------------------------------------------------

void SDsp::bindRam(u8* apuRam) {
    // Only the pointer is kept. The steps mask their addresses to 16 bits, so it must lead to a
    // full 64 KB that outlives its use here.
    ram = apuRam;
    loadRegisters(sdsp_resetRegisters);
    setVoiceSwitch(0xFFFF);
}

void SDsp::reset() {
    loadRegisters(sdsp_resetRegisters);
}

void SDsp::power(u8* apuRam) {
    bindRam(apuRam);
    reset();
    pendingClocks = 0;
}

// Restarts at phase 0 with voices in Release at envelope 0, and clears the separate echo buffer.
// The RAM, the output ring, the voice switch and the owed clocks are left alone.
void SDsp::loadRegisters(const u8 (&registers)[128]) {
    std::copy_n(registers, 128, dspRegisters);
    std::fill_n(&echoHistory[0][0], 32, 0);
    state = {};
    for (int v = 0; v < 8; ++v) {
        voices[v] = {};
        // Byte 0 of a block is its header, so the data starts at 1.
        voices[v].blockCursor = 1;
    }
    // These are normally latched late in a sample or on a register write. The first sample needs
    // them sooner, so they are taken from the new registers here.
    state.keyOnWritten = dspRegisters[Reg::KON];
    state.latchDir = dspRegisters[Reg::DIR];
    state.latchEchoStart = dspRegisters[Reg::ESA];
    phase = 0;
    std::fill_n(echoBuffer, sizeof echoBuffer, u8{0});
}

// `address` indexes the array as it stands, so it must be below 0x80; only `readRegister` masks
// it.
void SDsp::writeRegister(u32 address, u8 value) {
    dspRegisters[address] = value;
    switch (address & 0x0F) {
    // ENVX and OUTX pass through a pending value shared by the voices. Replacing it too means that
    // a write landing between V7 and V9, or between V6 and V8, is what the later step stores.
    case Reg::ENVX: state.pendingEnvx = value; break;
    case Reg::OUTX: state.pendingOutx = value; break;
    default: break;
    }
    if (address == Reg::KON)
        state.keyOnWritten = value;
    // Whatever the value, a write clears all eight flags. The pending copy has to go as well, or
    // the next V7 would bring the old flags back.
    if (address == Reg::ENDX)
        state.pendingEndx = dspRegisters[Reg::ENDX] = 0;
}

// --- Shared arithmetic ------------------------------------------------------------------------------------------

bool SDsp::rateFires(const SDspSample& s, u32 rate) {
    const Rate& entry = rateTable[rate];
    // A period of 1 wraps its inverse to 0, which every count passes.
    return u64{static_cast<u32>(s.rateCounter) + entry.offset} * entry.inverse <= entry.inverse - 1;
}

// Little-endian words whose second byte wraps to the start of the 64 KB.
s32 SDsp::readEcho(u32 address) {
    return static_cast<s16>(echoRam[address & 0xFFFF] | echoRam[(address + 1) & 0xFFFF] << 8);
}

void SDsp::writeEcho(u32 address, s32 value) {
    echoRam[address & 0xFFFF] = static_cast<u8>(value);
    echoRam[(address + 1) & 0xFFFF] = static_cast<u8>(value >> 8);
}

template <Interpolation mode>
[[gnu::always_inline]] inline s32 SDsp::interpolate(const SDspVoice& voice) const {
    // The whole part of the cursor counts from the oldest sample, at `historyIndex`. At most that
    // is 8 + 7 = 15, so even eight taps end at entry 22 of 24.
    const s32* in = &voice.decodedHistory[(voice.sampleCursor >> 12) + voice.historyIndex];
    // The top 8 of the 12 fraction bits choose the row of weights; the linear mode uses all 12.
    const s32 o = (voice.sampleCursor >> 4) & 0xFF;
    switch (mode) {
    case interpolationNone: return in[0] & ~1;
    case interpolationLinear: {
        const s32 f = voice.sampleCursor & 0xFFF;
        return saturate16((in[0] * (4096 - f) + in[1] * f) >> 12);
    }
    case interpolationCubic: {
        const auto& c = sdsp_cubicTable;
        return saturate16((c[o] * in[0] + c[257 + o] * in[1] + c[513 - o] * in[2] + c[256 - o] * in[3]) >> 11);
    }
    case interpolationSinc: {
        const s16* taps = &sdsp_sincTable[8 * o];
        s32 sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += taps[k] * in[k];
        return saturate16(sum >> 14);
    }
    case interpolationGaussian: break;
    }
    const std::array<s32, 4>& w = gaussRows[o];
    // The first three products wrap at 16 bits and only the last addition clips. Clipping
    // throughout would change the result for loud samples.
    const s32 partial = s16Of(((w[0] * in[0]) >> 11) + ((w[1] * in[1]) >> 11) + ((w[2] * in[2]) >> 11));
    return saturate16(partial + ((w[3] * in[3]) >> 11)) & ~1;
}

// Decodes four samples from two bytes: the one V3b latched and the one after it. Stored samples
// are twice the scale the filters work in, which is why p1 enters whole where its weight is near 2
// and `older` is halved first.
[[gnu::always_inline]] inline void SDsp::decodeBrr(const SDspSample& s, SDspVoice& voice) {
    const u32 nibbles =
        static_cast<u32>(s.latchDataByte) << 8 | ram[(voice.blockAddress + voice.blockCursor + 1) & 0xFFFF];
    const s32 shift = s.latchBlockHeader >> 4;
    // The filter holds for the whole block, so each of the four has its own loop, which carries the last two samples.
    const auto decode = [&]<s32 filter>() {
        // The two samples written last sit just before `historyIndex`; reading them from the
        // second copy avoids a negative index when it is 0.
        s32 older = voice.decodedHistory[voice.historyIndex + 10];
        s32 previous = voice.decodedHistory[voice.historyIndex + 11];
        for (int j = 0; j < 4; ++j) {
            s32 sample = signExtend<4>(nibbles >> (12 - 4 * j));
            // Shifts of 13 and up leave just the sign, as -2048 or 0. Otherwise a nibble of 7 with
            // a shift of 12 gives 28672, halved to 14336.
            sample = shift >= 13 ? (sample < 0 ? -2048 : 0) : (sample << shift) >> 1;
            const s32 p1 = previous;
            const s32 p2 = older >> 1;
            if constexpr (filter == 8)
                sample += p1 - p2 + (p2 >> 4) + ((-3 * p1) >> 6);
            else if constexpr (filter == 12)
                sample += p1 - p2 + ((-13 * p1) >> 7) + ((3 * p2) >> 4);
            else if constexpr (filter == 4)
                sample += (p1 >> 1) + ((-p1) >> 5);
            // Doubling the clamped value wraps what lies beyond 15 bits.
            sample = static_cast<s16>(saturate16(sample) * 2);
            const s32 position = voice.historyIndex + j;
            // Both copies have to be written, since `interpolate` reads across entry 12 without
            // wrapping.
            voice.decodedHistory[position] = voice.decodedHistory[position + 12] = sample;
            older = previous;
            previous = sample;
        }
    };
    switch (s.latchBlockHeader & 0x0C) {
    case 0: decode.template operator()<0>(); break;
    case 4: decode.template operator()<4>(); break;
    case 8: decode.template operator()<8>(); break;
    default: decode.template operator()<12>(); break;
    }
    voice.historyIndex = voice.historyIndex == 8 ? 0 : voice.historyIndex + 4;
}

// Works out the next envelope value on each call but stores it only when the rate fires. The
// change of phase and `envelopeRaw` do not wait for the rate. Release has no rate: it drops by 8 a
// sample down to 0.
template <int v>
[[gnu::always_inline]] inline void SDsp::runEnvelope(const SDspSample& s, SDspVoice& voice) {
    if (voice.envelopePhase == EnvelopePhase::Release) {
        voice.voiceEnvelope = std::max(voice.voiceEnvelope - 8, 0);
        return;
    }
    // Takes off 1 plus a 256th of the level: 2047 goes to 2039. At 0 the shift of -1 yields -1, so
    // the result stays 0.
    const auto exponentialDecay = [&] { return voice.voiceEnvelope - 1 - ((voice.voiceEnvelope - 1) >> 8); };
    s32 level = 0;
    s32 rate = 0;
    s32 e = 0;
    if (s.latchAdsr & 0x80) {
        const u8 adsr2 = voiceReg<v>(Reg::ADSR2);
        level = adsr2;
        switch (voice.envelopePhase) {
        case EnvelopePhase::Attack:
            // Attack rates are odd, 1 to 31. The fastest fires on each sample and climbs by 1024,
            // so it reaches the top in two steps.
            rate = (s.latchAdsr & 0x0F) * 2 + 1;
            e = voice.voiceEnvelope + (rate == 31 ? 1024 : 32);
            break;
        case EnvelopePhase::Decay:
            rate = ((s.latchAdsr >> 3) & 0x0E) + 16;
            e = exponentialDecay();
            break;
        default:
            rate = adsr2 & 0x1F;
            e = exponentialDecay();
            break;
        }
    } else {
        const u8 gain = voiceReg<v>(Reg::GAIN);
        level = gain;
        if (gain < 0x80) {
            // A direct gain sets the level outright: 0x7F gives 0x7F0. Rate 31 has a period of 1,
            // so it takes effect at once.
            e = gain * 16;
            rate = 31;
        } else {
            rate = gain & 0x1F;
            switch (gain >> 5) {
            case 4: e = voice.voiceEnvelope - 32; break;
            case 5: e = exponentialDecay(); break;
            case 6: e = voice.voiceEnvelope + 32; break;
            // The bent line climbs by 32 up to 0x600 and by 8 from there. It tests the value
            // before clamping, and a negative one, read as unsigned, also takes the step of 8.
            default: e = voice.voiceEnvelope + (static_cast<u32>(voice.envelopeRaw) >= 0x600 ? 8 : 32); break;
            }
        }
    }
    // The top three bits of the register are the sustain level, compared with the top three of the
    // 11-bit envelope. In GAIN mode the same bits of GAIN stand in for it.
    if (voice.envelopePhase == EnvelopePhase::Decay && (e >> 8) == (level >> 5))
        voice.envelopePhase = EnvelopePhase::Sustain;
    voice.envelopeRaw = e;
    // Read as unsigned, a negative value is also above 0x7FF, so one test catches both ends.
    if (static_cast<u32>(e) > 0x7FF) {
        e = e < 0 ? 0 : 0x7FF;
        if (voice.envelopePhase == EnvelopePhase::Attack)
            voice.envelopePhase = EnvelopePhase::Decay;
    }
    if (rateFires(s, static_cast<u32>(rate)))
        voice.voiceEnvelope = e;
}

template <int v>
[[gnu::always_inline]] inline void SDsp::voiceOutput(SDspSample& s, int channel) {
    // Muted voices are rare: the heard path is the one to keep in line.
    s32 amp = 0;
    // Bits 0 to 7 of the switch are the left side of the voices and bits 8 to 15 the right. A
    // muted voice still decodes, runs its envelope, modulates the next voice and reports OUTX; it
    // just adds 0 to the main and echo sums.
    if (heardVoices >> (v + 8 * channel) & 1) [[likely]]
        amp = (s.workSample * signedByte(voiceReg<v>(Reg::VOLL + channel))) >> 7;
    s.sumMain[channel] = saturate16(s.sumMain[channel] + amp);
    // Most music sends its voices to the echo as well.
    if (s.latchEon & voiceBit<v>) [[likely]]
        s.sumEchoOut[channel] = saturate16(s.sumEchoOut[channel] + amp);
}

// --- Voice steps ------------------------------------------------------------------------------------------------

template <int v>
[[gnu::always_inline]] inline void SDsp::v1(SDspSample& s) {
    // The entry is made from the source the previous V1 latched, before this V1 replaces it. In
    // the schedule that is the voice whose V2 comes next: V1 of voice 3 in phase 2 prepares the
    // entry for V2 of voice 2 in phase 3. Swapping these two lines would give voices their
    // neighbour's samples.
    s.workDirEntry = s.latchDir * 0x100 + s.latchSource * 4;
    s.latchSource = voiceReg<v>(Reg::SRCN);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v2(SDspSample& s) {
    SDspVoice& voice = voices[v];
    // The start address during key-on, the loop address otherwise.
    const u32 entry = (s.workDirEntry + (voice.keyOnCountdown ? 0 : 2)) & 0xFFFF;
    s.latchBlockAddress = ram[entry] | ram[(entry + 1) & 0xFFFF] << 8;
    s.latchAdsr = voiceReg<v>(Reg::ADSR1);
    s.workPitch = voiceReg<v>(Reg::PITCHL);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v3a(SDspSample& s) {
    // Completes the 14-bit pitch whose low byte V2 read; 0x1000 advances one sample per output
    // sample.
    s.workPitch += (voiceReg<v>(Reg::PITCHH) & 0x3F) << 8;
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v3b(SDspSample& s) {
    SDspVoice& voice = voices[v];
    // Latched for `decodeBrr` in V4, which reads the second byte of the pair itself.
    s.latchDataByte = ram[(voice.blockAddress + voice.blockCursor) & 0xFFFF];
    s.latchBlockHeader = ram[voice.blockAddress];
}

template <int v, Interpolation mode>
[[gnu::always_inline]] inline void SDsp::v3c(SDspSample& s) {
    SDspVoice& voice = voices[v];
    // `s.workSample` still holds the previous voice's output.
    if (s.latchPmon & voiceBit<v>)
        s.workPitch += ((s.workSample >> 5) * s.workPitch) >> 10;

    // Key-on takes five samples. The first takes the start address V2 found; in the next three the
    // countdown reads 3, 2 and 1 and the cursor of 0x4000 makes V4 decode four samples each time,
    // filling all 12 entries of the history. In the fifth it reaches 0 and the envelope starts.
    if (voice.keyOnCountdown != 0) {
        if (voice.keyOnCountdown == 5) {
            voice.blockAddress = s.latchBlockAddress;
            voice.blockCursor = 1;
            voice.historyIndex = 0;
            // V3b latched this header from the block the voice was playing before; its end flag
            // must not release the new note below.
            s.latchBlockHeader = 0;
        }
        voice.voiceEnvelope = voice.envelopeRaw = 0;
        --voice.keyOnCountdown;
        // Samples are decoded only in the last three samples of the key-on.
        voice.sampleCursor = (voice.keyOnCountdown & 3) ? 0x4000 : 0;
        s.workPitch = 0;
    }

    s32 out = interpolate<mode>(voice);
    if (s.latchNon & voiceBit<v>)
        out = s16Of(s.noiseLfsr * 2);
    // An envelope of 0x7FF over 2048 keeps the gain just under 1. ENVX gets the same envelope,
    // before this sample's update, cut to 7 bits.
    s.workSample = ((out * voice.voiceEnvelope) >> 11) & ~1;
    voice.latchEnvx = static_cast<u8>(voice.voiceEnvelope >> 4);

    // A block marked as the end without a loop silences the voice at once instead of fading it.
    // `workSample` is already made, so the silence starts with the next sample.
    if ((reg(Reg::FLG) & Flg::softReset) || (s.latchBlockHeader & 3) == 1) {
        voice.envelopePhase = EnvelopePhase::Release;
        voice.voiceEnvelope = 0;
    }
    // Key bits are looked at on every other sample. Key-on is handled last, so with both bits set
    // the voice ends up in Attack.
    if (s.oddSample) {
        if (s.latchKoff & voiceBit<v>)
            voice.envelopePhase = EnvelopePhase::Release;
        if (s.keyOnActive & voiceBit<v>) {
            voice.keyOnCountdown = 5;
            voice.envelopePhase = EnvelopePhase::Attack;
        }
    }
    if (voice.keyOnCountdown == 0)
        runEnvelope<v>(s, voice);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v4(SDspSample& s) {
    SDspVoice& voice = voices[v];
    s.workLooped = 0;
    // Four samples have been used up, so the next four are decoded for the following sample's
    // interpolation. The cursor never passes 0x7FFF, so one group per sample is enough.
    if (voice.sampleCursor >= 0x4000) {
        decodeBrr(s, voice);
        voice.blockCursor += 2;
        // A block is 9 bytes: the header and four pairs. After the last pair the voice moves to
        // the next block, or to the loop address from V2 if the end flag is set, which V5 then
        // reports in ENDX.
        if (voice.blockCursor >= 9) {
            voice.blockAddress = (voice.blockAddress + 9) & 0xFFFF;
            if (s.latchBlockHeader & 1) {
                voice.blockAddress = s.latchBlockAddress;
                s.workLooped = voiceBit<v>;
            }
            voice.blockCursor = 1;
        }
    }
    // A cursor of 0x4800 with a pitch of 0x1000 becomes 0x1800. The limit matters only under pitch
    // modulation, as 0x3FFF + 0x3FFF still fits.
    voice.sampleCursor = std::min((voice.sampleCursor & 0x3FFF) + s.workPitch, 0x7FFF);
    voiceOutput<v>(s, 0);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v5(SDspSample& s) {
    SDspVoice& voice = voices[v];
    voiceOutput<v>(s, 1);
    s32 endx = reg(Reg::ENDX) | s.workLooped;
    // The countdown is 5 here only in the sample that keyed the voice on, so its flag is cleared
    // once per key-on.
    if (voice.keyOnCountdown == 5)
        endx &= ~voiceBit<v>;
    s.pendingEndx = static_cast<u8>(endx);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v6(SDspSample& s) {
    s.pendingOutx = static_cast<u8>(s.workSample >> 8);
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v7(SDspSample& s) {
    SDspVoice& voice = voices[v];
    dspRegisters[Reg::ENDX] = s.pendingEndx;
    s.pendingEnvx = voice.latchEnvx;
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v8(SDspSample& s) {
    dspRegisters[v * 0x10 + Reg::OUTX] = s.pendingOutx;
}

template <int v>
[[gnu::always_inline]] inline void SDsp::v9(SDspSample& s) {
    dspRegisters[v * 0x10 + Reg::ENVX] = s.pendingEnvx;
}

// --- Echo and shared steps --------------------------------------------------------------------------------------

template <int k>
s32 SDsp::echoTap(const SDspSample& s, int channel) const {
    // Tap 0 is the oldest frame and tap 7 the one E22 and E23 just read. The index reaches at most
    // 7 + 7 + 1 = 15, the end of the doubled history.
    return (echoHistory[s.echoHistoryIndex + k + 1][channel] * signedByte(reg(Reg::firCoefficient(k)))) >> 6;
}

[[gnu::always_inline]] inline void SDsp::e22(SDspSample& s) {
    s.echoHistoryIndex = (s.echoHistoryIndex + 1) & 7;
    s.workEchoAddress = (s.latchEchoStart * 0x100 + s.echoCursor) & 0xFFFF;
    // Halving keeps 15 bits. The right word follows in E23; the taps summed until then are older
    // frames, so they don't need it yet.
    echoHistory[s.echoHistoryIndex][0] = echoHistory[s.echoHistoryIndex + 8][0] = readEcho(s.workEchoAddress) >> 1;
    s.sumEchoIn[0] = echoTap<0>(s, 0);
    s.sumEchoIn[1] = echoTap<0>(s, 1);
}

[[gnu::always_inline]] inline void SDsp::e23(SDspSample& s) {
    for (int ch = 0; ch < 2; ++ch)
        s.sumEchoIn[ch] += echoTap<1>(s, ch) + echoTap<2>(s, ch);
    echoHistory[s.echoHistoryIndex][1] = echoHistory[s.echoHistoryIndex + 8][1] = readEcho(s.workEchoAddress + 2) >> 1;
}

[[gnu::always_inline]] inline void SDsp::e24(SDspSample& s) {
    for (int ch = 0; ch < 2; ++ch)
        s.sumEchoIn[ch] += echoTap<3>(s, ch) + echoTap<4>(s, ch) + echoTap<5>(s, ch);
}

[[gnu::always_inline]] inline void SDsp::e25(SDspSample& s) {
    // The first seven taps wrap at 16 bits and only the addition of the eighth clips.
    for (int ch = 0; ch < 2; ++ch)
        s.sumEchoIn[ch] = saturate16(s16Of(s.sumEchoIn[ch] + echoTap<6>(s, ch)) + s16Of(echoTap<7>(s, ch))) & ~1;
}

[[gnu::always_inline]] inline void SDsp::e26(SDspSample& s) {
    // The left output is finished here and waits in `sumMain[0]` for E27, which makes the right
    // one and pushes both.
    s.sumMain[0] = saturate16(s16Of((s.sumMain[0] * signedByte(reg(Reg::MVOLL))) >> 7) +
                              s16Of((s.sumEchoIn[0] * signedByte(reg(Reg::EVOLL))) >> 7));
    for (int ch = 0; ch < 2; ++ch)
        s.sumEchoOut[ch] =
            saturate16(s.sumEchoOut[ch] + s16Of((s.sumEchoIn[ch] * signedByte(reg(Reg::EFB))) >> 7)) & ~1;
}

[[gnu::always_inline]] inline void SDsp::e27(SDspSample& s) {
    s32 left = s.sumMain[0];
    s32 right = saturate16(s16Of((s.sumMain[1] * signedByte(reg(Reg::MVOLR))) >> 7) +
                           s16Of((s.sumEchoIn[1] * signedByte(reg(Reg::EVOLR))) >> 7));
    // Cleared before V4 of voice 0 in phase 31 starts the next sample's sum.
    s.sumMain[0] = s.sumMain[1] = 0;
    if (reg(Reg::FLG) & Flg::mute)
        left = right = 0;
    if (output)
        output->push(static_cast<s16>(left), static_cast<s16>(right));
}

[[gnu::always_inline]] inline void SDsp::e28(SDspSample& s) {
    // Decides the left echo write in E29, which latches FLG again for the right write in E30. A
    // change of FLG between the two can let just one channel through.
    s.latchEchoWrite = reg(Reg::FLG);
}

[[gnu::always_inline]] inline void SDsp::e29(SDspSample& s) {
    s.latchEchoStart = reg(Reg::ESA);
    // A new delay length waits until the cursor is back at 0. A length of 0 gives a span of 0, so
    // the cursor returns to 0 after each frame and one 4-byte frame is reused.
    if (s.echoCursor == 0)
        s.echoSpan = (reg(Reg::EDL) & 0x0F) * 0x800;
    s.echoCursor += 4;
    if (s.echoCursor >= s.echoSpan)
        s.echoCursor = 0;
    if (!(s.latchEchoWrite & Flg::echoWritesOff))
        writeEcho(s.workEchoAddress, s.sumEchoOut[0]);
    s.sumEchoOut[0] = 0;
    s.latchEchoWrite = reg(Reg::FLG);
}

[[gnu::always_inline]] inline void SDsp::e30(SDspSample& s) {
    if (!(s.latchEchoWrite & Flg::echoWritesOff))
        writeEcho(s.workEchoAddress + 2, s.sumEchoOut[1]);
    s.sumEchoOut[1] = 0;
}

[[gnu::always_inline]] inline void SDsp::m27(SDspSample& s) {
    s.latchPmon = reg(Reg::PMON) & 0xFE; // Voice 0 is never modulated.
}

[[gnu::always_inline]] inline void SDsp::m28(SDspSample& s) {
    s.latchNon = reg(Reg::NON);
    s.latchEon = reg(Reg::EON);
    s.latchDir = reg(Reg::DIR);
}

[[gnu::always_inline]] inline void SDsp::m29(SDspSample& s) {
    s.oddSample = !s.oddSample;
    // The bits taken two samples ago are dropped before M30 takes new ones. Writing the same bit
    // again in between does not start a second key-on.
    if (s.oddSample)
        s.keyOnWritten &= static_cast<u8>(~s.keyOnActive); // A key-on bit is cleared once taken.
}

[[gnu::always_inline]] inline void SDsp::m30(SDspSample& s) {
    if (s.oddSample) {
        s.keyOnActive = s.keyOnWritten;
        s.latchKoff = reg(Reg::KOFF);
    }
    const u32 noiseRate = reg(Reg::FLG) & 0x1F;
    // One count serves the noise and all eight voices for a sample. 30720 is a multiple of the
    // periods of rates 1 to 31, so the wrap does not disturb their rhythm.
    if (--s.rateCounter < 0)
        s.rateCounter = 30719;
    // A 15-bit shift register fed with the XOR of its two lowest bits: 0x4000 becomes 0x2000, and
    // 1 becomes 0x4000. It starts nonzero and so never gets stuck at 0.
    if (rateFires(s, noiseRate))
        s.noiseLfsr = (s.noiseLfsr >> 1) | (((s.noiseLfsr ^ (s.noiseLfsr >> 1)) & 1) << 14);
}

// --- The schedule ---------------------------------------------------------------------------------------------

// Action `k` of phase `phaseIndex`.
template <int phaseIndex, int k, Interpolation mode>
[[gnu::always_inline]] inline void SDsp::runAction(SDspSample& s) {
    // Known at compile time, so the switch settles on one step for each place in the table.
    constexpr Action action = schedule[phaseIndex][k];
    constexpr int v = action.voice;
    // clang-format off
    switch (action.step) {
    case None: break;
    case V1: v1<v>(s); break;
    case V2: v2<v>(s); break;
    // The commas keep the order: V3c needs the full pitch from V3a and the header from V3b.
    case V3: v3a<v>(s), v3b<v>(s), v3c<v, mode>(s); break;
    case V3a: v3a<v>(s); break;
    case V3b: v3b<v>(s); break;
    case V3c: v3c<v, mode>(s); break;
    case V4: v4<v>(s); break;
    case V5: v5<v>(s); break;
    case V6: v6<v>(s); break;
    case V7: v7<v>(s); break;
    case V8: v8<v>(s); break;
    case V9: v9<v>(s); break;
    case E22: e22(s); break;
    case E23: e23(s); break;
    case E24: e24(s); break;
    case E25: e25(s); break;
    case E26: e26(s); break;
    case E27: e27(s); break;
    case E28: e28(s); break;
    case E29: e29(s); break;
    case E30: e30(s); break;
    case M27: m27(s); break;
    case M28: m28(s); break;
    case M29: m29(s); break;
    case M30: m30(s); break;
    }
    // clang-format on
}

template <int phaseIndex, Interpolation mode>
[[gnu::always_inline]] inline void SDsp::runPhase(SDspSample& s) {
    // Guards the four calls below, which would leave out actions if a row grew.
    static_assert(std::tuple_size_v<Phase> == 4);
    runAction<phaseIndex, 0, mode>(s);
    runAction<phaseIndex, 1, mode>(s);
    runAction<phaseIndex, 2, mode>(s);
    runAction<phaseIndex, 3, mode>(s);
}

// Phases `begin` to `end` of the current sample, one after another.
template <Interpolation mode>
void SDsp::runPhases(s32 begin, s32 end) {
    // Each phase is its own instantiation, so the range is tested against all 32 in order.
    [&]<int... p>(std::integer_sequence<int, p...>) {
        ((p >= begin && p < end ? runPhase<p, mode>(state) : void()), ...);
    }
    (std::make_integer_sequence<int, 32>());
}

// Whole samples: nothing outside can look in between their phases, so each runs as one straight line of code.
template <Interpolation mode>
[[gnu::flatten]] void SDsp::runSamples(s32 count) {
    // In a local, the working state is known to be out of reach of the stores into the APU RAM and the ring.
    SDspSample s = state;
    for (s32 i = 0; i < count; ++i) {
        [&]<int... p>(std::integer_sequence<int, p...>) {
            (runPhase<p, mode>(s), ...);
        }
        (std::make_integer_sequence<int, 32>());
    }
    state = s;
}

template <Interpolation mode>
void SDsp::run(s32 clocks) {
    while (clocks > 0) {
        // From phase 30 with 70 clocks, phases 30 and 31 run first, then two whole samples, then
        // phases 0 to 3, and `phase` is left at 4.
        if (phase == 0 && clocks >= 32) {
            runSamples<mode>(clocks / 32);
            clocks &= 31;
            continue;
        }
        // From the current phase to the end of the sample, or as far as the clocks reach.
        const s32 begin = phase;
        const s32 end = std::min(32, begin + clocks);
        runPhases<mode>(begin, end);
        clocks -= end - begin;
        phase = end & 31;
    }
}

void SDsp::advance(s32 clocks) {
    // The player may flip the switch and the settings from another thread at any time; a run sees them once.
    heardVoices = voiceSwitch.load(std::memory_order_relaxed);
    // With the separate buffer, echo writes leave the sample data in the APU RAM untouched.
    echoRam = snesSettings.separateEchoBuffer ? echoBuffer : ram;
    switch (snesSettings.interpolation) {
    case interpolationNone: return run<interpolationNone>(clocks);
    case interpolationLinear: return run<interpolationLinear>(clocks);
    case interpolationCubic: return run<interpolationCubic>(clocks);
    case interpolationSinc: return run<interpolationSinc>(clocks);
    default: return run<interpolationGaussian>(clocks);
    }
}

} // namespace kazo::snes
