// Transfers of a list of registers: one call of a helper, and around it the write-back, the bank and the branch.

#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/branches.h"
#include "in_tobrel/recompiler/emitters.h"
#include "in_tobrel/recompiler/memory_helpers.h"

#include <bit>

namespace kazo::nds::emitters {
namespace {

struct BlockTransfer {
    u32 list;
    bool load;
    bool up;
    u32 baseCycles;

    u32 Count() const { return std::popcount(list); }
    u32 Step() const { return up ? 4 : -4; }
    bool Loads(u32 number) const { return load && bit(list, number); }
};

// The numbers of the listed registers in the order of their transfer, from the lowest nibble up.
constexpr u64 jit_regListNibbles(u32 list, bool up) {
    u64 nibbles = 0;
    for (u32 i = 0; i <= PC; ++i) {
        const u32 number = up ? PC - i : i;
        if (bit(list, number))
            nibbles = nibbles << 4 | number;
    }
    return nibbles;
}

// `address` is that of the first word to be moved.
void jit_emitBlockTransfer(const BlockTransfer& transfer, const x86::Gp& address) {
    if (transfer.list == 0) {
        jit_constCycles += 1;
        jit_instrCyclesVar = newVar(0);
    } else {
        const u64 nibbles = jit_regListNibbles(transfer.list, transfer.up);
        jit_instrCyclesVar = jit_emitCall(jit_ldmStmHelper(jit_compileCpu, transfer.load, transfer.up), address,
                                          asmjit::imm(static_cast<u32>(nibbles)),
                                          asmjit::imm(static_cast<u32>(nibbles >> 32)), asmjit::imm(transfer.Count()));
    }
    jit_emitMemCycles(transfer.baseCycles, transfer.Count());
}

// A base that was loaded keeps its new value.
void emitWriteBack(const BlockTransfer& transfer, u32 base) {
    if (!transfer.Loads(base))
        jit_compiler.add(guestRegister(base), transfer.Count() * transfer.Step());
}

// In ARM code a loaded base keeps its new value only if it was the last to be loaded. `address` is overwritten.
void emitArmWriteBack(const BlockTransfer& transfer, u32 base, const x86::Gp& address, bool before) {
    if (transfer.Loads(base) && transfer.list >> base > 1) {
        jit_compiler.add(address, (transfer.Count() - u32{before}) * transfer.Step());
        jit_compiler.mov(guestRegister(base), address);
    } else {
        emitWriteBack(transfer, base);
    }
}

// Only the ARM9 changes state by loading R15.
void emitBranchToLoadedPc() {
    jit_emitBranchExchange(newVar(guestRegister(PC)), jit_compileCpu == ARM9);
}

void emitUserBankTransfer(const BlockTransfer& transfer, const x86::Gp& address) {
    const x86::Gp previousMode = jit_emitCall(switchMode, jit_cpuVar, newVar(static_cast<u32>(Mode::System)));
    jit_emitBlockTransfer(transfer, address);
    jit_emitCall(switchMode, jit_cpuVar, previousMode);
}

x86::Gp emitFirstAddress(const BlockTransfer& transfer, u32 base, bool before) {
    const x86::Gp address = newVar(guestRegister(base));
    if (before)
        jit_compiler.add(address, transfer.Step());
    return address;
}

// THUMB code has only LDMIA, STMIA and STMDB, all with write-back.
void emitThumbTransfer(const BlockTransfer& transfer, u32 base) {
    jit_emitBlockTransfer(transfer, emitFirstAddress(transfer, base, !transfer.up));
    emitWriteBack(transfer, base);
    if (transfer.Loads(PC))
        emitBranchToLoadedPc();
}

} // namespace

bool OP_LDM_STM(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const BlockTransfer transfer{arm::registerList(opcode), form.load, form.up, form.load ? 2u : 1u};
    const bool branches = transfer.Loads(PC);
    const x86::Gp address = emitFirstAddress(transfer, arm::rn(opcode), form.before);

    if (form.userBank && !branches)
        emitUserBankTransfer(transfer, address);
    else
        jit_emitBlockTransfer(transfer, address);
    if (branches && !form.userBank)
        emitBranchToLoadedPc();
    if (form.writeBack)
        emitArmWriteBack(transfer, arm::rn(opcode), address, form.before);

    // Last of all, for the base belongs to the mode that is being left.
    if (branches && form.userBank) {
        jit_emitReturnFromException();
        jit_emitGoToNext();
    }
    return true;
}

bool OP_THUMB_LDMIA_STMIA(u32 opcode) {
    const bool load = thumb::decode(opcode).family == thumb::Family::Ldmia;
    const u32 list = thumb::registerList(opcode);
    emitThumbTransfer({.list = list, .load = load, .up = true, .baseCycles = load ? 3u : 2u}, thumb::rd8(opcode));
    return true;
}

bool OP_THUMB_PUSH(u32 opcode) {
    const bool withLr = thumb::decode(opcode).link;
    const u32 list = thumb::registerList(opcode) | u32{withLr} << LR;
    emitThumbTransfer({.list = list, .load = false, .up = false, .baseCycles = withLr ? 4u : 3u}, SP);
    return true;
}

bool OP_THUMB_POP(u32 opcode) {
    const bool withPc = thumb::decode(opcode).link;
    const u32 list = thumb::registerList(opcode) | u32{withPc} << PC;
    emitThumbTransfer({.list = list, .load = true, .up = true, .baseCycles = withPc ? 5u : 2u}, SP);
    return true;
}

} // namespace kazo::nds::emitters
