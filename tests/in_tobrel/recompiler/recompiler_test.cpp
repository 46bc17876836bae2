// What a comparison with the interpreter cannot show: cycles, the life of blocks, and the limits on compiling.

#include "guest/exceptionReturn.h"
#include "guest/interruptWait.h"
#include "guest/patchedCode.h"
#include "guest/sharedCode.h"
#include "in_tobrel/core/diagnostics.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/io_registers.h"
#include "in_tobrel/core/mmu_banks.h"
#include "in_tobrel/recompiler/code_generator.h"
#include "in_tobrel/recompiler/compile_limits.h"
#include "processors.h"

#include <gtest/gtest.h>

namespace kazo::nds::test {
namespace {

constexpr u32 mainRam = 0x02000000;
constexpr u32 incrementR1 = 0xE2811001;
constexpr u32 branchToSelf = 0xEAFFFFFE;

class Recompiler : public testing::Test {
protected:
    void SetUp() override { ResetProcessors(); }

    static void Load(std::span<const u8> program) {
        for (u32 offset = 0; offset < program.size(); ++offset)
            mmu_mainRam.Store<u8>(offset, program[offset]);
    }

    static void RunUntilHalted(Cpu cpu, u32 address, bool thumb = false) {
        armcpu(cpu).halted = false;
        RunBlockAt(cpu, address, thumb);
        for (int blocks = 0; blocks < 1000 && !armcpu(cpu).halted; ++blocks)
            RunBlock(cpu);
        ASSERT_TRUE(armcpu(cpu).halted);
    }

