// Random blocks, compiled and interpreted. A block is compiled in one state and then also run in others, where its
// conditions fall differently and its guesses about addresses are wrong. Cycles are not compared, nor R15, which has
// no value between blocks. KAZO_JIT_BLOCKS in the environment sets how many blocks each of the four tests makes.

#include "../random_instructions.h"
#include "in_tobrel/core/interpreter/arm_control.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/io_registers.h"
#include "left_out.h"
#include "processors.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

namespace kazo::nds::test {
namespace {

constexpr u32 maxBlockLength = 12;
constexpr u32 blocksPerReset = 2000;

// All but the I/O registers, which no block is allowed to reach.
constexpr u32 comparedMemorySize = mmu_scratch.End();

// It shows what it was given, and every other one waits as IntrWait does.
template <Cpu cpu, u32 number>
u32 TellingBiosCall() {
    armcpu_state& state = armcpu(cpu);
    state.R[0] += number + state.instructionAddr + 3 * state.nextInstructionAddr + 5 * state.R[PC] + state.CPSR;
    if (number % 2 != 0)
        state.Branch(state.instructionAddr);
    return 1;
}

template <Cpu cpu>
constexpr SwiTable tellingBios = []<u32... number>(std::integer_sequence<u32, number...>) {
    return SwiTable{TellingBiosCall<cpu, number>...};
}
(std::make_integer_sequence<u32, 32>());

struct Machine {
    armcpu_state processor;
    cp15_state cp15;
    u32 dtcmBase;
};

// Named values, so that a failure shows what differs.
using Outcome = std::vector<std::pair<const char*, u32>>;

class Differential : public testing::TestWithParam<std::tuple<Cpu, bool>>, protected RandomInstructions {
protected:
    Differential()
        : RandomInstructions(std::get<bool>(GetParam()), 2 * std::get<Cpu>(GetParam()) + std::get<bool>(GetParam())) {}

    void SetUp() override {
        ResetProcessors();
        for (u32 offset = 0; offset < comparedMemorySize; offset += 4)
            storeLE<u32>(mmu_memory + offset, RandomValue());
        initialMemory.assign(mmu_memory, mmu_memory + comparedMemorySize);
    }

    u32 RandomValue() {
        const u32 jitter = Random() % 128 - 64;
        switch (Random() % 5) {
        case 0: return OneOf<u32>({0, 1, 31, 32, 33, 256, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF});
        case 1: return jitter;
        // Where memories meet, and the data TCM's edges.
        case 2: return OneOf<u32>({0x02000000, 0x02400000, 0x027C0000, 0x027C4000, 0x03000000, 0x03800000}) + jitter;
        case 3: return 0x02000000 + Random() % 0x02000000;
        default: return Random();
        }
    }

    u32 RandomStatus() {
        using enum Mode;
        return (Random() & ~psr::modeBits) |
               static_cast<u32>(OneOf({User, Fiq, Irq, Supervisor, Abort, Undefined, System}));
    }

    Machine RandomMachine(const SwiTable* bios) {
        Machine machine{
            .processor = {}, .cp15 = {.cpu = &armcpu_arm9}, .dtcmBase = OneIn(8) ? 0x03800000u : 0x027C0000u};
        armcpu_state& processor = machine.processor;
        processor.cpuNumber = cpu;
        std::ranges::generate(processor.R, [&] { return RandomValue(); });
        std::ranges::generate(processor.otherHighRegisters, [&] { return RandomValue(); });
        for (RegisterBank& bank : processor.banks)
            bank = {RandomValue(), RandomValue(), RandomStatus()};
        processor.CPSR = RandomStatus();
        processor.SPSR = RandomStatus();
        processor.SetThumbState(thumb);
        processor.vectorBase = cpu == ARM9 && !OneIn(4) ? highVectors : 0;
        processor.swiTable = bios;
        processor.instructionAddr = processor.nextInstructionAddr = start;
        return machine;
    }

