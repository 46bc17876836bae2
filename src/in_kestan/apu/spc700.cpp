#include "in_kestan/apu/spc700.h"

#include "in_kestan/apu/apu.h"
#include "in_kestan/apu/sdsp.h"

#include <algorithm>
#include <utility>

namespace kazo::snes {

const std::array<u8, 64> spc700_bootRom = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5, 0x78,
    0xCC, 0xF4, 0xD0, 0xFB, 0x2F, 0x19, 0xEB, 0xF4, 0xD0, 0xFC, 0x7E, 0xF4, 0xD0, 0x0B, 0xE4, 0xF5,
    0xCB, 0xF4, 0xD7, 0x00, 0xFC, 0xD0, 0xF3, 0xAB, 0x01, 0x10, 0xEF, 0x7E, 0xF4, 0x10, 0xEB, 0xBA,
    0xF6, 0xDA, 0x00, 0xBA, 0xF4, 0xC4, 0xF4, 0xDD, 0x5D, 0xD0, 0xDB, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

Spc700 spc700;

namespace {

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

struct StagedMove {
    const char* plan = nullptr;
    MoveRegister reg = MoveRegister::A;
    u32 stages = 0;
    std::array<u32, 8> stageStart{}; // where each stage's letters begin in the plan, and where the plan ends
};

constexpr std::array<StagedMove, 256> stagedMoves = [] {
    using enum MoveRegister;
    std::array<StagedMove, 256> moves{};
    moves[0x7E] = {"d|C", Y};
    moves[0x8F] = {"Id|D|w", Temporary};
    moves[0xAA] = {"lh|c", A};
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
    moves[0xFA] = {"d|R|d|w", Temporary};
    moves[0xFB] = {"dx|r", Y};
    for (StagedMove& move : moves) {
        if (!move.plan)
            continue;
        u32 i = 0;
        for (move.stages = 1; move.plan[i]; ++i) {
            if (move.plan[i] == '|')
                move.stageStart[move.stages++] = i + 1;
        }
        move.stageStart[move.stages] = i + 1;
    }
    return moves;
}();

template <char letter, MoveRegister reg>
void moveStep(Spc700& cpu, Spc700Bus& bus, u16& address) {
    u8* const registers[] = {&cpu.a, &cpu.x, &cpu.y, nullptr};
    u8* const target = registers[static_cast<int>(reg)];
    const auto setNz = [&](u32 result, u32 signBit) {
        cpu.n = result & signBit;
        cpu.z = result == 0;
    };
    const auto nextInPage = [&] { return cpu.directAddress(address + 1u); };
    const auto memoryBit = [&] {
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
    case 'p': cpu.tmpWord = bus.read(address); break;
    case 'q': address = static_cast<u16>(cpu.tmpWord | bus.read(nextInPage()) << 8); break;
    case 'r': *target = bus.read(address), setNz(*target, 0x80); break;
    case 'R': cpu.tmpWrite = bus.read(address); break;
    case 'D': bus.read(address); break;
    case 'w': bus.write(address, target ? *target : static_cast<u8>(cpu.tmpWrite)); break;
    case 'W': bus.write(nextInPage(), cpu.y); break;
    case 'a': cpu.a = bus.read(address); break;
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
        if (stopped || s < first)
            return;
        moveStage<opcode, s>(cpu, bus, address);
        if (s + 1 == stages) {
            cpu.resumeStep = 0;
        } else if (bus.balance >= 0) {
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

template <template <u32> class Pick>
constexpr std::array<Spc700Instruction, 256> tableOf = []<std::size_t... op>(std::index_sequence<op...>) {
    return std::array<Spc700Instruction, 256>{Pick<op>::value...};
}
(std::make_index_sequence<256>());

template <u32 opcode>
struct MoveByStage {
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
std::array<Spc700Instruction, 256> withInstructions(std::array<Spc700Instruction, 256> moves) {
    for (u32 opcode = 0; opcode < 256; ++opcode) {
        if (!moves[opcode])
            moves[opcode] = spc700_instructions[opcode];
    }
    return moves;
}

const std::array<Spc700Instruction, 256> dispatch = withInstructions(tableOf<MoveByStage>);

} // namespace

const std::array<Spc700Instruction, 256> spc700_runInstructions = withInstructions(tableOf<MoveWhileOwed>);

void Spc700::reset() {
    cycleBalance = 0;
    std::fill_n(ram.get(), 0x10000, u8{0});
    opcode = 0;
    resumeStep = 0;
    tmpAddress = tmpWrite = tmpWord = 0;
    bitIndex = 0;
    pc = 0xFFC0;
    sp = 0xEF;
    a = x = y = 0;
    setStatusByte(0x02);
    bootRomEnabled = true;
    dspSelect = aux4 = aux5 = 0;
    timer0 = timer1 = timer2 = {};
    timerClocks = 0;
    creditedBalance = 0;
}

u8 Spc700::statusByte() const {
    return static_cast<u8>(n << 7 | v << 6 | p << 5 | b << 4 | h << 3 | i << 2 | z << 1 | c);
}

void Spc700::setStatusByte(u8 value) {
    n = value & 0x80;
    v = value & 0x40;
    p = value & 0x20;
    b = value & 0x10;
    h = value & 0x08;
    i = value & 0x04;
    z = value & 0x02;
    c = value & 0x01;
}

u8 Spc700::readIo(u16 address) {
    credit();
    const auto takeCount = [](Spc700Timer& timer) { return std::exchange(timer.outputCount, u8{0}); };
    switch (address) {
    case 0xF2: return static_cast<u8>(dspSelect);
    case 0xF3: sdsp.catchUp(); return sdsp.readRegister(dspSelect);
    case 0xF4:
    case 0xF5:
    case 0xF6:
    case 0xF7: return apu_inPorts[address & 3];
    case 0xF8: return static_cast<u8>(aux4);
    case 0xF9: return static_cast<u8>(aux5);
    case 0xFD: return syncTimers(), takeCount(timer0);
    case 0xFE: return syncTimers(), takeCount(timer1);
    case 0xFF: return syncTimers(), takeCount(timer2);
    default: return 0;
    }
}

void Spc700::writeIo(u16 address, u8 value) {
    credit();
    switch (address) {
    case 0xF1: {
        bootRomEnabled = value & 0x80;
        if (value & 0x20)
            apu_inPorts[2] = apu_inPorts[3] = 0;
        if (value & 0x10)
            apu_inPorts[0] = apu_inPorts[1] = 0;
        syncTimers();
        Spc700Timer* const timers[] = {&timer0, &timer1, &timer2};
        for (int index = 2; index >= 0; --index) {
            Spc700Timer& timer = *timers[index];
            const bool enable = value >> index & 1;
            if (!timer.enabled && enable)
                timer.divideCount = timer.outputCount = 0;
            timer.enabled = enable;
        }
        break;
    }
    case 0xF2: dspSelect = value; break;
    case 0xF3:
        if (dspSelect < 0x80) {
            sdsp.catchUp();
            sdsp.writeRegister(dspSelect, value);
        }
        break;
    case 0xF8: aux4 = value; break;
    case 0xF9: aux5 = value; break;
    case 0xFA: syncTimers(), timer0.target = value; break;
    case 0xFB: syncTimers(), timer1.target = value; break;
    case 0xFC: syncTimers(), timer2.target = value; break;
    default: break;
    }
}

void Spc700::step() {
    Spc700Bus bus{*this, pc, cycleBalance};
    if (resumeStep == 0)
        opcode = bus.fetch();
    const Spc700Exit exit = dispatch[opcode](*this, bus.pc, bus.balance, 0);
    pc = static_cast<u16>(exit.pc);
    cycleBalance = exit.balance;
    credit();
}

void Spc700::run() {
    Spc700Exit at{pc, cycleBalance};
    if (resumeStep != 0 && at.balance < 0)
        at = spc700_runInstructions[opcode](*this, at.pc, at.balance, spc700_chain);
    while (at.balance < 0) {
        Spc700Bus bus{*this, static_cast<u16>(at.pc), at.balance};
        opcode = bus.fetch();
        at = spc700_runInstructions[opcode](*this, bus.pc, bus.balance, spc700_chain);
    }
    pc = static_cast<u16>(at.pc);
    cycleBalance = at.balance;
    credit();
}

} // namespace kazo::snes
