// The interpreter's loop, in which it spends nearly all its time.

#include "in_tobrel/core/interpreter/interpreter.h"

namespace kazo::nds {
namespace {

// An opcode of an instruction set, and its handler. The two together are the key, so a slot never gives a wrong
// handler whatever memory holds now: at worst it decodes again.
struct DecodedInstruction {
    u64 key = 0;
    OpHandler handler = nullptr;
};

// Nothing matches 0.
constexpr u64 armcpu_decodedKey(u32 opcode, bool thumb) {
    return u64{opcode} | u64{thumb + 1u} << 32;
}

// The instructions last run, by address.
constexpr u32 armcpu_decodedSlots = 8192;
std::array<std::array<DecodedInstruction, armcpu_decodedSlots>, cpuCount> armcpu_decodedInstructions;

template <Cpu cpu>
[[gnu::noinline]] OpHandler armcpu_decode(DecodedInstruction& slot, u32 opcode, bool thumb) {
    slot.key = armcpu_decodedKey(opcode, thumb);
    slot.handler =
        thumb ? armcpu_thumbOpTable[cpu][thumb::tableIndex(opcode)] : armcpu_armOpTable[cpu][arm::tableIndex(opcode)];
    return slot.handler;
}

template <Cpu cpu>
[[gnu::always_inline]] inline OpHandler armcpu_handlerOf(u32 slot, u32 opcode, bool thumb) {
    DecodedInstruction& decoded = armcpu_decodedInstructions[cpu][slot % armcpu_decodedSlots];
    if (decoded.key != armcpu_decodedKey(opcode, thumb)) [[unlikely]]
        return armcpu_decode<cpu>(decoded, opcode, thumb);
    return decoded.handler;
}

// Where each processor fetched its code last, kept from one run to the next: the memory behind a page never changes.
// Most runs are of an instruction or two while both processors are busy.
std::array<CodeWindow, cpuCount> codeWindows;

// Whether a processor that has just run an instruction must stop.
template <Cpu cpu>
bool armcpu_stops(u64 time, u64 limit) {
    return time >= limit || !nds_sliceGoesOn() || armcpu(cpu).halted;
}

// The loop of armcpu_run in one instruction set. Returns false when the processor changes to the other one.
//
// The fetch reads the memory that it stays in directly, and the handler comes from the decoded instructions. Between
// two instructions that follow each other nothing waits for the address that the first has stored, so a mispredicted
// handler costs little more than the refill of the pipeline.
template <Cpu cpu, bool thumb>
bool armcpu_runIn(u64& timeOut, u64 limit) {
    using Unit = std::conditional_t<thumb, u16, u32>;
    constexpr u32 size = sizeof(Unit);
    armcpu_state& state = armcpu(cpu);
    u32 address = state.instructionAddr;
    u32 opcode = state.instruction;
    CodeWindow window = codeWindows[cpu];
    u32 slot = address / 2;
    u64 time = timeOut;
    for (;;) {
        nds_timer = time;
        const OpHandler handler = armcpu_handlerOf<cpu>(slot, opcode, thumb);
        u32 cycles;
        if (thumb || arm::condition(opcode) == Condition::AL) [[likely]]
            cycles = handler(opcode);
        else
            cycles = arm::conditionPasses(opcode, state.CPSR) ? handler(opcode) : 1;
        time = armcpu_advance<cpu>(time, cycles);

        if (state.InThumbState() != thumb) [[unlikely]] {
            armcpu_prefetch<cpu>();
            codeWindows[cpu] = window;
            timeOut = time;
            return false;
        }
        if (state.nextInstructionAddr == address + size) [[likely]] {
            address += size;
            slot += size / 2;
        } else {
            address = state.nextInstructionAddr & ~(size - 1);
            slot = address / 2;
        }
        state.instructionAddr = address;
        state.nextInstructionAddr = address + size;
        state.R[PC] = address + 2 * size;
        opcode = mmu_fetchThrough<cpu, Unit>(window, address);
        state.instruction = opcode;
        if (armcpu_stops<cpu>(time, limit)) {
            codeWindows[cpu] = window;
            timeOut = time;
            return true;
        }
    }
}

} // namespace

template <Cpu cpu>
u64 armcpu_run(u64 time, u64 limit) {
    while (!(armcpu(cpu).InThumbState() ? armcpu_runIn<cpu, true>(time, limit) : armcpu_runIn<cpu, false>(time, limit)))
        if (armcpu_stops<cpu>(time, limit))
            break;
    return time;
}

template u64 armcpu_run<ARM9>(u64, u64);
template u64 armcpu_run<ARM7>(u64, u64);

} // namespace kazo::nds