    u32 RandomOpcode() {
        u32 opcode = RandomFormOpcode();
        if (thumb)
            return opcode;
        const arm::Family family = arm::decode(opcode).family;
        if ((family == arm::Family::Mcr || family == arm::Family::Mrc) && !OneIn(8))
            opcode =
                (opcode & 0xFF1FF010) | cp15_number << 8 | OneOf<u32>({0, 0, 0, 1, 0x20, 0x21, 0x40, 0x60, 0x80, 7});
        if (family == arm::Family::BlockTransfer && OneIn(4))
            opcode &= 0xFFFF0000 | (OneIn(8) ? 0 : Random());
        return OneIn(2) ? opcode : (opcode & 0x0FFFFFFF) | static_cast<u32>(Condition::AL) << 28;
    }

    // The ARM9's wait for interrupt ends its block as a branch does.
    bool EndsBlock(u32 opcode) const {
        const bool waitsForInterrupt = cpu == ARM9 && !thumb && arm::decode(opcode).family == arm::Family::Mcr &&
                                       arm::coprocessor(opcode) == cp15_number &&
                                       arm::cp15Register(opcode) == cp15_waitForInterrupt;
        return MayBranch(opcode, thumb) || waitsForInterrupt;
    }

    // Each processor's ways to halt, tried on both: a byte written to HALTCNT, which halts the ARM7 and is plain
    // storage for the ARM9, by a store or a swap; and the wait for interrupt, which halts the ARM9 and is followed by
    // an addition that its block must not reach. Each halts only in some of the runs: the byte is bit 7 of a random
    // register, and the wait has a random condition.
    std::vector<u32> HaltingOpcodes() {
        const u32 random = 3 + Random() % 5; // Any of R3-R7.
        // In THUMB code: r0 = 0x04000300, r1 = 0x80 & random; strb r1, [r0, #1].
        if (thumb)
            return {0x2001, 0x0680, 0x22C0, 0x0092, 0x1880, 0x2180, 0x4001 | random << 3, 0x7041};
        const u32 mov0x04000000 = 0xE3A00301, andTo0x80 = 0xE2001080 | random << 16;
        switch (Random() % 3) {
        case 0: return {mov0x04000000, andTo0x80, 0xE5C01301};                         // strb r1, [r0, #0x301]
        case 1: return {mov0x04000000, 0xE2800C03, 0xE2800001, andTo0x80, 0xE1402091}; // ...; swpb r2, r1, [r0]
        default: return {Random() % 15 << 28 | 0x0E070F90 | random << 12, 0xE2833001}; // mcr p15, 0, rN, c7, c0, 4
        }
    }

    // A byte store or swap, which may reach HALTCNT: Restore clears it.
    bool WritesOneByte(u32 opcode) const {
        if (thumb) {
            const thumb::Form form = thumb::decode(opcode);
            const bool transfer =
                form.family == thumb::Family::TransferRegister || form.family == thumb::Family::TransferImmediate;
            return transfer && form.transfer == Transfer::Strb;
        }
        const arm::Form form = arm::decode(opcode);
        return (form.family == arm::Family::SingleTransfer && form.transfer == Transfer::Strb) ||
               (form.family == arm::Family::Swap && form.transfer == Transfer::Ldrb);
    }

    // Puts the machine in a state, and memory as it was before any instruction of the block had run.
    void Restore(const Machine& machine) {
        state = machine.processor;
        cp15_arm9 = machine.cp15;
        mmu_dtcmBase = machine.dtcmBase;
        nds_executing = true;
        mmu_io(cpu).Store<u8>(Reg::HALTCNT, 0);
        for (const u32 offset : reachedWords)
            std::copy_n(&initialMemory[offset], 4, mmu_memory + offset);
    }

    void Place(u32 index, u32 opcode) {
        const u32 address = start + index * size, offset = mmu_memoryAt(cpu, address).OffsetOf(address);
        PlaceCode(cpu, address, {&opcode, 1}, thumb);
        std::copy_n(mmu_memory + offset, size, &initialMemory[offset]);
    }

