// The SPC700's instructions, as families over their operations and operand forms, with the register and memory moves
// in stages, and the tables of their handlers. Each performs the bus cycles of its documented sequence, dummy reads
// included, with internal cycles as idle clocks. The file holds handlers only, which are called only from the entries
// of `Spc700` and from each other (see CMakeLists.txt).

#include "in_kestan/apu/spc700.h"

#include <utility>

namespace kazo::snes {
namespace {

using Cpu = Spc700;
using Bus = Spc700Bus;

template <auto body>
constexpr Spc700Instruction entry = spc700_handlerOf<body>;

void setNz(Cpu& cpu, u8 value) {
    cpu.n = value & 0x80;
    cpu.z = value == 0;
}

void setNz16(Cpu& cpu, u16 value) {
    cpu.n = value & 0x8000;
    cpu.z = value == 0;
}

u16 ya(const Cpu& cpu) {
    return static_cast<u16>(cpu.y << 8 | cpu.a);
}

void setYa(Cpu& cpu, u16 value) {
    cpu.a = static_cast<u8>(value);
    cpu.y = static_cast<u8>(value >> 8);
}

// The high byte stays and the low one wraps: after 0x01FF comes 0x0100. A direct-page word or
// pointer at offset 0xFF thus takes its second byte from offset 0 of the same page.
u16 nextInPage(u16 address) {
    return static_cast<u16>((address & 0xFF00) | ((address + 1) & 0xFF));
}

// --- Arithmetic and logic ---------------------------------------------------------------------------------------

enum class Alu { Or, And, Eor, Cmp, Adc, Sbc };

// Serves both Adc and Sbc. The sum and H read the incoming carry, so both come before `c` is
// replaced. With 0x7F + 0x01 and C clear, the sum is 0x80: H is set by 15 + 1, V because two
// positive operands gave a negative result, and C stays clear.
u8 add(Cpu& cpu, u8 left, u8 right) {
    const u32 sum = left + right + cpu.c;
    cpu.h = ((left & 15) + (right & 15) + cpu.c) > 15;
    cpu.v = ~(left ^ right) & (left ^ sum) & 0x80;
    cpu.c = sum > 0xFF;
    setNz(cpu, static_cast<u8>(sum));
    return static_cast<u8>(sum);
}

// Sets the flags and returns what belongs in the target. A compare returns `left` unchanged, so
// `aluA` can store the result whatever the operation.
template <Alu op>
u8 alu(Cpu& cpu, u8 left, u8 right) {
    u8 result = left;
    switch (op) {
    case Alu::Or: result = left | right; break;
    case Alu::And: result = left & right; break;
    case Alu::Eor: result = left ^ right; break;
    case Alu::Adc: return add(cpu, left, right);
    // Subtraction adds the complement, with C set meaning no borrow: 0x50 - 0x20 with C set is
    // 0x50 + 0xDF + 1 = 0x130, which gives 0x30 and sets C again.
    case Alu::Sbc: return add(cpu, left, static_cast<u8>(~right));
    case Alu::Cmp:
        cpu.c = left >= right;
        setNz(cpu, static_cast<u8>(left - right));
        return left;
    }
    setNz(cpu, result);
    return result;
}

// Operand forms that yield a byte for A (or X, Y) to work with.
enum class Mode { Imm, Dp, DpX, Abs, AbsX, AbsY, IndX, IndDpX, IndDpY };

// Fetches the operand bytes and spends the form's idle clocks, but leaves the final access to the
// caller, which can then read and write one address without fetching the operands twice.
template <Mode mode>
u16 operandAddress(Cpu& cpu, Bus& bus) {
    switch (mode) {
    case Mode::Dp: return cpu.directAddress(bus.fetch());
    case Mode::DpX: {
        const u8 offset = bus.fetch();
        bus.clock();
        // `directAddress` keeps the low eight bits of the sum, so indexing wraps in the page:
        // offset 0xF0 with X = 0x20 gives offset 0x10.
        return cpu.directAddress(offset + cpu.x);
    }
    case Mode::Abs: return bus.fetchWord();
    case Mode::AbsX:
    case Mode::AbsY: {
        const u16 base = bus.fetchWord();
        bus.clock();
        return static_cast<u16>(base + (mode == Mode::AbsX ? cpu.x : cpu.y));
    }
    case Mode::IndX: bus.clock(); return cpu.directAddress(cpu.x);
    case Mode::IndDpX: {
        const u8 offset = bus.fetch();
        bus.clock();
        const u16 pointer = cpu.directAddress(offset + cpu.x);
        // The low byte is read in a statement of its own because C++ leaves open which operand of
        // `|` is evaluated first, and a read of the I/O page can clear a counter.
        const u8 low = bus.read(pointer);
        return static_cast<u16>(low | bus.read(nextInPage(pointer)) << 8);
    }
    case Mode::IndDpY: {
        const u16 pointer = cpu.directAddress(bus.fetch());
        bus.clock();
        const u8 low = bus.read(pointer);
        // Y is added to the finished pointer and may carry into the high byte: 0x12F0 with Y =
        // 0x20 gives 0x1310.
        return static_cast<u16>((low | bus.read(nextInPage(pointer)) << 8) + cpu.y);
    }
    case Mode::Imm: break;
    }
    return 0;
}

template <Mode mode>
u8 operand(Cpu& cpu, Bus& bus) {
    if constexpr (mode == Mode::Imm)
        return bus.fetch();
    else
        return bus.read(operandAddress<mode>(cpu, bus));
}

template <Alu op, Mode mode>
void aluA(Cpu& cpu, Bus& bus) {
    const u8 value = operand<mode>(cpu, bus);
    cpu.a = alu<op>(cpu, cpu.a, value);
}

template <u8 Cpu::*reg, Mode mode>
void compareRegister(Cpu& cpu, Bus& bus) {
    alu<Alu::Cmp>(cpu, cpu.*reg, operand<mode>(cpu, bus));
}

// Memory to memory; a compare reads its target but spends an idle clock where the others write.
template <Alu op>
void store(Cpu& cpu, Bus& bus, u16 address, u8 left, u8 right) {
    const u8 result = alu<op>(cpu, left, right);
    if constexpr (op == Alu::Cmp)
        bus.clock();
    else
        bus.write(address, result);
}

template <Alu op>
void aluDpImm(Cpu& cpu, Bus& bus) {
    const u8 right = bus.fetch();
    const u16 address = cpu.directAddress(bus.fetch());
    store<op>(cpu, bus, address, bus.read(address), right);
}

template <Alu op>
void aluDpDp(Cpu& cpu, Bus& bus) {
    const u8 right = bus.read(cpu.directAddress(bus.fetch()));
    const u16 address = cpu.directAddress(bus.fetch());
    store<op>(cpu, bus, address, bus.read(address), right);
}

template <Alu op>
void aluXY(Cpu& cpu, Bus& bus) {
    bus.clock();
    const u8 right = bus.read(cpu.directAddress(cpu.y));
    const u16 address = cpu.directAddress(cpu.x);
    store<op>(cpu, bus, address, bus.read(address), right);
}

// --- Shifts, rotations, increments ------------------------------------------------------------------------------

enum class Modify { Asl, Rol, Lsr, Ror, Dec, Inc };

// A rotation forms its result before C is replaced, since the old C enters at the free end: Rol of
// 0x80 with C set gives 0x01 and sets C again. Dec and Inc leave C alone.
template <Modify op>
u8 modify(Cpu& cpu, u8 value) {
    u8 result = 0;
    switch (op) {
    case Modify::Asl: result = static_cast<u8>(value << 1), cpu.c = value & 0x80; break;
    case Modify::Rol: result = static_cast<u8>(value << 1 | cpu.c), cpu.c = value & 0x80; break;
    case Modify::Lsr: result = value >> 1, cpu.c = value & 1; break;
    case Modify::Ror: result = static_cast<u8>(value >> 1 | cpu.c << 7), cpu.c = value & 1; break;
    case Modify::Dec: result = static_cast<u8>(value - 1); break;
    case Modify::Inc: result = static_cast<u8>(value + 1); break;
    }
    setNz(cpu, result);
    return result;
}

template <Modify op, Mode mode>
void modifyMemory(Cpu& cpu, Bus& bus) {
    const u16 address = operandAddress<mode>(cpu, bus);
    bus.write(address, modify<op>(cpu, bus.read(address)));
}

template <Modify op, u8 Cpu::*reg>
void modifyRegister(Cpu& cpu, Bus& bus) {
    bus.clock();
    cpu.*reg = modify<op>(cpu, cpu.*reg);
}

// --- Words ------------------------------------------------------------------------------------------------------

template <bool subtract>
void addWord(Cpu& cpu, Bus& bus) {
    // Subtraction adds the complement and 1, so C set means no borrow. YA = 0x1000 less 0x0001 is
    // 0x1000 + 0xFFFE + 1 = 0x10FFF: YA becomes 0x0FFF and C is set.
    const u16 address = cpu.directAddress(bus.fetch());
    const u8 low = bus.read(address);
    bus.clock();
    u16 value = static_cast<u16>(low | bus.read(nextInPage(address)) << 8);
    if (subtract)
        value = static_cast<u16>(~value);
    // The low byte's carry goes into the high byte; the incoming carry is not used.
    const u32 left = ya(cpu);
    const u32 sum = left + value + subtract;
    // Needed for H alone, the carry out of bit 11, to which the low byte's carry contributes. For
    // 0x1000 less 0x0001 the low bytes give 0xFF and no carry, and the nibbles above give 0 + 15 +
    // 0, so H is clear.
    const u32 lowSum = (left & 0xFF) + (value & 0xFF) + subtract;
    const u32 carryIn = lowSum >> 8;
    const u32 leftHigh = left >> 8, rightHigh = value >> 8u;
    cpu.h = ((leftHigh & 15) + (rightHigh & 15) + carryIn) > 15;
    cpu.v = ~(left ^ value) & (left ^ sum) & 0x8000;
    cpu.c = sum > 0xFFFF;
    setYa(cpu, static_cast<u16>(sum));
    setNz16(cpu, static_cast<u16>(sum));
}

// A subtraction whose result is dropped: YA, H and V keep their values, and no idle clock parts
// the two reads as in `addWord`.
void compareWord(Cpu& cpu, Bus& bus) {
    const u16 address = cpu.directAddress(bus.fetch());
    const u8 low = bus.read(address);
    const u16 value = static_cast<u16>(low | bus.read(nextInPage(address)) << 8);
    const u16 left = ya(cpu);
    cpu.c = left >= value;
    setNz16(cpu, static_cast<u16>(left - value));
}

template <int delta>
void stepWord(Cpu& cpu, Bus& bus) {
    const u16 address = cpu.directAddress(bus.fetch());
    const u8 low = bus.read(address);
    // Sixteen bits keep the carry or borrow for the high byte. Counting 0x1200 down, 0x00 - 1 is
    // 0xFFFF and 0xFF is written; 0x1200 + 0xFFFF cut to 16 bits is 0x11FF, so the high byte
    // becomes 0x11.
    const auto result = static_cast<u16>(low + delta);
    bus.write(address, static_cast<u8>(result));
    const u16 high = nextInPage(address);
    const auto word = static_cast<u16>((bus.read(high) << 8) + result);
    bus.write(high, static_cast<u8>(word >> 8));
    setNz16(cpu, word);
}

// --- Bits -------------------------------------------------------------------------------------------------------

template <u32 bitNumber, bool set>
void setBit(Cpu& cpu, Bus& bus) {
    const u16 address = cpu.directAddress(bus.fetch());
    const u8 value = bus.read(address);
    bus.write(address, set ? value | 1u << bitNumber : value & ~(1u << bitNumber));
}

// N and Z come from A less the old byte, as in a compare, but C is not changed.
template <bool set>
void testAndSetBits(Cpu& cpu, Bus& bus) {
    const u16 address = bus.fetchWord();
    const u8 value = bus.read(address);
    setNz(cpu, static_cast<u8>(cpu.a - value));
    // The value is dropped; the read is there for its clock and for its effect if the address lies
    // in the I/O page.
    bus.read(address);
    bus.write(address, set ? value | cpu.a : value & ~cpu.a);
}

enum class BitOp { Or, OrNot, And, AndNot, Eor, Not };

template <BitOp op>
void memoryBit(Cpu& cpu, Bus& bus) {
    const u16 operandWord = bus.fetchWord();
    // The top three bits of the operand number the bit and the other thirteen are the address:
    // 0xA123 is bit 5 of 0x0123.
    const auto address = static_cast<u16>(operandWord & 0x1FFF);
    const u32 bitNumber = operandWord >> 13;
    const u8 value = bus.read(address);
    const bool set = value >> bitNumber & 1;
    // The forms differ in length: Or, OrNot and Eor spend an idle clock, And and AndNot do not,
    // and Not spends a clock on its write and leaves C alone.
    switch (op) {
    case BitOp::Or: cpu.c = cpu.c | set, bus.clock(); break;
    case BitOp::OrNot: cpu.c = cpu.c | !set, bus.clock(); break;
    case BitOp::And: cpu.c = cpu.c & set; break;
    case BitOp::AndNot: cpu.c = cpu.c & !set; break;
    case BitOp::Eor: cpu.c = cpu.c ^ set, bus.clock(); break;
    case BitOp::Not: bus.write(address, value ^ (1u << bitNumber)); break;
    }
}

// --- Flow -------------------------------------------------------------------------------------------------------

void branchIf(Bus& bus, bool taken) {
    // Fetched whether or not the branch is taken, so that `pc` passes it. The offset is signed and
    // counts from the next instruction: a two-byte branch at 0x0200 with offset 0xFE has `pc` at
    // 0x0202 and goes back to 0x0200.
    const auto offset = static_cast<s8>(bus.fetch());
    if (!taken)
        return;
    bus.idle(2);
    bus.pc = static_cast<u16>(bus.pc + offset);
}

template <bool Cpu::*flag, bool value>
void branch(Cpu& cpu, Bus& bus) {
    branchIf(bus, cpu.*flag == value);
}

void branchAlways(Cpu&, Bus& bus) {
    branchIf(bus, true);
}

template <u32 bitNumber, bool set>
void branchOnBit(Cpu& cpu, Bus& bus) {
    const u8 value = bus.read(cpu.directAddress(bus.fetch()));
    bus.clock();
    branchIf(bus, (value >> bitNumber & 1) == set);
}

template <Mode mode>
void compareBranch(Cpu& cpu, Bus& bus) {
    const u8 value = bus.read(operandAddress<mode>(cpu, bus));
    bus.clock();
    branchIf(bus, cpu.a != value);
}

void decrementBranchDp(Cpu& cpu, Bus& bus) {
    const u16 address = cpu.directAddress(bus.fetch());
    // No flags change. A byte of 0 wraps to 0xFF and branches, so a loop that starts from 0 runs
    // 256 times.
    const auto value = static_cast<u8>(bus.read(address) - 1);
    bus.write(address, value);
    branchIf(bus, value != 0);
}

void decrementBranchY(Cpu& cpu, Bus& bus) {
    bus.idle(2);
    branchIf(bus, --cpu.y != 0);
}

// High byte first, since the stack grows down; `popPc` then finds the low byte on top.
void pushPc(Bus& bus) {
    bus.push(static_cast<u8>(bus.pc >> 8));
    bus.push(static_cast<u8>(bus.pc));
}

void jumpAbsolute(Cpu&, Bus& bus) {
    bus.pc = bus.fetchWord();
}

void jumpIndexed(Cpu& cpu, Bus& bus) {
    // The sum wraps at 16 bits, and the second byte read may lie in the next page, unlike a
    // direct-page pointer's.
    const auto address = static_cast<u16>(bus.fetchWord() + cpu.x);
    bus.clock();
    const u8 low = bus.read(address);
    bus.pc = static_cast<u16>(low | bus.read(static_cast<u16>(address + 1)) << 8);
}

void call(Cpu&, Bus& bus) {
    // The target is fetched before `pushPc`, so the pushed address is that of the next
    // instruction.
    const u16 target = bus.fetchWord();
    bus.clock();
    pushPc(bus);
    bus.idle(2);
    bus.pc = target;
}

void pcall(Cpu&, Bus& bus) {
    const u8 offset = bus.fetch();
    bus.idle(2);
    pushPc(bus);
    bus.pc = static_cast<u16>(0xFF00 | offset);
}

u16 readVector(Bus& bus, u16 address) {
    const u8 low = bus.read(address);
    return static_cast<u16>(low | bus.read(static_cast<u16>(address + 1)) << 8);
}

template <u32 index>
void tcall(Cpu&, Bus& bus) {
    // The vectors run down from 0xFFDE, two bytes each, to 0xFFC0 for index 15. While the boot ROM
    // is enabled they are read from it, not from the RAM beneath.
    const u16 target = readVector(bus, static_cast<u16>(0xFFDE - 2 * index));
    bus.idle(3);
    pushPc(bus);
    bus.pc = target;
}

void brk(Cpu& cpu, Bus& bus) {
    const u16 target = readVector(bus, 0xFFDE);
    bus.idle(2);
    pushPc(bus);
    bus.push(cpu.statusByte());
    cpu.b = true;
    cpu.i = false;
    bus.pc = target;
}

void popPc(Bus& bus) {
    const u8 low = bus.pop();
    bus.pc = static_cast<u16>(low | bus.pop() << 8);
    bus.idle(2);
}

void ret(Cpu&, Bus& bus) {
    popPc(bus);
}

void reti(Cpu& cpu, Bus& bus) {
    cpu.setStatusByte(bus.pop());
    popPc(bus);
}

// Nothing wakes the processor: the instruction repeats for ever.
void sleep(Cpu&, Bus& bus) {
    bus.idle(2);
    // Back to the opcode just fetched. Each round still costs three clocks, so the balance rises
    // and the timers and the S-DSP keep getting theirs.
    --bus.pc;
}

// --- Stack and transfers ----------------------------------------------------------------------------------------

template <u8 Cpu::*reg>
void pushRegister(Cpu& cpu, Bus& bus) {
    bus.clock();
    bus.push(cpu.*reg);
    bus.clock();
}

void pushStatus(Cpu& cpu, Bus& bus) {
    bus.clock();
    bus.push(cpu.statusByte());
    bus.clock();
}

template <u8 Cpu::*reg>
void popRegister(Cpu& cpu, Bus& bus) {
    bus.idle(2);
    cpu.*reg = bus.pop();
}

void popStatus(Cpu& cpu, Bus& bus) {
    bus.idle(2);
    cpu.setStatusByte(bus.pop());
}

// The destination comes first in the template arguments. `flags` is false for the move from X to
// the stack pointer, which leaves N and Z alone.
template <u8 Cpu::*to, u8 Cpu::*from, bool flags = true>
void transfer(Cpu& cpu, Bus& bus) {
    bus.clock();
    cpu.*to = cpu.*from;
    if (flags)
        setNz(cpu, cpu.*to);
}

template <u8 Cpu::*reg>
void loadImmediate(Cpu& cpu, Bus& bus) {
    cpu.*reg = bus.fetch();
    setNz(cpu, cpu.*reg);
}

// --- Flags and the rest -----------------------------------------------------------------------------------------

template <u32 clocks, auto change>
void implied(Cpu& cpu, Bus& bus) {
    bus.idle(clocks);
    change(cpu);
}

void multiply(Cpu& cpu, Bus& bus) {
    bus.idle(8);
    setYa(cpu, static_cast<u16>(cpu.y * cpu.a));
    // The flags look at the high byte only: 0x10 * 0x0F = 0x00F0 sets Z although the product is
    // not 0.
    setNz(cpu, cpu.y);
}

void divide(Cpu& cpu, Bus& bus) {
    bus.idle(11);
    const u32 dividend = ya(cpu);
    const u32 divisor = cpu.x;
    // The quotient does not fit in eight bits when Y is at least X.
    cpu.v = cpu.y >= divisor;
    cpu.h = (cpu.y & 15) >= (divisor & 15);
    // Here the quotient is below 512, so V and A hold it between them: 0x0305 / 2 = 386 = 0x182
    // leaves A = 0x82, Y = 1 and V set. A divisor of 0 fails this test, so it does not reach the
    // plain division.
    if (cpu.y < divisor << 1) {
        cpu.a = static_cast<u8>(dividend / divisor);
        cpu.y = static_cast<u8>(dividend % divisor);
    } else {
        // The hardware's iteration, in closed form; it also covers a divisor of 0.
        const u32 excess = dividend - (divisor << 9);
        // Y is at least twice X here, so `excess` is not negative, and X is at most 127, so 256 -
        // X is not 0. With YA = 0x1234 and X = 0, A becomes 255 - 0x12 = 0xED and Y becomes 0x34.
        cpu.a = static_cast<u8>(255 - excess / (256 - divisor));
        cpu.y = static_cast<u8>(divisor + excess % (256 - divisor));
    }
    setNz(cpu, cpu.a);
}

void decimalAdjustAdd(Cpu& cpu, Bus& bus) {
    bus.idle(2);
    // Corrects A after a binary addition of two decimal bytes, using the C and H it left. 58 + 67
    // gives 0xBF with both clear: above 0x99, so adding 0x60 leaves 0x1F and sets C; then 15 is
    // above 9, and adding 6 gives 0x25, with C as the hundred.
    if (cpu.c || cpu.a > 0x99) {
        cpu.a = static_cast<u8>(cpu.a + 0x60);
        cpu.c = true;
    }
    // A can wrap here only after the step above, which has already set C.
    if (cpu.h || (cpu.a & 15) > 9)
        cpu.a = static_cast<u8>(cpu.a + 6);
    setNz(cpu, cpu.a);
}

void decimalAdjustSubtract(Cpu& cpu, Bus& bus) {
    bus.idle(2);
    // Here a clear C or H means a borrow. 25 - 58 gives 0xCD with both clear; 0x60 off leaves
    // 0x6D, and 6 off leaves 0x67 with C clear, that is, 67 less a borrowed hundred.
    if (!cpu.c || cpu.a > 0x99) {
        cpu.a = static_cast<u8>(cpu.a - 0x60);
        cpu.c = false;
    }
    if (!cpu.h || (cpu.a & 15) > 9)
        cpu.a = static_cast<u8>(cpu.a - 6);
    setNz(cpu, cpu.a);
}

void exchangeNibbles(Cpu& cpu, Bus& bus) {
    bus.idle(4);
    cpu.a = static_cast<u8>(cpu.a >> 4 | cpu.a << 4);
    setNz(cpu, cpu.a);
}

void unused(Cpu&, Bus&) {}

// --- The register and memory moves, by stage -------------------------------------------------------------------------

// The register and memory moves, by stage. Each letter is one step of the instruction after its opcode fetch; a
// bar ends a stage. Letters that spend no clock: m (the address is X in the direct page), j (add Y to the pointer),
// n (X + 1). Every other letter is one clock:
//   d direct-page operand   l h absolute operand, low and high   I immediate operand   i idle
//   x y idle, and index the direct-page address by X or Y        X Y idle, and index the absolute address
//   p q pointer low and high (then the pointer is the address)   D dummy read of the target
//   r read into the register, N and Z from it                    R read into the temporary
//   w write the register (or the temporary)                      W write Y to the next byte of the page
//   a read A   b read Y from the next byte of the page, N and Z from YA   C compare Y with the byte
//   c C from the addressed bit   k read the addressed byte with its bit replaced by C, into the temporary
enum class MoveRegister : u8 { A, X, Y, Temporary };

// One move as its letters, cut into stages. A null plan marks an opcode that is not such a move.
struct StagedMove {
    const char* plan = nullptr;
    MoveRegister reg = MoveRegister::A;
    u32 stages = 0;
    // Eight entries allow seven stages, since the end takes one; the longest plan here has five.
    std::array<u32, 8> stageStart{}; // where each stage's letters begin in the plan, and where the plan ends
};

constexpr std::array<StagedMove, 256> stagedMoves = [] {
    using enum MoveRegister;
    std::array<StagedMove, 256> moves{};
    moves[0x7E] = {"d|C", Y};
    moves[0x8F] = {"Id|D|w", Temporary};
    moves[0xAA] = {"lh|c", A};
    // No dummy read here: two idle clocks stand before the write, and X goes up after it.
    moves[0xAF] = {"mii|wn", A};
    moves[0xBA] = {"d|ai|b", A};
    moves[0xBF] = {"mi|rni", A};
    moves[0xC4] = {"d|D|w", A};
    moves[0xC5] = {"l|h|D|w", A};
    moves[0xC6] = {"mi|D|w", A};
    moves[0xC7] = {"dx|p|q|D|w", A};
    moves[0xC9] = {"l|h|D|w", X};
    moves[0xCA] = {"lh|ki|w", Temporary};
    moves[0xCB] = {"d|D|w", Y};
    moves[0xCC] = {"l|h|D|w", Y};
    moves[0xD4] = {"dx|D|w", A};
    moves[0xD5] = {"lhX|D|w", A};
    moves[0xD6] = {"lhY|D|w", A};
    moves[0xD7] = {"d|p|qij|D|w", A};
    moves[0xD8] = {"d|D|w", X};
    moves[0xD9] = {"dy|D|w", X};
    moves[0xDA] = {"d|D|w|W", A};
    moves[0xDB] = {"dx|D|w", Y};
    moves[0xE4] = {"d|r", A};
    moves[0xE5] = {"l|h|r", A};
    moves[0xE6] = {"mi|r", A};
    moves[0xE7] = {"dx|p|q|r", A};
    moves[0xE9] = {"lh|r", X};
    moves[0xEB] = {"d|r", Y};
    moves[0xEC] = {"lh|r", Y};
    moves[0xF4] = {"dx|r", A};
    moves[0xF5] = {"lhX|r", A};
    moves[0xF6] = {"lhY|r", A};
    moves[0xF7] = {"di|p|qj|r", A};
    moves[0xF8] = {"d|r", X};
    moves[0xF9] = {"dy|r", X};
    // The second `d` replaces the address, so the byte from the source waits in `tmpWrite`. The
    // target gets no dummy read.
    moves[0xFA] = {"d|R|d|w", Temporary};
    moves[0xFB] = {"dx|r", Y};
    for (StagedMove& move : moves) {
        if (!move.plan)
            continue;
        u32 i = 0;
        // A bar ends one stage and starts the next. For "d|r" the starts are 0 and 2, the end is
        // 4, and `stages` is 2.
        for (move.stages = 1; move.plan[i]; ++i) {
            if (move.plan[i] == '|')
                move.stageStart[move.stages++] = i + 1;
        }
        // The terminator counts as a last bar, so the last stage too ends one before the next
        // entry.
        move.stageStart[move.stages] = i + 1;
    }
    return moves;
}();

template <char letter, MoveRegister reg>
void moveStep(Spc700& cpu, Spc700Bus& bus, u16& address) {
    u8* const registers[] = {&cpu.a, &cpu.x, &cpu.y, nullptr};
    // Null for `Temporary`, where `w` writes `tmpWrite` instead. `r` has no such fallback, so a
    // plan with `r` must name a register.
    u8* const target = registers[static_cast<int>(reg)];
    // The result must already be cut to its width, or stray bits above it would keep Z clear.
    const auto setNz = [&](u32 result, u32 signBit) {
        cpu.n = result & signBit;
        cpu.z = result == 0;
    };
    const auto nextInPage = [&] { return cpu.directAddress(address + 1u); };
    const auto memoryBit = [&] {
        // The bit number is taken before the mask removes it. The address is masked in place, so
        // that the `w` of 0xCA writes to the byte that was read.
        cpu.bitIndex = static_cast<u8>(address >> 13);
        address &= 0x1FFF;
        return bus.read(address);
    };
    switch (letter) {
    case 'd': address = cpu.directAddress(bus.fetch()); break;
    case 'l': address = bus.fetch(); break;
    case 'h': address = static_cast<u16>(address | bus.fetch() << 8); break;
    case 'I': cpu.tmpWrite = bus.fetch(); break;
    case 'i': bus.clock(); break;
    case 'x': bus.clock(), address = cpu.directAddress(address + cpu.x); break;
    case 'y': bus.clock(), address = cpu.directAddress(address + cpu.y); break;
    case 'X': bus.clock(), address = static_cast<u16>(address + cpu.x); break;
    case 'Y': bus.clock(), address = static_cast<u16>(address + cpu.y); break;
    case 'm': address = cpu.directAddress(cpu.x); break;
    case 'j': address = static_cast<u16>(address + cpu.y); break;
    case 'n': ++cpu.x; break;
    // The low byte is held apart because `q` still needs the pointer's own address.
    case 'p': cpu.tmpWord = bus.read(address); break;
    case 'q': address = static_cast<u16>(cpu.tmpWord | bus.read(nextInPage()) << 8); break;
    case 'r': *target = bus.read(address), setNz(*target, 0x80); break;
    case 'R': cpu.tmpWrite = bus.read(address); break;
    case 'D': bus.read(address); break;
    case 'w': bus.write(address, target ? *target : static_cast<u8>(cpu.tmpWrite)); break;
    case 'W': bus.write(nextInPage(), cpu.y); break;
    case 'a': cpu.a = bus.read(address); break;
    // The flags take in the A that `a` read a stage earlier, so Z needs both bytes to be 0.
    case 'b': cpu.y = bus.read(nextInPage()), setNz(static_cast<u32>(cpu.y << 8 | cpu.a), 0x8000); break;
    case 'C': {
        const u8 operand = bus.read(address);
        setNz(static_cast<u8>(cpu.y - operand), 0x80);
        cpu.c = cpu.y >= operand;
        break;
    }
    case 'c': cpu.c = memoryBit() >> cpu.bitIndex & 1; break;
    case 'k': cpu.tmpWrite = static_cast<u8>((memoryBit() & ~(1u << cpu.bitIndex)) | u32{cpu.c} << cpu.bitIndex); break;
    default: break;
    }
}

// The letters of one stage, unrolled.
template <u32 opcode, u32 stage>
void moveStage(Spc700& cpu, Spc700Bus& bus, u16& address) {
    // The plan is a constant here, so each letter becomes a `moveStep` chosen while compiling, and
    // the fold over commas keeps their order. `end` lies on the bar or the terminator, which is
    // left out.
    constexpr StagedMove move = stagedMoves[opcode];
    constexpr u32 begin = move.stageStart[stage];
    constexpr u32 end = move.stageStart[stage + 1] - 1;
    [&]<u32... i>(std::integer_sequence<u32, i...>) {
        (moveStep<move.plan[begin + i], move.reg>(cpu, bus, address), ...);
    }
    (std::make_integer_sequence<u32, end - begin>());
}

// Reads and raises `resumeStep`; the last stage sets it back to 0.
template <u32 opcode>
void moveStages(Spc700& cpu, Spc700Bus& bus) {
    constexpr u32 stages = stagedMoves[opcode].stages;
    const u32 stage = cpu.resumeStep++;
    // For stage 0 this is a leftover and not used: every plan sets the address with `d`, `l` or
    // `m` before its first access to it.
    u16 address = cpu.tmpAddress;
    [&]<u32... s>(std::integer_sequence<u32, s...>) {
        ((stage == s ? moveStage<opcode, s>(cpu, bus, address) : void()), ...);
    }
    (std::make_integer_sequence<u32, stages>());
    cpu.tmpAddress = address;
    if (stage + 1 == stages)
        cpu.resumeStep = 0;
}

// The stages from `resumeStep` on, for as long as the balance stays negative: what `run` would do by calling `step`
// once a stage, without going back to the dispatch between them. The address is kept for the next stage only where
// the move stops before it.
template <u32 opcode>
void moveStagesWhileOwed(Spc700& cpu, Spc700Bus& bus) {
    constexpr u32 stages = stagedMoves[opcode].stages;
    const u32 first = cpu.resumeStep;
    u16 address = cpu.tmpAddress;
    bool stopped = false;
    const auto runStage = [&]<u32 s>() {
        // Stages before `first` or after a stop are passed over. The first one to run does so
        // whatever the balance, which the opcode's fetch may have raised to 0.
        if (stopped || s < first)
            return;
        moveStage<opcode, s>(cpu, bus, address);
        // The end is tested before the balance, so a move that finishes with the balance at 0 or
        // above is not resumed.
        if (s + 1 == stages) {
            cpu.resumeStep = 0;
        } else if (bus.balance >= 0) {
            // With the balance at -3 before the fetch, 0xC4 ("d|D|w") reaches 0 after `D` and
            // stops with `resumeStep` at 2; a later run does the `w`.
            cpu.resumeStep = s + 1;
            cpu.tmpAddress = address;
            stopped = true;
        }
    };
    [&]<u32... s>(std::integer_sequence<u32, s...>) {
        (runStage.template operator()<s>(), ...);
    }
    (std::make_integer_sequence<u32, stages>());
}

// --- The table --------------------------------------------------------------------------------------------------

template <Alu op>
constexpr Spc700Instruction aluColumn(u32 column, bool odd) {
    // The column is the opcode's low four bits, `odd` the lowest bit of its high four, and each
    // pair of rows has one operation. 0x95 is row 9, column 5: Adc with AbsX.
    switch (column) {
    case 4: return odd ? entry<aluA<op, Mode::DpX>> : entry<aluA<op, Mode::Dp>>;
    case 5: return odd ? entry<aluA<op, Mode::AbsX>> : entry<aluA<op, Mode::Abs>>;
    case 6: return odd ? entry<aluA<op, Mode::AbsY>> : entry<aluA<op, Mode::IndX>>;
    case 7: return odd ? entry<aluA<op, Mode::IndDpY>> : entry<aluA<op, Mode::IndDpX>>;
    case 8: return odd ? entry<aluDpImm<op>> : entry<aluA<op, Mode::Imm>>;
    default: return odd ? entry<aluXY<op>> : entry<aluDpDp<op>>;
    }
}

template <Modify op>
constexpr Spc700Instruction modifyColumn(u32 column, bool odd) {
    if (column == 0xB)
        return odd ? entry<modifyMemory<op, Mode::DpX>> : entry<modifyMemory<op, Mode::Dp>>;
    return odd ? entry<modifyRegister<op, &Cpu::a>> : entry<modifyMemory<op, Mode::Abs>>;
}

// Finds the opcodes that follow a regular pattern and returns null for the rest. The row is a
// template argument because it picks the template arguments of the bodies.
template <u32 row>
constexpr Spc700Instruction rowInstruction(u32 column) {
    constexpr bool odd = row & 1;
    constexpr Alu aluOps[] = {Alu::Or, Alu::And, Alu::Eor, Alu::Cmp, Alu::Adc, Alu::Sbc};
    constexpr Modify modifyOps[] = {Modify::Asl, Modify::Rol, Modify::Lsr, Modify::Ror, Modify::Dec, Modify::Inc};
    switch (column) {
    case 1: return entry<tcall<row>>;
    // Two rows to a bit, the even one setting and the odd one clearing it: 0x12 clears bit 0 and
    // 0xE2 sets bit 7.
    case 2: return entry<setBit<row / 2, !odd>>;
    case 3: return entry<branchOnBit<row / 2, !odd>>;
    default: break;
    }
    // This must be `if constexpr`: the operation lists have six entries, so `row / 2` from row 0xC
    // on would not compile as an index.
    if constexpr (row < 0xC) {
        if (column >= 4 && column <= 9)
            return aluColumn<aluOps[row / 2]>(column, odd);
        if (column == 0xB || column == 0xC)
            return modifyColumn<modifyOps[row / 2]>(column, odd);
    }
    if constexpr (odd) {
        if (column == 0) {
            // Row 1 (0x10) branches on N clear; row 0xD (0xD0) takes `flags[3]` and 6 & 1 = 0, so
            // Z clear.
            constexpr bool Cpu::*flags[] = {&Cpu::n, &Cpu::v, &Cpu::c, &Cpu::z};
            return entry<branch<flags[row / 4], (row / 2 & 1) != 0>>;
        }
    }
    return nullptr;
}

constexpr std::array<Spc700Instruction, 256> buildTable() {
    std::array<Spc700Instruction, 256> table{};
    [&]<std::size_t... row>(std::index_sequence<row...>) {
        (([&] {
             // The regular entries go in first, so that those set one by one below replace what is
             // there.
             for (u32 column = 0; column < 16; ++column)
                 table[row << 4 | column] = rowInstruction<row>(column);
         }()),
         ...);
    }
    (std::make_index_sequence<16>());

    using C = Cpu;
    const auto set = [&](u32 opcode, Spc700Instruction instruction) { table[opcode] = instruction; };
    set(0x00, entry<implied<1, [](C&) {}>>);
    set(0x20, entry<implied<1, [](C& cpu) { cpu.p = false; }>>);
    set(0x40, entry<implied<1, [](C& cpu) { cpu.p = true; }>>);
    set(0x60, entry<implied<1, [](C& cpu) { cpu.c = false; }>>);
    set(0x80, entry<implied<1, [](C& cpu) { cpu.c = true; }>>);
    set(0xA0, entry<implied<2, [](C& cpu) { cpu.i = true; }>>);
    set(0xC0, entry<implied<2, [](C& cpu) { cpu.i = false; }>>);
    set(0xE0, entry<implied<1, [](C& cpu) { cpu.v = cpu.h = false; }>>);
    set(0xED, entry<implied<2, [](C& cpu) { cpu.c = !cpu.c; }>>);

    set(0xC8, entry<compareRegister<&C::x, Mode::Imm>>);
    set(0x3E, entry<compareRegister<&C::x, Mode::Dp>>);
    set(0x1E, entry<compareRegister<&C::x, Mode::Abs>>);
    set(0xAD, entry<compareRegister<&C::y, Mode::Imm>>);
    set(0x5E, entry<compareRegister<&C::y, Mode::Abs>>);

    set(0x0A, entry<memoryBit<BitOp::Or>>);
    set(0x2A, entry<memoryBit<BitOp::OrNot>>);
    set(0x4A, entry<memoryBit<BitOp::And>>);
    set(0x6A, entry<memoryBit<BitOp::AndNot>>);
    set(0x8A, entry<memoryBit<BitOp::Eor>>);
    set(0xEA, entry<memoryBit<BitOp::Not>>);
    set(0x0E, entry<testAndSetBits<true>>);
    set(0x4E, entry<testAndSetBits<false>>);

    set(0x1A, entry<stepWord<-1>>);
    set(0x3A, entry<stepWord<1>>);
    set(0x5A, entry<compareWord>);
    set(0x7A, entry<addWord<false>>);
    set(0x9A, entry<addWord<true>>);

    set(0x8C, entry<modifyMemory<Modify::Dec, Mode::Abs>>);
    set(0x9C, entry<modifyRegister<Modify::Dec, &C::a>>);
    set(0xAC, entry<modifyMemory<Modify::Inc, Mode::Abs>>);
    set(0xBC, entry<modifyRegister<Modify::Inc, &C::a>>);
    set(0xDC, entry<modifyRegister<Modify::Dec, &C::y>>);
    set(0xFC, entry<modifyRegister<Modify::Inc, &C::y>>);
    set(0x1D, entry<modifyRegister<Modify::Dec, &C::x>>);
    set(0x3D, entry<modifyRegister<Modify::Inc, &C::x>>);

    set(0x0D, entry<pushStatus>);
    set(0x2D, entry<pushRegister<&C::a>>);
    set(0x4D, entry<pushRegister<&C::x>>);
    set(0x6D, entry<pushRegister<&C::y>>);
    set(0x8E, entry<popStatus>);
    set(0xAE, entry<popRegister<&C::a>>);
    set(0xCE, entry<popRegister<&C::x>>);
    set(0xEE, entry<popRegister<&C::y>>);

    set(0x5D, entry<transfer<&C::x, &C::a>>);
    set(0x7D, entry<transfer<&C::a, &C::x>>);
    set(0x9D, entry<transfer<&C::x, &C::sp>>);
    set(0xBD, entry<transfer<&C::sp, &C::x, false>>);
    set(0xDD, entry<transfer<&C::a, &C::y>>);
    set(0xFD, entry<transfer<&C::y, &C::a>>);
    set(0x8D, entry<loadImmediate<&C::y>>);
    set(0xCD, entry<loadImmediate<&C::x>>);
    set(0xE8, entry<loadImmediate<&C::a>>);

    set(0x2E, entry<compareBranch<Mode::Dp>>);
    set(0xDE, entry<compareBranch<Mode::DpX>>);
    set(0x6E, entry<decrementBranchDp>);
    set(0xFE, entry<decrementBranchY>);
    set(0x2F, entry<branchAlways>);

    set(0x0F, entry<brk>);
    set(0x1F, entry<jumpIndexed>);
    set(0x3F, entry<call>);
    set(0x4F, entry<pcall>);
    set(0x5F, entry<jumpAbsolute>);
    set(0x6F, entry<ret>);
    set(0x7F, entry<reti>);
    set(0x9E, entry<divide>);
    set(0xBE, entry<decimalAdjustSubtract>);
    set(0xDF, entry<decimalAdjustAdd>);
    set(0x9F, entry<exchangeNibbles>);
    set(0xCF, entry<multiply>);
    set(0xEF, entry<sleep>);
    set(0xFF, entry<sleep>);

    // The register and memory moves run through their stages and never reach this table.
    for (Spc700Instruction& instruction : table) {
        if (!instruction)
            instruction = entry<unused>;
    }
    return table;
}

// Asks `Pick` for the opcodes from 0 to 255 in order, so an entry's index is its opcode.
template <template <u32> class Pick>
constexpr std::array<Spc700Instruction, 256> tableOf = []<std::size_t... op>(std::index_sequence<op...>) {
    return std::array<Spc700Instruction, 256>{Pick<op>::value...};
}
(std::make_index_sequence<256>());

template <u32 opcode>
struct MoveByStage {
    // Null tells `withInstructions` to take the whole instruction.
    static constexpr Spc700Instruction value =
        stagedMoves[opcode].plan ? spc700_handlerOf<moveStages<opcode>> : nullptr;
};

template <u32 opcode>
struct MoveWhileOwed {
    static constexpr Spc700Instruction value =
        stagedMoves[opcode].plan ? spc700_handlerOf<moveStagesWhileOwed<opcode>> : nullptr;
};

// Every opcode: the moves a stage a call (for `step`) or as many stages as the balance allows (for `run`), the rest
// whole.
constexpr std::array<Spc700Instruction, 256> withInstructions(std::array<Spc700Instruction, 256> moves) {
    // Both tables fill their gaps from the same one, so `step` and `run` differ in the moves
    // alone.
    const std::array<Spc700Instruction, 256> instructions = buildTable();
    for (u32 opcode = 0; opcode < 256; ++opcode) {
        if (!moves[opcode])
            moves[opcode] = instructions[opcode];
    }
    return moves;
}

} // namespace

// Built by the compiler, as `constinit` demands, so the table is ready before any start-up code
// runs.
constinit const std::array<Spc700Instruction, 256> spc700_stepInstructions = withInstructions(tableOf<MoveByStage>);
constinit const std::array<Spc700Instruction, 256> spc700_runInstructions = withInstructions(tableOf<MoveWhileOwed>);

} // namespace kazo::snes
