#include "in_tobrel/recompiler/compile_limits.h"

#include "common/bits.h"

#include <algorithm>
#include <array>

namespace kazo::nds {
namespace {

constexpr u32 maxCompilationsPerLine = 9;

// Four bits for each line of the low 128 MB, for both processors together.
std::array<u8, 0x400000> jit_recompileCount;
// A reset clears only the counters between these, so that the others never take up the host's memory.
u32 usedCountersBegin = jit_recompileCount.size();
u32 usedCountersEnd = 0;

constexpr u32 counterIndex(u32 address) {
    return bits<26, 5>(address);
}

constexpr u32 counterShift(u32 address) {
    return bit<4>(address) ? 4 : 0;
}

// Credit is counted in interpreted instructions. A track starts with enough for a few thousand ordinary blocks, which
// take under a second to compile. After that, code that runs often soon earns its turn.
constexpr s32 costOfInstruction = 1024;
constexpr s32 costOfBlock = 8 * costOfInstruction;
constexpr s32 initialCredit = 50'000 * costOfInstruction;
s32 credit = initialCredit;

} // namespace

bool jit_lineIsWornOut(u32 address) {
    return bits<3, 0>(jit_recompileCount[counterIndex(address)] >> counterShift(address)) >= maxCompilationsPerLine;
}

bool jit_mayCompile() {
    if (credit > 0)
        return true;
    ++credit;
    return false;
}

void jit_countCompilation(u32 address, u32 instructionCount) {
    const u32 index = counterIndex(address);
    jit_recompileCount[index] += 1 << counterShift(address);
    usedCountersBegin = std::min(usedCountersBegin, index);
    usedCountersEnd = std::max(usedCountersEnd, index + 1);
    credit -= costOfBlock + static_cast<s32>(instructionCount) * costOfInstruction;
}

void jit_resetLimits() {
    if (usedCountersBegin < usedCountersEnd)
        std::fill(jit_recompileCount.begin() + usedCountersBegin, jit_recompileCount.begin() + usedCountersEnd, 0);
    usedCountersBegin = jit_recompileCount.size();
    usedCountersEnd = 0;
    credit = initialCredit;
}

} // namespace kazo::nds