    // Notes the words that an access may write. False if it may reach an I/O register or write to the block.
    bool Admit(const Access& access) {
        const u32 codeOffset = mmu_memoryAt(cpu, start).OffsetOf<u32>(start);
        std::vector<u32> words;
        for (u32 distance = 0; distance <= 2 * Access::reach; distance += 4) {
            const u32 address = access.address - Access::reach + distance;
            if (mmu_regionOf(address) == Region::Io)
                return false;
            if (access.writes)
                words.push_back((cpu == ARM9 && mmu_inDtcm(address) ? mmu_dtcm : mmu_memoryAt(cpu, address))
                                    .OffsetOf<u32>(address));
        }
        if (std::ranges::any_of(words, [&](u32 offset) { return offset - codeOffset <= 4 * maxBlockLength; }))
            return false;
        reachedWords.insert(reachedWords.end(), words.begin(), words.end());
        return true;
    }

    // Interprets the block's instruction at `index`, unless it is one to leave out.
    bool Interpret(u32 index) {
        state.nextInstructionAddr = start + index * size;
        cpu == ARM9 ? armcpu_prefetch<ARM9>() : armcpu_prefetch<ARM7>();
        const std::optional<Access> access = AccessOf(state);
        const bool haltControl = access && access->address == Reg::HALTCNT && WritesOneByte(state.instruction);
        if (IsLeftOut(state) || (access && !haltControl && !Admit(*access)))
            return false;
        cpu == ARM9 ? armcpu_step<ARM9>() : armcpu_step<ARM7>();
        return true;
    }

    // The interpreter stops where the processor halts.
    bool InterpretBlock() {
        for (interpreted = 0; interpreted < block.size() && !state.halted; ++interpreted) {
            if (!Interpret(interpreted))
                return false;
        }
        return true;
    }

    // Draws instructions until each is one that can be compared, interpreting them as it goes. Some blocks have a way
    // to halt in them, which ends the block where it halts or ends it.
    void GenerateBlock() {
        const u32 length = 1 + Random() % maxBlockLength;
        std::vector<u32> plant = OneIn(4) ? HaltingOpcodes() : std::vector<u32>();
        const u32 plantAt = Random() % length;
        block.clear();
        for (bool ended = false; block.size() < length && !ended;) {
            const bool planting = block.size() >= plantAt && !plant.empty();
            const u32 opcode = planting ? plant.front() : RandomOpcode();
            if (planting)
                plant.erase(plant.begin());
            else if (EndsBlock(opcode) && block.size() + 1 < length)
                continue;
            Place(block.size(), opcode);
            if (Interpret(block.size())) {
                block.push_back(opcode);
                ++comparedByFamily[FamilyOf(opcode)];
                ended = state.halted || EndsBlock(opcode);
            }
        }
        for (u32 i = 0; i < plant.size(); ++i)
            Place(block.size() + i, plant[i]);
    }

    Outcome Observe() const {
        constexpr const char* names[] = {"R0", "R1", "R2",  "R3",  "R4",  "R5", "R6", "R7",
                                         "R8", "R9", "R10", "R11", "R12", "SP", "LR"};
        Outcome outcome = {{"CPSR", state.CPSR},
                           {"SPSR", state.SPSR},
                           {"instructionAddr", state.instructionAddr},
                           {"vectorBase", state.vectorBase},
                           {"halted", state.halted},
                           {"wakeOnIrq", state.wakeOnIrq},
                           {"executing", nds_executing},
                           {"DTCM base", mmu_dtcmBase}};
        for (u32 number = 0; number < PC; ++number)
            outcome.emplace_back(names[number], state.R[number]);
        for (const RegisterBank& bank : state.banks)
            outcome.insert(outcome.end(),
                           {{"banked SP", bank.R13}, {"banked LR", bank.R14}, {"banked SPSR", bank.SPSR}});
        for (const u32 value : state.otherHighRegisters)
            outcome.emplace_back("banked R8-R12", value);
        for (std::size_t offset = 0; offset < offsetof(cp15_state, cpu); offset += 4)
            outcome.emplace_back("CP15", loadLE<u32>(reinterpret_cast<const u8*>(&cp15_arm9) + offset));
        for (const u32 offset : reachedWords)
            outcome.emplace_back("memory", loadLE<u32>(mmu_memory + offset));
        return outcome;
    }