    static bool IsCompiled(Cpu cpu, u32 address) {
        return jit_findBlock(cpu, address, false) && jit_blockSlot(cpu, address).sourceSize != 0;
    }
};

TEST_F(Recompiler, CountsCycles) {
    constexpr bool A = false, T = true;
    const struct {
        const char* instruction;
        bool thumb;
        u32 opcode;
        u32 cycles[cpuCount];
    } cases[] = {
        {"mov r1, r2", A, 0xE1A01002, {1, 1}},
        {"add r1, r2, r3, lsl r4", A, 0xE0821413, {2, 2}},
        {"addne r1, r2, r3, lsl r4", A, 0x10821413, {1, 1}},
        {"mov pc, lr", A, 0xE1A0F00E, {3, 3}},
        {"movs pc, lr", A, 0xE1B0F00E, {5, 5}},
        {"add pc, r1, r2", A, 0xE081F002, {5, 5}},
        {"addeq pc, r1, r2", A, 0x0081F002, {3, 3}},
        {"b .", A, 0xEAFFFFFE, {3, 3}},
        {"bne .", A, 0x1AFFFFFE, {1, 1}},
        {"ldr r1, [r0]", A, 0xE5901000, {4, 5}},
        {"ldrne r1, [r0]", A, 0x15901000, {5, 6}},
        {"ldreq r1, [r0]", A, 0x05901000, {1, 1}},
        {"ldr pc, [sp]", A, 0xE59DF000, {3, 4}},
        {"strb r1, [r0]", A, 0xE5C01000, {2, 3}},
        {"ldrd r2, [r0]", A, 0xE1C020D0, {8, 7}},
        {"swp r1, r2, [r0]", A, 0xE1001092, {8, 8}},
        {"swpb r1, r2, [sp]", A, 0xE14D1092, {4, 6}},
        {"ldm sp, {r1}", A, 0xE89D0002, {2, 3}},
        {"stm r0, {r1-r3}", A, 0xE880000E, {12, 7}},
        {"ldmda r5, {r1, r2}, across two regions", A, 0xE8150006, {6, 5}},
        {"ldm r0, {}", A, 0xE8900000, {3, 3}},
        {"mul r1, r2, r6", A, 0xE0010692, {2, 2}},
        {"mla r1, r2, r7, r3", A, 0xE0213792, {4, 4}},
        {"umull r1, r2, r3, r6", A, 0xE0821693, {6, 6}},
        {"smlal r1, r2, r3, r6", A, 0xE0E21693, {4, 4}},
        {"smulbb r1, r2, r3", A, 0xE1610382, {2, 2}},
        {"clz r1, r2", A, 0xE16F1F12, {2, 2}},
        {"qadd r1, r3, r2", A, 0xE1021053, {2, 2}},
        {"mrc p15, 0, r1, c1, c0, 0", A, 0xEE111F10, {3, 3}},
        {"swi Halt", A, 0xEF060000, {4, 4}},
        {"swi 0xFC", A, 0xEFFC0000, {0, 0}},
        {"lsls r1, r2", T, 0x4091, {2, 2}},
        {"muls r7, r6", T, 0x4377, {5, 4}},
        {"mov pc, lr", T, 0x46F7, {5, 5}},
        {"add pc, r1", T, 0x448F, {3, 3}},
        {"bne .", T, 0xD1FE, {3, 3}},
        {"beq .", T, 0xD0FE, {1, 1}},
        {"b .", T, 0xE7FE, {1, 1}},
        {"bx lr", T, 0x4770, {3, 3}},
        {"blx lr", T, 0x47F0, {4, 4}},
        {"bl, second half", T, 0xF800, {4, 4}},
        {"push {lr}", T, 0xB500, {4, 5}},
        {"pop {pc}", T, 0xBD00, {5, 6}},
        {"ldmia r5!, {r1}", T, 0xCD02, {3, 4}},
    };
    jit_maxBlockSize = 1;
    u32 address = mainRam;
    for (const auto& c : cases) {
        for (const Cpu cpu : {ARM9, ARM7}) {
            PlaceCode(cpu, address += 16, {&c.opcode, 1}, c.thumb);
            armcpu_state& state = armcpu(cpu);
            u32 cycles = 0;
            // The first run is the interpreter's.
            for (int run = 0; run < 2; ++run) {
                state.CPSR = state.SPSR = static_cast<u32>(Mode::Supervisor);
                state.R = {0x02100000, 0, 0, 0, 0, 0x03000000, 0xFFFFFF80, 0x100, 0, 0, 0, 0, 0, 0x03000100};
                cycles = RunBlockAt(cpu, address, c.thumb);
            }
            EXPECT_EQ(cycles, c.cycles[cpu]) << c.instruction << " on processor " << cpu;
        }
    }
}

TEST_F(Recompiler, AWaitingBiosCallRepeatsOnlyItself) {
    constexpr u32 checkWord = 0x0380FFF8, call = mainRam + 12;
    Load(guest::interruptWait);
    RunUntilHalted(ARM7, mainRam);
    for (u32 round = 1; round <= 3; ++round) {
        EXPECT_EQ(armcpu_arm7.instructionAddr, call);
        EXPECT_EQ(armcpu_arm7.R[4], round);
        mmu_fastWrite<ARM7, u32>(checkWord, 1);
        RunUntilHalted(ARM7, armcpu_arm7.instructionAddr);
    }
}

TEST_F(Recompiler, AReturnFromAnExceptionMovesItsOwnStackPointer) {
    Load(guest::exceptionReturn);
    RunUntilHalted(ARM7, mainRam);
    EXPECT_EQ(armcpu_arm7.CurrentMode(), Mode::System);
    EXPECT_EQ(armcpu_arm7.R[SP], 0x02200000u);
    EXPECT_EQ(armcpu_arm7.BankOf(Mode::Irq)->R13, 0x02100000u);
}

// There are rounds enough to wear the line out, so the same is shown of the bridges.
TEST_F(Recompiler, ABlockRunsOnlyForItsProcessorStateAndAddress) {
    constexpr u32 thumbEnd = 0x524;
    Load(guest::sharedCode);
    for (u32 round = 0; round < 64; ++round) {
        const Cpu cpu = bit<0>(round) ? ARM7 : ARM9;
        const bool thumb = bit<1>(round + round / 16);
        const u32 address = mainRam + (bit<2>(round) ? 0x10000000 : 0) + (bit<3>(round) ? mmu_mainRam.size : 0);
        for (int run = 0; run < 2; ++run) {
            armcpu(cpu).R = {};
            RunUntilHalted(cpu, address, thumb);
            EXPECT_EQ(armcpu(cpu).R[1], thumb ? address + thumbEnd + 4 : 0) << round;
            EXPECT_EQ(armcpu(cpu).R[2], thumb ? 0 : address + 8) << round;
        }
    }
}

TEST_F(Recompiler, OverwrittenInstructionsTakeEffect) {
    Load(guest::patchedCode);
    RunUntilHalted(ARM9, mainRam);
    EXPECT_EQ(armcpu_arm9.R[4], 34u);
    EXPECT_EQ(armcpu_arm9.R[5], 210u);
}

TEST_F(Recompiler, AWriteDropsTheBlocksOfTheMemoryThatItReaches) {
    mmu_writeVramControl(0, 0x81); // The ARM9 writes to bank A at 0x06000000.
    const struct {
        Cpu cpu;
        u32 block;
        Cpu writer;
        u32 written;
        bool dropped;
    } cases[] = {
        {ARM9, 0x02000100, ARM7, 0x02C0010A, true},  // Its last halfword, through a mirror.
        {ARM9, 0x02000200, ARM9, 0x0200020C, false}, // The data after it,
        {ARM9, 0x02000304, ARM9, 0x02000302, false}, // and before it.
        {ARM9, 0x02003FFC, ARM9, 0x02004004, true},  // In the next page.
        {ARM9, 0x027C0000, ARM9, 0x027C0000, false}, // The data TCM lies over it.
        {ARM9, 0x01FF8000, ARM9, 0x00000004, true},
        {ARM7, 0x037FFFFC, ARM7, 0x03810000, true}, // From the shared work RAM on into the ARM7's own.
        {ARM7, 0x037F8000, ARM9, 0x03000004, true},
        {ARM7, 0x04800000, ARM7, 0x04810004, true},
        {ARM9, 0x06800000, ARM9, 0x06000004, true},
        {ARM7, 0x06000100, ARM9, 0x06000104, true},
        {ARM9, 0x068FFFF0, ARM7, 0x060FFFF4, true}, // The end of the LCDC window.
    };
    const u32 block[] = {incrementR1, incrementR1, branchToSelf};
    for (const auto& c : cases) {
        PlaceCode(c.cpu, c.block, block, false);
        RunBlockAt(c.cpu, c.block);
        ASSERT_TRUE(IsCompiled(c.cpu, c.block)) << std::hex << c.block;
        c.writer == ARM9 ? mmu_fastWrite<ARM9, u16>(c.written, 0) : mmu_fastWrite<ARM7, u16>(c.written, 0);
        EXPECT_NE(IsCompiled(c.cpu, c.block), c.dropped) << std::hex << c.block;
    }
}

TEST_F(Recompiler, ABlockEndsWhereItsMemoryWrapsRound) {
    const u32 block[] = {incrementR1, incrementR1, branchToSelf};
    PlaceCode(ARM9, 0x023FFFFC, block, false);
    RunBlockAt(ARM9, 0x023FFFFC);
    EXPECT_EQ(armcpu_arm9.instructionAddr, 0x02400000u);
}

TEST_F(Recompiler, AJumpOutOfExecutableMemoryStopsTheMachine) {
    const std::pair<Cpu, u32> cases[] = {{ARM9, 0x04000000}, {ARM9, 0x06000000}, {ARM9, 0x08000000},
                                         {ARM7, 0x01000000}, {ARM7, 0x06800000}, {ARM7, 0xFFFF0000}};
    for (const auto& [cpu, address] : cases) {
        nds_executing = true;
        EXPECT_EQ(RunBlockAt(cpu, address), 1u);
        EXPECT_FALSE(nds_executing) << std::hex << address;
    }
}

TEST_F(Recompiler, ALineIsCompiledNineTimesBetweenResets) {
    for (u32 time = 1; time <= 11; ++time) {
        PlaceCode(ARM9, mainRam, {&branchToSelf, 1}, false);
        RunBlockAt(ARM9, mainRam);
        EXPECT_EQ(IsCompiled(ARM9, mainRam), time <= 9);
    }
    jit_reset(true, 100);
    EXPECT_EQ(jit_codeSize(), 0u);
    RunBlockAt(ARM9, mainRam);
    EXPECT_TRUE(IsCompiled(ARM9, mainRam));
}

TEST_F(Recompiler, EndlessNewCodeIsMostlyInterpretedButAHotLoopIsStillCompiled) {
    constexpr u32 length = 500'000, end = mainRam + 4 * length;
    std::vector<u32> code(length, incrementR1);
    code.push_back(branchToSelf);
    PlaceCode(ARM9, mainRam, code, false);

    u32 compiledBytes = 0;
    for (u32 address = mainRam; address != end; address = armcpu_arm9.instructionAddr) {
        RunBlockAt(ARM9, address);
        compiledBytes += jit_blockSlot(ARM9, address).sourceSize;
    }
    EXPECT_EQ(armcpu_arm9.R[1], length);
    EXPECT_LT(compiledBytes / 4, length / 4);

    for (int run = 0; run < 200'000; ++run)
        RunBlock(ARM9);
    EXPECT_TRUE(IsCompiled(ARM9, end));
}

TEST_F(Recompiler, TheCodeOfDroppedBlocksDoesNotPileUp) {
    constexpr u32 longInstruction = 0xE0D21413; // sbcs r1, r2, r3, lsl r4
    const std::vector<u32> block(jit_maxBlockSize, longInstruction);
    PlaceCode(ARM7, mainRam + 0x1000, {&branchToSelf, 1}, false);
    RunBlockAt(ARM7, mainRam + 0x1000);

    for (std::size_t before = 0; jit_codeSize() > before;) {
        before = jit_codeSize();
        ASSERT_LT(before, 9 * megabyte);
        jit_resetLimits();
        PlaceCode(ARM9, mainRam, block, false);
        RunBlockAt(ARM9, mainRam);
    }
    EXPECT_TRUE(IsCompiled(ARM9, mainRam));
    EXPECT_FALSE(IsCompiled(ARM7, mainRam + 0x1000));
}

// It goes round as often as the frame loop would have called it at once, and each round moves the time on.
TEST_F(Recompiler, ABlockThatBranchesToItselfGoesRoundWithinItsBudget) {
    constexpr u32 storeR4 = 0xE4804004;                 // str r4, [r0], #4
    const u32 countDown[] = {0xE2511001, 0x1AFFFFFD};   // subs r1, r1, #1; bne the subs
    const u32 thumbCountDown[] = {0x3901, 0xD1FD};      // the same in THUMB code
    const u32 countAlways[] = {0xE2511001, 0xEAFFFFFD}; // subs r1, r1, #1; b the subs
    const u32 thumbCountAlways[] = {0x3901, 0xE7FD};
    const u32 storeAndCount[] = {storeR4, 0xE2511001, 0x1AFFFFFC};
    constexpr u32 beforeCode = 1, plainRam = 0x02300000, ime = 0x04000208;
    const struct {
        const char* name;
        Cpu cpu;
        std::span<const u32> code;
        bool thumb;
        u32 r0; // beforeCode: 16 bytes before the block, so that the fifth store reaches its first instruction.
        u32 budgetRounds;
        s32 budgetExtra; // In cycles.
        u32 rounds;
    } cases[] = {
        {"no budget", ARM9, countDown, false, plainRam, 0, 0, 1},
        {"just short of a second round", ARM9, countDown, false, plainRam, 1, -1, 1},
        {"a second round", ARM9, countDown, false, plainRam, 1, 0, 2},
        {"four rounds", ARM9, countDown, false, plainRam, 3, 1, 4},
        {"until the branch is not taken", ARM9, countDown, false, plainRam, 100, 0, 10},
        {"on the ARM7, in its own time", ARM7, countDown, false, plainRam, 3, 0, 4},
        {"in THUMB code", ARM9, thumbCountDown, true, plainRam, 2, 0, 3},
        {"with an unconditional branch", ARM9, countAlways, false, plainRam, 5, 0, 6},
        {"with an unconditional THUMB branch", ARM7, thumbCountAlways, true, plainRam, 2, 1, 3},
        {"storing to plain memory", ARM9, storeAndCount, false, plainRam, 100, 0, 10},
        {"until it has written to itself", ARM9, storeAndCount, false, beforeCode, 100, 0, 5},
        {"until it reschedules", ARM9, storeAndCount, false, ime, 100, 0, 1},
    };
    constexpr u32 count = 10;
    constexpr u64 startTime = 0xFFFFFFF8; // Most rounds carry it past 32 bits.
    const u32 start = mainRam + 0x1000;
    for (const auto& c : cases) {
        ResetProcessors();
        PlaceCode(c.cpu, start, c.code, c.thumb);
        armcpu_state& state = armcpu(c.cpu);
        const auto run = [&](u32 budget) {
            state.R[0] = c.r0 == beforeCode ? start - 16 : c.r0;
            state.R[1] = count;
            state.R[2] = 0x80;
            state.R[4] = storeR4;
            state.halted = nds_rescheduleFlag = false;
            nds_timer = startTime;
            state.instructionAddr = start;
            state.SetThumbState(c.thumb);
            return c.cpu == ARM9 ? armcpu_execBlockWithin<ARM9>(budget) : armcpu_execBlockWithin<ARM7>(budget);
        };
        run(0); // The interpreter's, which compiles it.
        const u32 round = run(0);
        const u32 cycles = run(c.budgetRounds * round + c.budgetExtra);

        EXPECT_EQ(cycles, c.rounds * round) << c.name;
        EXPECT_EQ(state.R[1], count - c.rounds) << c.name;
        EXPECT_EQ(nds_timer, startTime + (c.rounds - 1) * round * (c.cpu == ARM7 ? 2 : 1)) << c.name;
        const u32 codeSize = static_cast<u32>(c.code.size()) * (c.thumb ? 2 : 4);
        EXPECT_EQ(state.instructionAddr, c.rounds == count ? start + codeSize : start) << c.name;
        const bool compiled = jit_findBlock(c.cpu, start, c.thumb) && jit_blockSlot(c.cpu, start).sourceSize != 0;
        EXPECT_EQ(compiled, c.r0 != beforeCode) << c.name;
    }
}

// A processor halts at once, as it does when it is interpreted: with the interpreter's time, and the next instruction
// to run after the one that halted. The ARM7 halts by a byte written to HALTCNT, which is plain storage for the ARM9,
// and the ARM9 by the wait for interrupt. Each case ends with a halt of the BIOS, so that it stops at last.
TEST_F(Recompiler, AHaltEndsABlockWhereTheInterpreterStops) {
    constexpr u32 movR0Io = 0xE3A00301, movR1Halt = 0xE3A01080, countR3 = 0xE2833001, biosHalt = 0xEF060000;
    constexpr u32 thumbCountR3 = 0x3301, thumbBiosHalt = 0xDF06;
    const u32 store[] = {movR0Io, movR1Halt, 0xE5C01301, countR3, countR3, biosHalt}; // strb r1, [r0, #0x301]
    const u32 swap[] = {movR0Io, 0xE2800C03, 0xE2800001, movR1Halt, 0xE1402091, countR3, biosHalt}; // swpb r2, r1, [r0]
    const u32 wait[] = {0xE3A00000, 0xEE070F90, countR3, countR3, biosHalt}; // mcr p15, 0, r0, c7, c0, 4
    const u32 skippedWait[] = {0xE3A00000, 0x1E070F90, countR3, biosHalt};   // mcrne; Z is set
    // r0 = 0x04000000; r2 = 0x301, by an addition that sets every flag afresh, so that none that the halt leaves is
    // lost; strb r1, [r0, r2].
    const u32 thumbStore[] = {0x2001, 0x0680, 0x22C0,       0x0092,       0x3201,
                              0x2180, 0x5481, thumbCountR3, thumbCountR3, thumbBiosHalt};
    // strb r1, [r0], #1 from 0x040002FE, which reaches HALTCNT in the fourth round; sub r4, r4, #1; b the strb.
    const u32 storeInARound[] = {0xE4C01001, 0xE2444001, 0xEAFFFFFC};
    // add r0, r0, #3; strb r1, [r0]: HALTCNT from 0x040002FE, which the block may not have seen when it was compiled.
    const u32 storeThroughR0[] = {0xE2800003, 0xE5C01000, countR3, countR3, biosHalt};
    const struct {
        const char* name;
        Cpu cpu;
        std::span<const u32> code;
        bool thumb;
        bool halts;
        u32 compiledWithR0 = 0; // If not 0, the first run compiles with this R0, and is not compared.
    } cases[] = {
        {"a store", ARM7, store, false, true},
        {"a swap", ARM7, swap, false, true},
        {"a THUMB store", ARM7, thumbStore, true, true},
        {"a store in a block that goes round", ARM7, storeInARound, false, true},
        {"a store compiled while it reached memory", ARM7, storeThroughR0, false, true, mainRam + 0x2000},
        {"the wait for interrupt", ARM9, wait, false, true},
        {"a wait for interrupt whose condition fails", ARM9, skippedWait, false, false},
        {"a store to HALTCNT on the ARM9", ARM9, store, false, false},
    };
    // R15 has no value between blocks.
    const auto registers = [](const armcpu_state& state) { return std::vector(state.R.begin(), state.R.end() - 1); };
    const u32 start = mainRam + 0x1000;
    for (const auto& c : cases) {
        ResetProcessors();
        PlaceCode(c.cpu, start, c.code, c.thumb);
        armcpu_state& state = armcpu(c.cpu);
        const auto setUp = [&] {
            state.CPSR = static_cast<u32>(Mode::Supervisor) | psr::Z | psr::C | psr::V;
            state.R = {0x040002FE, 0x80, 0, 0, 10};
            state.halted = nds_rescheduleFlag = false;
            mmu_io(c.cpu).Store<u8>(Reg::HALTCNT, 0);
            state.nextInstructionAddr = state.instructionAddr = start;
            state.SetThumbState(c.thumb);
        };
        setUp();
        c.cpu == ARM9 ? armcpu_prefetch<ARM9>() : armcpu_prefetch<ARM7>();
        const u64 time = c.cpu == ARM9 ? armcpu_run<ARM9>(0, 100000) : armcpu_run<ARM7>(0, 100000);
        const armcpu_state interpreted = state;
        ASSERT_TRUE(interpreted.halted) << c.name;
        const bool stopsEarly = interpreted.instructionAddr < start + (c.code.size() - 1) * (c.thumb ? 2 : 4);
        EXPECT_EQ(stopsEarly, c.halts) << c.name;

        // The first run compiles its blocks, and is the interpreter's.
        for (int run = 0; run < 2; ++run) {
            setUp();
            const bool compiledElsewhere = run == 0 && c.compiledWithR0 != 0;
            if (compiledElsewhere)
                state.R[0] = c.compiledWithR0;
            u64 compiledTime = 0;
            for (int blocks = 0; blocks < 10 && !state.halted; ++blocks) {
                compiledTime = c.cpu == ARM9 ? armcpu_advance<ARM9>(compiledTime, armcpu_execBlockWithin<ARM9>(1000))
                                             : armcpu_advance<ARM7>(compiledTime, armcpu_execBlockWithin<ARM7>(1000));
            }
            if (compiledElsewhere)
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", run " << run);
            EXPECT_EQ(compiledTime, time);
            EXPECT_EQ(state.instructionAddr, interpreted.instructionAddr);
            EXPECT_EQ(registers(state), registers(interpreted));
            EXPECT_EQ(state.CPSR, interpreted.CPSR);
        }
    }
}

// A BIOS call runs while its block is being compiled, which is the chance to spoil the block.
TEST_F(Recompiler, AnErrorOfTheCodeGeneratorLeavesTheBlockToTheInterpreter) {
    static constexpr SwiTable spoilingBios = {[] {
        jit_compiler.emit(x86::Inst::kIdMov, guestRegister(0), guestRegister(1));
        return 1u;
    }};
    armcpu_arm9.swiTable = &spoilingBios;
    const u32 block[] = {incrementR1, 0xEF000000, branchToSelf};
    PlaceCode(ARM9, mainRam, block, false);

    testing::internal::CaptureStderr();
    nds_resetDiagnostics();
    RunBlockAt(ARM9, mainRam);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("JIT error: "), 0u);

    RunBlockAt(ARM9, mainRam);
    EXPECT_EQ(armcpu_arm9.R[1], 2u);
    EXPECT_EQ(armcpu_arm9.instructionAddr, mainRam + 4);
    RunBlockAt(ARM9, mainRam + 8);
    EXPECT_TRUE(IsCompiled(ARM9, mainRam + 8));
}

} // namespace
} // namespace kazo::nds::test
