// Gives each opcode its handler in each of the six tables, and each its size.

#include "in_kestan/cpu/control_ops.h"
#include "in_kestan/cpu/data_ops.h"

#include <utility>

namespace kazo::snes {
namespace {

// What an instruction does, working on `snesRegs`.
using Body = void (*)();

// The way back to the main loop. It is a handler of its own, so that a handler leaves by one indirect jump whether it
// hands on or not, and the compiler need not keep a frame for a call.
[[gnu::noinline]] HandlerExit backToMainLoop(u32 pc24, s32 cycles, u32) {
    return {pc24, cycles};
}

// The handler around a body. Everything the body calls on its fast paths is inlined into it, which lets the compiler
// keep the program counter and the cycle count in registers between accesses. The Slow table's handlers run code
// that the code pointer does not serve, so they never hand on.
template <Table t, Body body>
[[gnu::flatten]] HandlerExit handlerOf(u32 pc24, s32 cycles, u32 chain) {
    snesRegs.pc24 = pc24;
    snesCpu.cycles = cycles;
    body();
    pc24 = snesRegs.pc24;
    cycles = snesCpu.cycles;
    OpHandler next = backToMainLoop;
    if (t != Table::Slow && chain != 0 && snes_nextFollowsAtOnce(pc24, cycles)) {
        next = cpuExec.opTable[snesCpu.codeBase[static_cast<u16>(pc24)]];
        pc24 = (pc24 & 0xFF0000) | static_cast<u16>(pc24 + 1);
        cycles += snesCpu.accessCycles;
        --chain;
    }
    return next(pc24, cycles, chain);
}

template <Table t, isa::Form form>
constexpr Body bodyFor() {
    using enum isa::Family;
    constexpr isa::Family family = form.family;
    if constexpr (family == Read)
        return OP_READ<t, form.op, form.mode>;
    else if constexpr (family == Store)
        return OP_STORE<t, form.op, form.mode>;
    else if constexpr (family == Modify)
        return OP_MODIFY<t, form.op, form.mode>;
    else if constexpr (family == Step)
        return OP_STEP<t, form.op, form.reg>;
    else if constexpr (family == Branch)
        return OP_BRANCH<t, form.condition>;
    else if constexpr (family == Brl)
        return OP_BRL<t>;
    else if constexpr (family == Jump)
        return OP_JUMP<t, form.mode>;
    else if constexpr (family == Jsr)
        return OP_JSR<t, form.mode>;
    else if constexpr (family == Jsl)
        return OP_JSL<t>;
    else if constexpr (family == Rts)
        return OP_RTS<t>;
    else if constexpr (family == Rtl)
        return OP_RTL<t>;
    else if constexpr (family == Rti)
        return OP_RTI<t>;
    else if constexpr (family == Push)
        return OP_PUSH<t, form.reg>;
    else if constexpr (family == Pull)
        return OP_PULL<t, form.reg>;
    else if constexpr (family == Pea)
        return OP_PEA<t>;
    else if constexpr (family == Pei)
        return OP_PEI<t>;
    else if constexpr (family == Per)
        return OP_PER<t>;
    else if constexpr (family == Transfer)
        return OP_TRANSFER<t, form.reg, form.target>;
    else if constexpr (family == Xba)
        return OP_XBA<t>;
    else if constexpr (family == Flag)
        return OP_FLAG<t, form.flagBit, form.set>;
    else if constexpr (family == Cli)
        return OP_PEND_I<t, pendingClearI>;
    else if constexpr (family == Sei)
        return OP_PEND_I<t, pendingSetI>;
    else if constexpr (family == Rep || family == Sep)
        return OP_REP_SEP<t, family == Sep>;
    else if constexpr (family == Xce)
        return OP_XCE<t>;
    else if constexpr (family == Move)
        return OP_MOVE<t, form.set>;
    else if constexpr (family == Wdm)
        return OP_WDM<t>;
    else if constexpr (family == Brk)
        return OP_SOFTWARE_INTERRUPT<t, 0xFFE6, 0xFFFE>;
    else if constexpr (family == Cop)
        return OP_SOFTWARE_INTERRUPT<t, 0xFFE4, 0xFFF4>;
    else if constexpr (family == Wai)
        return OP_WAI<t>;
    else if constexpr (family == Stp)
        return OP_STP<t>;
    else
        return OP_NOP<t>;
}

template <Table t>
constexpr OpTable makeTable() {
    return []<std::size_t... opcode>(std::index_sequence<opcode...>) {
        return OpTable{handlerOf<t, bodyFor<t, isa::decode(opcode)>()>...};
    }
    (std::make_index_sequence<256>());
}

} // namespace

constinit const OpTable opTableE1 = makeTable<Table::E1>();
constinit const OpTable opTableM1X1 = makeTable<Table::M1X1>();
constinit const OpTable opTableM1X0 = makeTable<Table::M1X0>();
constinit const OpTable opTableM0X1 = makeTable<Table::M0X1>();
constinit const OpTable opTableM0X0 = makeTable<Table::M0X0>();
constinit const OpTable opTableSlow = makeTable<Table::Slow>();

constinit const SizeTable instrSizeM1X1 = isa::sizeTable(true, true);
constinit const SizeTable instrSizeM1X0 = isa::sizeTable(true, false);
constinit const SizeTable instrSizeM0X1 = isa::sizeTable(false, true);
constinit const SizeTable instrSizeM0X0 = isa::sizeTable(false, false);

} // namespace kazo::snes
