/*
 * Answers, for one instruction of a random block, whether it may leave the block, which address it
 * would access and whether the comparison has to skip it. MayBranch needs only the opcode and the
 * instruction set. AccessOf and IsLeftOut also read the registers and status, so they must be
 * asked after the prefetch and before the step, while the operands are still there. Each question
 * goes to an ARM or a THUMB half, which decodes the opcode and decides by its family. Nothing is
 * remembered between calls.
 */
#include "left_out.h"

#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"

namespace kazo::nds::test {
namespace {

// Conditions are ignored: an instruction that could branch counts even if its condition fails.
// Comparisons write no result, so 15 in their destination field does not count.
bool ArmMayBranch(u32 opcode) {
    using enum arm::Family;
    const arm::Form form = arm::decode(opcode);
    switch (form.family) {
    case DataProcessing: return writesResult(form.op) && arm::rd(opcode) == PC;
    case Saturating: return arm::rd(opcode) == PC;
    case SingleTransfer: return form.transfer == Transfer::Ldr && arm::rd(opcode) == PC;
    // Only a load with R15 in its list branches; storing R15 does not.
    case BlockTransfer: return form.load && bit<PC>(opcode);
    default:
        constexpr std::array others{B, Bl, Bx, BlxRegister, Swi, Bkpt, Undefined, Coprocessor, Ldrex, Strex};
        return std::ranges::count(others, form.family) != 0;
    }
}

// BL and BLX come in two halves, and only the suffix jumps, so only the suffixes are listed.
bool ThumbMayBranch(u32 opcode) {
    using enum thumb::Family;
    const thumb::Form form = thumb::decode(opcode);
    switch (form.family) {
    case HighRegister: return writesResult(form.op) && thumb::highRd(opcode) == PC;
    case Pop: return form.link;
    default:
        constexpr std::array others{B, BConditional, Bx, BlxRegister, BlSuffix, BlxSuffix, Swi, Bkpt, Undefined};
        return std::ranges::count(others, form.family) != 0;
    }
}

// An immediate shift amount of 0 has a special meaning for all but LSL. LSR and ASR then shift by
// 32, which C++ does not define for a 32-bit value: LSR gives 0, and ASR by 31 fills the word with
// the sign just as well.
u32 OffsetOf(arm::Form form, u32 opcode, const armcpu_state& state) {
    const u32 rm = state.R[arm::rm(opcode)], amount = arm::shiftAmount(opcode);
    switch (form.shifter) {
    case Shifter::LslImm: return rm << amount;
    case Shifter::LsrImm: return amount ? rm >> amount : 0;
    case Shifter::AsrImm: return static_cast<s32>(rm) >> (amount ? amount : 31);
    // ROR by 0 is RRX: the carry, bit 29 of the CPSR, moves up to bit 31 above the shifted value.
    // With the carry set, 3 becomes 0x80000001.
    case Shifter::RorImm: return amount ? std::rotr(rm, amount) : (state.CPSR & psr::C) << 2 | rm >> 1;
    case Shifter::Register: return rm;
    default: return arm::immediateOffset(form, opcode);
    }
}

// The address has to be exact for single transfers, since the caller compares it with HALTCNT.
// Post-indexed forms access the plain base, hence the offset of 0.
std::optional<Access> ArmAccess(u32 opcode, const armcpu_state& state) {
    using enum arm::Family;
    const arm::Form form = arm::decode(opcode);
    const u32 base = state.R[arm::rn(opcode)];
    const u32 offset = form.before ? OffsetOf(form, opcode, state) : 0;
    const u32 indexed = form.up ? base + offset : base - offset;
    switch (form.family) {
    case SingleTransfer: return Access{indexed, !isLoad(form.transfer)};
    case DoubleTransfer: return Access{indexed, !form.load};
    // Only the base is given, whichever way the list runs. The caller checks a stretch on both
    // sides of it.
    case BlockTransfer: return Access{base, !form.load};
    case Swap:
    case Ldrex:
    case Strex: return Access{base, true};
    default: return std::nullopt;
    }
}

std::optional<Access> ThumbAccess(u32 opcode, const armcpu_state& state) {
    using enum thumb::Family;
    const thumb::Form form = thumb::decode(opcode);
    const u32 base = state.R[thumb::rs(opcode)];
    switch (form.family) {
    case TransferRegister: return Access{base + state.R[thumb::rn(opcode)], !isLoad(form.transfer)};
    // The immediate counts units of the transfer's size: 3 means 12 bytes for a word, 6 for a
    // halfword and 3 for a byte.
    case TransferImmediate: return Access{base + thumb::imm5(opcode) * sizeOf(form.transfer), !isLoad(form.transfer)};
    case TransferStack: return Access{state.R[SP] + thumb::imm8(opcode) * 4, !isLoad(form.transfer)};
    case Push:
    case Pop: return Access{state.R[SP], form.family == Push};
    case Stmia:
    case Ldmia: return Access{state.R[thumb::rd8(opcode)], form.family == Stmia};
    default: return std::nullopt;
    }
}

// True for moves that the ARM9's CP15 does not carry out: all of them in User mode, writes from
// R15, and reads of a register without a readable field.
bool IsRefusedCp15Move(bool write, u32 opcode, const armcpu_state& state) {
    if (state.cpuNumber != ARM9 || arm::coprocessor(opcode) != cp15_number)
        return false;
    if (state.CurrentMode() == Mode::User)
        return true;
    const Cp15Register name{arm::rn(opcode), arm::rm(opcode), arm::coprocessorOpcode1(opcode),
                            arm::coprocessorOpcode2(opcode)};
    return write ? arm::rd(opcode) == PC : !cp15_readableField(name);
}

// Random states start in one of these seven modes, but an Msr within a block can set other mode
// bits.
bool IsNamedMode(Mode mode) {
    using enum Mode;
    return std::ranges::count(std::array{User, Fiq, Irq, Supervisor, Abort, Undefined, System}, mode) != 0;
}

// Most of these the architecture calls unpredictable.
bool ArmIsLeftOut(u32 opcode, const armcpu_state& state) {
    using enum arm::Family;
    const arm::Form form = arm::decode(opcode);
    const u32 rd = arm::rd(opcode), rn = arm::rn(opcode);
    const bool lacksSpsr = !hasSpsr(state.CurrentMode());
    switch (form.family) {
    // With the S flag, writing R15 also copies the SPSR to the CPSR, which needs a mode that has
    // an SPSR.
    case DataProcessing: return form.setFlags && ArmMayBranch(opcode) && lacksSpsr;
    case MultiplyLong:
    case MultiplyHalvesLong: return arm::rdHi(opcode) == arm::rdLo(opcode);
    case SingleTransfer: return isLoad(form.transfer) && form.transfer != Transfer::Ldr && rd == PC;
    case DoubleTransfer: {
        // The pair is rd and rd + 1, so rd must be even, and LR would pair with R15. Clearing bit
        // 0 of the base finds it in either half: with rd 4, a base of R4 or R5 is left out if it
        // is written back.
        const bool notAPair = rd % 2 != 0 || rd == LR;
        return notAPair || (form.writeBack && rd == (rn & ~1u));
    }
    case BlockTransfer: {
        // With the S bit, a load that lists its base does not write it back; compiled code takes the rule without S.
        // Five mode bits that name no mode have no bank to switch back to: User mode's R13 and R14 stay, and compiled
        // code writes back onto those.
        const bool loadsOwnBase = form.load && form.writeBack && bit(opcode, rn);
        const bool bankless = form.writeBack && !IsNamedMode(state.CurrentMode());
        return rn == PC || (form.userBank && (loadsOwnBase || bankless || lacksSpsr));
    }
    case Msr: {
        const u32 value = form.shifter == Shifter::Immediate ? arm::rotatedImmediate(opcode) : state.R[arm::rm(opcode)];
        // Only fields that the opcode selects count: 0x20 sets the T bit through the control
        // field, but not if just the flags are written. Switching to THUMB this way would leave
        // the rest of the block as ARM code. An SPSR may hold the bit, as it has no effect there
        // yet.
        const bool setsThumbBit = value & arm::statusFieldMask(opcode) & psr::T;
        return form.spsr ? lacksSpsr : setsThumbBit;
    }
    case Mcr:
    case Mrc: return IsRefusedCp15Move(form.family == Mcr, opcode, state);
    default: return false;
    }
}

} // namespace

bool MayBranch(u32 opcode, bool thumb) {
    return thumb ? ThumbMayBranch(opcode) : ArmMayBranch(opcode);
}

std::optional<Access> AccessOf(const armcpu_state& state) {
    return state.InThumbState() ? ThumbAccess(state.instruction, state) : ArmAccess(state.instruction, state);
}

// No THUMB instruction is left out.
bool IsLeftOut(const armcpu_state& state) {
    return !state.InThumbState() && ArmIsLeftOut(state.instruction, state);
}

} // namespace kazo::nds::test
