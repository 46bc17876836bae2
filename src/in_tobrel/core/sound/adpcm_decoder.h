// IMA-ADPCM as the DS decodes it.
#pragma once

#include "common/ima_adpcm.h"

namespace kazo::nds {

class AdpcmDecoder {
public:
    AdpcmDecoder() = default;
    // From the two halves of a sample's header word.
    AdpcmDecoder(s16 sample, s16 stepIndex) : predictor(sample), index(static_cast<s8>(adpcmClampIndex(stepIndex))) {}

    s16 decode(unsigned code) {
        const s32 sum = predictor + adpcmDifference(index, code);
        // The clamp is symmetric, yet lets through a sum that lands on -32768 exactly.
        predictor = static_cast<s16>(sum == -32768 ? sum : std::clamp(sum, -32767, 32767));
        index = static_cast<s8>(adpcmNextIndex(index, code));
        return predictor;
    }

private:
    s16 predictor = 0;
    s8 index = 0;
};

} // namespace kazo::nds
