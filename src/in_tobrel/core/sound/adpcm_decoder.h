// IMA-ADPCM as the DS decodes it.
#pragma once

#include "common/ima_adpcm.h"

namespace kazo::nds {

// What each code does at each step index, worked out once from the shared rule: a mixer decodes every sample anew.
struct AdpcmCodeEffect {
    s32 difference;
    s32 nextIndex;
};

inline constexpr auto adpcmCodeEffects = [] {
    std::array<std::array<AdpcmCodeEffect, 16>, adpcmStepTable.size()> table{};
    for (unsigned index = 0; index < table.size(); ++index) {
        for (unsigned code = 0; code < table[index].size(); ++code)
            table[index][code] = {adpcmDifference(index, code), adpcmNextIndex(index, code)};
    }
    return table;
}();

class AdpcmDecoder {
public:
    AdpcmDecoder() = default;
    // From the two halves of a sample's header word.
    AdpcmDecoder(s16 sample, s16 stepIndex) : predictor(sample), index(static_cast<s8>(adpcmClampIndex(stepIndex))) {}

    s16 decode(unsigned code) {
        const AdpcmCodeEffect& effect = adpcmCodeEffects[index][code & 15];
        const s32 sum = predictor + effect.difference;
        // The clamp is symmetric, yet lets through a sum that lands on -32768 exactly.
        predictor = static_cast<s16>(sum == -32768 ? sum : std::clamp(sum, -32767, 32767));
        index = static_cast<s8>(effect.nextIndex);
        return predictor;
    }

private:
    s16 predictor = 0;
    s8 index = 0;
};

} // namespace kazo::nds
