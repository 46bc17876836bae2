// Loads, stores and swaps of one register or of a pair: an address, perhaps a write-back, and the call of a helper.

#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/isa/arm.h"
#include "in_tobrel/core/isa/thumb.h"
#include "in_tobrel/recompiler/alu.h"
#include "in_tobrel/recompiler/branches.h"
#include "in_tobrel/recompiler/emitters.h"
#include "in_tobrel/recompiler/memory_helpers.h"

namespace kazo::nds::emitters {
namespace {

constexpr u32 doubleTransferCycles = 3;
constexpr u32 swapCycles = 4;

struct Address {
    x86::Gp value;
    // Near enough to that of the first run to tell its memory. A wrong guess only costs time.
    u32 guess;
};

u32 valueNow(u32 number) {
    return number == PC ? jit_pipelinePC() : armcpu(jit_compileCpu).R[number];
}

// Either of two registers that are added may be the pointer; the index is the smaller.
u32 guessOfSum(u32 rn, u32 rm) {
    return std::max(valueNow(rn), valueNow(rm));
}

Address emitAddress(u32 base, u32 offset) {
    const x86::Gp address = newVar(guestRegister(base));
    if (offset != 0)
        jit_compiler.add(address, offset);
    return {address, valueNow(base) + offset};
}

// Rn, moved by the offset of an ARM transfer.
x86::Gp emitIndexedAddress(arm::Form form, u32 opcode) {
    const x86::Gp address = newVar(guestRegister(arm::rn(opcode)));
    const auto move = form.up ? x86::Inst::kIdAdd : x86::Inst::kIdSub;
    if (form.shifter == Shifter::Register) {
        jit_compiler.emit(move, address, guestRegister(arm::rm(opcode)));
    } else if (form.shifter != Shifter::Immediate) {
        const u32 amount = arm::shiftAmount(opcode);
        jit_compiler.emit(move, address,
                          jit_emitShiftByImmediate(shiftOf(form.shifter), arm::rm(opcode), amount, false).value);
    } else if (const u32 offset = arm::immediateOffset(form, opcode); offset != 0) {
        jit_compiler.emit(move, address, offset);
    }
    return address;
}

// The address of an ARM transfer. The write-back is done, so a loaded register wins over it.
Address emitAddressing(arm::Form form, u32 opcode) {
    const u32 rn = arm::rn(opcode);
    const x86::Gp indexed = emitIndexedAddress(form, opcode);
    const x86::Gp address = form.before ? indexed : newVar(guestRegister(rn));
    if (form.writeBack)
        jit_compiler.mov(guestRegister(rn), indexed);
    const bool addsRegister = form.before && form.shifter != Shifter::Immediate;
    return {address, addsRegister ? guessOfSum(rn, arm::rm(opcode)) : valueNow(rn)};
}

void emitLoad(Transfer transfer, const Address& address, u32 rd) {
    const LoadHelper helper = jit_loadHelper(jit_compileCpu, transfer, address.guess);
    jit_instrCyclesVar = jit_emitCall(helper, address.value, newPointerToRegister(rd));
}

void emitStore(Transfer transfer, const Address& address, const x86::Gp& value) {
    jit_instrCyclesVar = jit_emitCall(jit_storeHelper(jit_compileCpu, transfer, address.guess), address.value, value);
    jit_instrMayHalt = jit_storeMayHalt(jit_compileCpu, transfer);
}

void emitTransfer(Transfer transfer, const Address& address, u32 rd) {
    if (isLoad(transfer))
        emitLoad(transfer, address, rd);
    else
        emitStore(transfer, address, newVar(guestRegister(rd)));
}

// Only LDR ends its block for this. After a narrower load, it takes effect only if the block happens to end there.
void emitBranchToLoadedValue() {
    const x86::Gp target = newVar(guestRegister(PC));
    if (jit_compileCpu == ARM9)
        jit_emitEnterThumbIfOdd(target);
    jit_compiler.mov(guestNextInstructionAddr(), target);
}

// A pair starts at an even register, and must not reach R15.
bool namesRegisterPair(u32 opcode, const char* emitterName) {
    const u32 rd = arm::rd(opcode);
    if (rd != LR && rd % 2 == 0)
        return true;
    nds_report("%s: %s!!!!", emitterName, rd == LR ? "use R14" : "ERROR");
    return false;
}

void emitDoubleTransfer(bool load, const x86::Gp& address, u32 rd) {
    jit_instrCyclesVar = jit_emitCall(jit_ldrdStrdHelper(jit_compileCpu, load), address, newPointerToRegister(rd));
    jit_emitMemCycles(doubleTransferCycles, 0);
}

} // namespace

bool OP_LDR_STR(u32 opcode) {
    const arm::Form form = arm::decode(opcode);
    const u32 rd = arm::rd(opcode);
    if (isLoad(form.transfer)) {
        emitLoad(form.transfer, emitAddressing(form, opcode), rd);
        if (rd == PC)
            emitBranchToLoadedValue();
    } else {
        // A base that is stored is stored as it was before the write-back.
        const x86::Gp value = newVar(guestRegister(rd));
        emitStore(form.transfer, emitAddressing(form, opcode), value);
    }
    return true;
}

bool OP_LDRD_STRD_POST_INDEX(u32 opcode) {
    if (!namesRegisterPair(opcode, "OP_LDRD_STRD_POST_INDEX"))
        return false;
    const arm::Form form = arm::decode(opcode);
    emitDoubleTransfer(form.load, emitAddressing(form, opcode).value, arm::rd(opcode));
    return true;
}

bool OP_LDRD_STRD_OFFSET_PRE_INDEX(u32 opcode) {
    if (!namesRegisterPair(opcode, "OP_LDRD_STRD_OFFSET_PRE_INDEX"))
        return false;
    const arm::Form form = arm::decode(opcode);
    const x86::Gp address = form.load ? emitAddressing(form, opcode).value : emitIndexedAddress(form, opcode);
    emitDoubleTransfer(form.load, address, arm::rd(opcode));
    if (!form.load && form.writeBack)
        jit_compiler.mov(guestRegister(arm::rn(opcode)), address);
    return true;
}

bool OP_SWP(u32 opcode) {
    const bool byte = arm::decode(opcode).transfer == Transfer::Ldrb;
    const x86::Gp address = newVar(guestRegister(arm::rn(opcode)));
    const x86::Gp value = newVar(guestRegister(arm::rm(opcode)));
    jit_instrCyclesVar =
        jit_emitCall(jit_swpHelper(jit_compileCpu, byte), address, newPointerToRegister(arm::rd(opcode)), value);
    jit_emitMemCycles(swapCycles, 0);
    jit_instrMayHalt = jit_storeMayHalt(jit_compileCpu, byte ? Transfer::Strb : Transfer::Str);
    return true;
}

bool OP_THUMB_LDR_PC_REL(u32 opcode) {
    const u32 address = (jit_pipelinePC() & ~3u) + thumb::imm8(opcode) * 4;
    emitLoad(Transfer::Ldr, {newVar(address), address}, thumb::rd8(opcode));
    return true;
}

bool OP_THUMB_LDR_STR_REG(u32 opcode) {
    const u32 base = thumb::rs(opcode), index = thumb::rn(opcode);
    const x86::Gp address = newVar(guestRegister(base));
    jit_compiler.add(address, guestRegister(index));
    emitTransfer(thumb::decode(opcode).transfer, {address, guessOfSum(base, index)}, thumb::rd(opcode));
    return true;
}

bool OP_THUMB_LDR_STR_IMM5(u32 opcode) {
    const Transfer transfer = thumb::decode(opcode).transfer;
    emitTransfer(transfer, emitAddress(thumb::rs(opcode), thumb::imm5(opcode) * sizeOf(transfer)), thumb::rd(opcode));
    return true;
}

bool OP_THUMB_LDR_STR_SP_REL(u32 opcode) {
    emitTransfer(thumb::decode(opcode).transfer, emitAddress(SP, thumb::imm8(opcode) * 4), thumb::rd8(opcode));
    return true;
}

} // namespace kazo::nds::emitters
