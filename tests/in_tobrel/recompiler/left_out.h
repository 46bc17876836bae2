// What the comparison of compiled code with the interpreter has to know about an instruction, worked out without the
// recompiler's tables: whether it may branch, where it reaches memory, and whether the two are allowed to differ.
#pragma once

#include "in_tobrel/core/armcpu.h"

#include <optional>

namespace kazo::nds::test {

bool MayBranch(u32 opcode, bool thumb);

struct Access {
    // No byte further than `reach` from here is touched.
    static constexpr u32 reach = 17 * 4;

    u32 address;
    bool writes;
};

// These two are about the instruction that `state` has fetched.
std::optional<Access> AccessOf(const armcpu_state& state);
bool IsLeftOut(const armcpu_state& state);

} // namespace kazo::nds::test