    testing::AssertionResult BlockGives(const Outcome& expected, const Machine& machine) {
        Restore(machine);
        RunBlock(cpu);
        const Outcome outcome = Observe();
        if (outcome == expected)
            return testing::AssertionSuccess();

        std::ostringstream text;
        text << std::hex;
        for (std::size_t i = 0; i < outcome.size(); ++i) {
            if (outcome[i] != expected[i])
                text << outcome[i].first << " is " << outcome[i].second << " and not " << expected[i].second << "\n";
        }
        text << "after the block at " << start << ":";
        for (const u32 opcode : block)
            text << " " << opcode;
        text << "\nfrom CPSR " << machine.processor.CPSR << ", SPSR " << machine.processor.SPSR << ", registers";
        for (const u32 value : machine.processor.R)
            text << " " << value;
        return testing::AssertionFailure() << text.str();
    }

    void CompareOneBlock(u32 number) {
        // Spread over the lines, so that none is compiled too often.
        start = OneOf<u32>({0x02100000, 0x02D00000, cpu == ARM9 ? 0x01FF8000u : 0x03804000u}) + number % 1000 * 16 +
                Random() % 16 / size * size;
        const SwiTable* bios = OneIn(8) ? nullptr : cpu == ARM9 ? &tellingBios<ARM9> : &tellingBios<ARM7>;
        const Machine first = RandomMachine(bios);
        // An instruction may read the ones after it, so the finished block is interpreted once more.
        do {
            Restore(first);
            reachedWords.clear();
            GenerateBlock();
            Restore(first);
        } while (!InterpretBlock());
        // Once all of it is in place, it may halt sooner than it did while it was drawn. Where it halts, the compiled
        // block must end by itself.
        block.resize(interpreted);
        jit_maxBlockSize = EndsBlock(block.back()) || state.halted ? 100 : static_cast<u32>(block.size());

        const Outcome expected = Observe();
        ASSERT_TRUE(BlockGives(expected, first)) << "while it was compiled";
        // Neither a missing block nor the bridge to the interpreter has a source.
        ASSERT_EQ(jit_blockSlot(cpu, start).sourceSize, block.size() * size);
        ASSERT_TRUE(BlockGives(expected, first));

        for (int run = 0; run < 3; ++run) {
            const Machine other = RandomMachine(bios);
            Restore(other);
            if (InterpretBlock()) {
                ASSERT_TRUE(BlockGives(Observe(), other));
            }
        }
        Restore(first);
    }

    const Cpu cpu = std::get<Cpu>(GetParam());
    const u32 size = thumb ? 2 : 4;
    armcpu_state& state = armcpu(cpu);
    std::map<u32, u32> comparedByFamily;
    Bytes initialMemory;

    u32 start = 0;
    std::vector<u32> block;
    u32 interpreted = 0;
    std::vector<u32> reachedWords;
};

TEST_P(Differential, CompiledBlocksDoWhatTheInterpreterDoes) {
    const char* setting = std::getenv("KAZO_JIT_BLOCKS");
    const u32 count = setting ? std::strtoul(setting, nullptr, 10) : 4000;
    for (u32 number = 1; number <= count; ++number) {
        ASSERT_NO_FATAL_FAILURE(CompareOneBlock(number));
        if (number % blocksPerReset == 0 || number == count) {
            ASSERT_TRUE(std::equal(initialMemory.begin(), initialMemory.end(), mmu_memory)) << "a stray write";
            // Left alone, the limits on compiling would soon have the interpreter compared with itself.
            jit_reset(true, 100);
        }
    }
    EXPECT_EQ(comparedByFamily.size(), formsByFamily.size());
}

INSTANTIATE_TEST_SUITE_P(Recompiler, Differential, testing::Combine(testing::Values(ARM9, ARM7), testing::Bool()),
                         [](const auto& parameter) {
                             return std::string(std::get<Cpu>(parameter.param) == ARM9 ? "Arm9" : "Arm7") +
                                    (std::get<bool>(parameter.param) ? "Thumb" : "Arm");
                         });

} // namespace
} // namespace kazo::nds::test
