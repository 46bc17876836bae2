#include "in_tobrel/recompiler/flags.h"

#include <bit>
#include <vector>

namespace kazo::nds {
namespace {

// The code of a capture whose flags nothing has read yet.
struct UnreadCapture {
    asmjit::BaseNode* first;
    asmjit::BaseNode* last;
    u32 flagsStillStanding;
};

std::vector<UnreadCapture> unreadCaptures;

x86::Mem statusWord() {
    return guestField(offsetof(armcpu_state, CPSR));
}

// Nearly every THUMB instruction sets flags, and most set them in vain. A conditional instruction has read the flags
// by the time it gets here, so a capture is never removed in favour of one that may be skipped.
void removeCapturesOverwrittenBy(u32 written) {
    for (UnreadCapture& capture : unreadCaptures) {
        capture.flagsStillStanding &= ~written;
        if (capture.flagsStillStanding == 0)
            jit_compiler.removeNodes(capture.first, capture.last);
    }
    std::erase_if(unreadCaptures, [](const UnreadCapture& capture) { return capture.flagsStillStanding == 0; });
}

// Collects flags in the order N, Z, C, V, without disturbing the host's until Store.
class Capture {
public:
    Capture() : before(jit_compiler.cursor()), collected(newVar(0)), hostFlag(newVar(0)) {
        jit_compiler.sets(collected.r8());
        Add(x86::CondCode::kZero);
    }

    void Add(x86::CondCode hostCondition) {
        jit_compiler.set(hostCondition, hostFlag.r8());
        Add(hostFlag);
    }

    void Add(const x86::Gp& flag) {
        jit_compiler.lea(collected, x86::dword_ptr(flag, collected, 1));
        written |= written >> 1;
    }

    void Store() {
        const x86::Gp status = newVar(statusWord());
        jit_compiler.shl(collected, std::countr_zero(written));
        jit_compiler.and_(status, ~written);
        jit_compiler.or_(status, collected);
        jit_compiler.mov(statusWord(), status);

        // Nothing was emitted if the code generator has failed.
        if (jit_compiler.cursor() == before)
            return;
        const UnreadCapture capture{before->next(), jit_compiler.cursor(), written};
        removeCapturesOverwrittenBy(written);
        unreadCaptures.push_back(capture);
    }

private:
    asmjit::BaseNode* before;
    x86::Gp collected;
    x86::Gp hostFlag;
    u32 written = psr::N;
};

// Bit n tells whether the condition holds when the flags NZCV are n.
constexpr u32 truthTable(Condition condition) {
    u32 table = 0;
    for (u32 flags = 0; flags < 16; ++flags)
        table |= u32{bit<0>(armcpu_condEntry(condition, flags * psr::V))} << flags;
    return table;
}

} // namespace

x86::Mem guestCpsr() {
    jit_commitFlags();
    return statusWord();
}

void jit_commitFlags() {
    unreadCaptures.clear();
}

void jit_emitLogicalFlags(const std::optional<x86::Gp>& shifterCarry) {
    Capture capture;
    if (shifterCarry)
        capture.Add(*shifterCarry);
    capture.Store();
}

void jit_emitArithmeticFlags(bool subtraction) {
    Capture capture;
    capture.Add(subtraction ? x86::CondCode::kNC : x86::CondCode::kC);
    capture.Add(x86::CondCode::kOverflow);
    capture.Store();
}

void jit_emitStickyOverflow() {
    const x86::Gp overflow = newVar(0);
    jit_compiler.seto(overflow.r8());
    jit_compiler.shl(overflow, std::countr_zero(psr::Q));
    jit_compiler.or_(guestCpsr(), overflow);
}

void jit_emitCarryIn() {
    jit_compiler.bt(guestCpsr(), std::countr_zero(psr::C));
}

void jit_emitConditionTest(Condition condition, const asmjit::Label& skip) {
    if (condition <= Condition::VC) {
        // These come in pairs: one flag set, then the same flag clear.
        constexpr u32 flagOfPair[] = {psr::Z, psr::C, psr::N, psr::V};
        const u32 code = static_cast<u32>(condition);
        jit_compiler.test(guestCpsr(), flagOfPair[code / 2]);
        jit_compiler.j(bit<0>(code) ? x86::CondCode::kNotZero : x86::CondCode::kZero, skip);
    } else {
        const x86::Gp flags = newVar(guestCpsr());
        jit_compiler.shr(flags, std::countr_zero(psr::V));
        jit_compiler.bt(newVar(truthTable(condition)), flags);
        jit_compiler.jnc(skip);
    }
}

} // namespace kazo::nds
