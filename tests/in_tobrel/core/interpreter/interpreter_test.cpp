// What the comparison with Unicorn leaves out: cycles, exceptions, CP15 and the memory map, one instruction at a time.

#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/system.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace kazo::nds {
namespace {

constexpr u32 code = 0x02100000;
constexpr u32 data = 0x02200000;

class InterpreterTest : public testing::Test {
protected:
    void SetUp() override {
        mmu_init();
        mmu_reset();
        for (const Cpu cpu : {ARM9, ARM7}) {
            armcpu_init(armcpu(cpu), cpu);
            armcpu_reset(armcpu(cpu), code);
            armcpu(cpu).vectorBase = biosVectorBase(cpu);
        }
        cp15_reset(armcpu_arm9);
        nds_executing = true;
    }

    // Runs one instruction at `code`, or at `at`, and returns its cycles.
    static u32 Run(Cpu cpu, u32 opcode, bool thumb = false, u32 at = code) {
        armcpu_state& state = armcpu(cpu);
        thumb ? mmu_mainRam.Store<u16>(at, opcode) : mmu_mainRam.Store<u32>(at, opcode);
        state.SetThumbState(thumb);
        state.nextInstructionAddr = at;
        cpu == ARM9 ? armcpu_prefetch<ARM9>() : armcpu_prefetch<ARM7>();
        return cpu == ARM9 ? armcpu_step<ARM9>() : armcpu_step<ARM7>();
    }

    static void EnterMode(Cpu cpu, Mode mode) { switchMode(armcpu(cpu), mode); }
};

TEST_F(InterpreterTest, CyclesPerFamily) {
    struct Case {
        const char* name;
        Cpu cpu;
        bool thumb;
        u32 opcode;
        std::function<void(armcpu_state&)> setUp;
        u32 cycles;
    };
    const auto withRegister = [](u32 number, u32 value) {
        return [=](armcpu_state& state) { state.R[number] = value; };
    };
    mmu_mainRam.Store<u32>(data, 0x02100100);
    const Case cases[] = {
        {"LDR from main RAM", ARM9, false, 0xE5910000, withRegister(1, data), 4},
        {"LDR from main RAM", ARM7, false, 0xE5910000, withRegister(1, data), 5},
        {"STR into main RAM", ARM9, false, 0xE5810000, withRegister(1, data), 4},
        {"STR into main RAM", ARM7, false, 0xE5810000, withRegister(1, data), 4},
        {"LDR PC from main RAM", ARM9, false, 0xE591F000, withRegister(1, data), 5},
        {"LDR PC from main RAM", ARM7, false, 0xE591F000, withRegister(1, data), 7},
        {"MUL by 0xFFFFFF80", ARM9, false, 0xE0000291, withRegister(2, 0xFFFFFF80), 2},
        {"UMULL by 0xFFFFFF80", ARM9, false, 0xE0830291, withRegister(2, 0xFFFFFF80), 6},
        {"MOV PC, R0", ARM9, false, 0xE1A0F000, withRegister(0, 0x02100103), 3},
        {"a failed condition", ARM9, false, 0x01A00001, [](armcpu_state& s) { s.CPSR &= ~psr::Z; }, 1},
        {"a condition-0xF data processing", ARM7, false, 0xF1A00001, {}, 1},
        {"an empty LDM", ARM9, false, 0xE8900000, {}, 2},
        {"an empty STM", ARM7, false, 0xE8800000, {}, 1},
        {"MCR to coprocessor 14", ARM9, false, 0xEE000E10, {}, 2},
        {"SWI 0xFC", ARM9, false, 0xEFFC0000, {}, 0},
        {"THUMB MUL by 0xFFFFFF80", ARM9, true, 0x4348, withRegister(1, 0xFFFFFF80), 2},
        {"THUMB MUL by 0x00012345", ARM9, true, 0x4348, withRegister(1, 0x00012345), 4},
        {"THUMB MUL by 0x80000000", ARM9, true, 0x4348, withRegister(1, 0x80000000), 5},
        {"THUMB MUL by 0xFFFFFF80", ARM7, true, 0x4348, withRegister(1, 0xFFFFFF80), 4},
        {"BEQ taken", ARM9, true, 0xD004, [](armcpu_state& s) { s.CPSR |= psr::Z; }, 3},
        {"BEQ not taken", ARM7, true, 0xD004, [](armcpu_state& s) { s.CPSR &= ~psr::Z; }, 1},
        {"B", ARM9, true, 0xE004, {}, 1},
        {"BL suffix", ARM7, true, 0xF804, {}, 4},
        {"BLX suffix", ARM7, true, 0xE804, {}, 3},
        {"an empty PUSH", ARM9, true, 0xB400, {}, 3},
        {"an empty POP", ARM7, true, 0xBC00, {}, 2},
        {"THUMB SWI 0xFC", ARM7, true, 0xDFFC, {}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        armcpu_state& state = armcpu(c.cpu);
        state.R[SP] = data + 0x100;
        if (c.setUp)
            c.setUp(state);
        const armcpu_state before = state;
        EXPECT_EQ(Run(c.cpu, c.opcode, c.thumb), c.cycles) << c.name << " on the ARM" << (c.cpu == ARM9 ? 9 : 7);
        if (std::string_view(c.name).starts_with("an empty") || std::string_view(c.name).ends_with("0xFC")) {
            EXPECT_TRUE(std::equal(state.R.begin(), state.R.begin() + PC, before.R.begin())) << c.name;
            EXPECT_EQ(state.CPSR & ~psr::T, before.CPSR) << c.name;
        }
    }
    // In ARM state, the fetch clears both low bits of the target.
    SetUp();
    armcpu_arm9.R[0] = 0x02100103;
    Run(ARM9, 0xE1A0F000);
    EXPECT_EQ(armcpu_arm9.instructionAddr, 0x02100100u);
}

TEST_F(InterpreterTest, ExceptionsEnterAndReturn) {
    armcpu_state& arm9 = armcpu_arm9;
    const u32 status = arm9.CPSR;

    // SWI on a processor without a BIOS.
    arm9.swiTable = nullptr;
    EXPECT_EQ(Run(ARM9, 0xEF000005), 3u);
    EXPECT_EQ(arm9.CurrentMode(), Mode::Supervisor);
    EXPECT_EQ(arm9.R[LR], code + 4);
    EXPECT_EQ(arm9.SPSR, status);
    EXPECT_EQ(arm9.CPSR & (psr::I | psr::T), psr::I);
    EXPECT_EQ(arm9.instructionAddr, highVectors + 8);

    // BKPT goes to the abort vector.
    SetUp();
    Run(ARM9, 0xE1200070);
    EXPECT_EQ(arm9.CurrentMode(), Mode::Abort);
    EXPECT_EQ(arm9.R[LR], code + 4);
    EXPECT_EQ(arm9.instructionAddr, highVectors + 0x0C);

    // An undefined instruction enters the guest's own vector, but stops a machine that has only the BIOS's.
    SetUp();
    arm9.vectorBase = 0;
    Run(ARM9, 0xE7F000F0);
    EXPECT_EQ(arm9.CurrentMode(), Mode::Undefined);
    EXPECT_EQ(arm9.R[LR], code + 4);
    EXPECT_EQ(arm9.instructionAddr, 0x04u);
    EXPECT_TRUE(nds_executing);
    Run(ARM7, 0xE7F000F0);
    EXPECT_FALSE(nds_executing);

    // An interrupt between two THUMB instructions.
    SetUp();
    arm9.CPSR |= psr::T;
    arm9.instructionAddr = 0x02000100;
    armcpu_irqException(arm9);
    EXPECT_EQ(arm9.R[LR], 0x02000104u);
    EXPECT_FALSE(arm9.InThumbState());
    EXPECT_EQ(arm9.instructionAddr, highVectors + 0x18);

    // ADDS PC returns with the SPSR's flags and state, not the sum's.
    SetUp();
    EnterMode(ARM9, Mode::Supervisor);
    arm9.SPSR = psr::N | psr::T | static_cast<u32>(Mode::User);
    arm9.R[LR] = 0x02100103;
    Run(ARM9, 0xE29EF000);
    EXPECT_EQ(arm9.CPSR, psr::N | psr::T | static_cast<u32>(Mode::User));
    EXPECT_EQ(arm9.instructionAddr, 0x02100102u);

    // LDM with R15 and the S bit: write-back in the old mode, then the THUMB bit of the SPSR aligns the target.
    for (const Cpu cpu : {ARM9, ARM7}) {
        SetUp();
        armcpu_state& state = armcpu(cpu);
        EnterMode(cpu, Mode::Irq);
        state.R[SP] = data;
        state.SPSR = psr::T | static_cast<u32>(Mode::System);
        mmu_mainRam.Store<u32>(data, 0x02000102);
        Run(cpu, 0xE8FD8000);
        EXPECT_EQ(state.instructionAddr, 0x02000102u);
        EXPECT_EQ(state.CurrentMode(), Mode::System);
        EXPECT_EQ(state.BankOf(Mode::Irq)->R13, data + 4);
        EXPECT_EQ(state.R[SP], 0u) << "System mode's own stack pointer";
    }
}

TEST_F(InterpreterTest, LoadsRotateAndMemoriesRepeat) {
    mmu_mainRam.Store<u32>(data, 0x44332211);
    for (const Cpu cpu : {ARM9, ARM7}) {
        for (const auto& [offset, value] :
             {std::pair<u32, u32>{0, 0x44332211}, {1, 0x11443322}, {2, 0x22114433}, {3, 0x33221144}}) {
            armcpu(cpu).R[1] = data + offset;
            Run(cpu, 0xE5910000);
            EXPECT_EQ(armcpu(cpu).R[0], value) << "LDR at offset " << offset;
            armcpu(cpu).R[SP] = data + offset - 4;
            Run(cpu, 0x9801, true); // ldr r0, [sp, #4]
            EXPECT_EQ(armcpu(cpu).R[0], value) << "THUMB LDR from SP at offset " << offset;
        }
    }

    mmu_mainRam.Store<u32>(mmu_mainRamBase, 0xCAFE0001);
    mmu_itcm.Store<u32>(0x1000, 0xCAFE0002);
    mmu_arm7Wram.Store<u32>(0x03800010, 0xCAFE0003);
    EXPECT_EQ((mmu_fetch<ARM9, u32>(0x02400000)), 0xCAFE0001u);
    EXPECT_EQ((mmu_fetch<ARM9, u32>(0x00009000)), 0xCAFE0002u);
    EXPECT_EQ((mmu_read<ARM9, u32>(0x12000000)), 0xCAFE0001u) << "every 256 MB";
    EXPECT_EQ((mmu_read<ARM7, u32>(0x02C00002)), 0xCAFE0001u) << "forced to alignment";
    EXPECT_EQ((mmu_fastRead<ARM7, u32>(0x03810010)), 0xCAFE0003u);
}

// A store whose write-back lands on the register that it stores stores the base as it was. A transfer of User-mode
// registers from another mode writes its base back into that mode's own bank.
TEST_F(InterpreterTest, WriteBackFollowsTheStoreAndStaysInTheMode) {
    struct StoreCase {
        const char* name;
        u32 opcode;
        u32 base;
        // The word at `data` afterwards, which holds `filler` before.
        u32 stored;
    };
    constexpr u32 filler = 0xA5A5A5A5;
    const StoreCase stores[] = {
        {"STR r1, [r1, #4]!", 0xE5A11004, data - 4, data - 4},
        {"STR r1, [r1, -r2]!", 0xE7211002, data + 4, data + 4},
        {"STRH r1, [r1, #-2]!", 0xE16110B2, data + 2, (filler & 0xFFFF0000) | ((data + 2) & 0xFFFF)},
        {"STRB r1, [r1, #1]!", 0xE5E11001, data - 1, (filler & ~0xFFu) | ((data - 1) & 0xFF)},
    };
    for (const Cpu cpu : {ARM9, ARM7}) {
        for (const StoreCase& c : stores) {
            SetUp();
            armcpu_state& state = armcpu(cpu);
            mmu_mainRam.Store<u32>(data, filler);
            state.R[1] = c.base;
            state.R[2] = 4;
            Run(cpu, c.opcode);
            EXPECT_EQ(mmu_mainRam.Load<u32>(data), c.stored) << c.name << " on the ARM" << (cpu == ARM9 ? 9 : 7);
            EXPECT_EQ(state.R[1], data) << c.name;
        }
    }

    // In IRQ mode, with the IRQ-mode R13 as the base and the User-mode R14 as the register moved.
    constexpr u32 base = data + 0x10, userSp = 0x02300000, userLr = 0x11111111, irqLr = 0x22222222;
    struct BankCase {
        const char* name;
        u32 opcode;
        u32 word;
        u32 end;
    };
    constexpr BankCase banked[] = {
        {"LDMDA r13!, {r14}^", 0xE87D4000, base, base - 4},     {"LDMIA r13!, {r14}^", 0xE8FD4000, base, base + 4},
        {"LDMDB r13!, {r14}^", 0xE97D4000, base - 4, base - 4}, {"LDMIB r13!, {r14}^", 0xE9FD4000, base + 4, base + 4},
        {"STMDA r13!, {r14}^", 0xE86D4000, base, base - 4},     {"STMIA r13!, {r14}^", 0xE8ED4000, base, base + 4},
        {"STMDB r13!, {r14}^", 0xE96D4000, base - 4, base - 4}, {"STMIB r13!, {r14}^", 0xE9ED4000, base + 4, base + 4},
    };
    for (const Cpu cpu : {ARM9, ARM7}) {
        for (const BankCase& c : banked) {
            SetUp();
            armcpu_state& state = armcpu(cpu);
            for (u32 offset = 0; offset <= 0x20; offset += 4)
                mmu_mainRam.Store<u32>(data + offset, 0x33330000 + offset);
            EnterMode(cpu, Mode::System);
            state.R[SP] = userSp;
            state.R[LR] = userLr;
            EnterMode(cpu, Mode::Irq);
            state.R[SP] = base;
            state.R[LR] = irqLr;
            const u32 loaded = mmu_mainRam.Load<u32>(c.word);
            Run(cpu, c.opcode);

            const std::string name = std::string(c.name) + " on the ARM" + (cpu == ARM9 ? "9" : "7");
            EXPECT_EQ(state.R[SP], c.end) << name;
            EXPECT_EQ(state.R[LR], irqLr) << name;
            EXPECT_EQ(state.BankOf(Mode::User)->R13, userSp) << name;
            if (arm::decode(c.opcode).load)
                EXPECT_EQ(state.BankOf(Mode::User)->R14, loaded) << name;
            else
                EXPECT_EQ(mmu_mainRam.Load<u32>(c.word), userLr) << name;
        }
    }
}

TEST_F(InterpreterTest, Cp15MovesTheDataTcmAndHalts) {
    armcpu_state& arm9 = armcpu_arm9;
    EnterMode(ARM9, Mode::Supervisor);
    arm9.R[0] = 0x0270000A;
    EXPECT_EQ(Run(ARM9, 0xEE090F11), 2u);
    EXPECT_EQ(mmu_dtcmBase, 0x02700000u);
    EXPECT_EQ(Run(ARM9, 0xEE191F11), 4u);
    EXPECT_EQ(arm9.R[1] & ~0xFFFu, 0x02700000u);

    // A store there reaches the TCM, and the main RAM under it stays.
    arm9.R[1] = 0x02700010;
    arm9.R[0] = 0x12345678;
    Run(ARM9, 0xE5810000);
    EXPECT_EQ(mmu_dtcm.Load<u32>(0x10), 0x12345678u);
    EXPECT_NE(mmu_mainRam.Load<u32>(0x02700010), 0x12345678u);

    Run(ARM9, 0xEE070F90);
    EXPECT_TRUE(arm9.halted);
}

// A stretch of ARM and THUMB code with conditions, loops, changes of state and a store into the code ahead, run to a
// limit in the middle of its last loop.
TEST_F(InterpreterTest, ARunIsItsSteps) {
    constexpr u32 arm[] = {
        0xE3A00005, // mov r0, #5
        0xE3A01000, // mov r1, #0
        0xE0811000, // add r1, r1, r0
        0xE2500001, // subs r0, r0, #1
        0x12822001, // addne r2, r2, #1
        0x1AFFFFFB, // bne the add
        0x02833001, // addeq r3, r3, #1
        0xE5854000, // str r4, [r5]: over the next instruction
        0xE3A06001, // mov r6, #1
        0xE28F7001, // add r7, pc, #1
        0xE12FFF17, // bx r7
    };
    constexpr u16 thumb[] = {
        0x2003, // movs r0, #3
        0x1809, // adds r1, r1, r0
        0x3801, // subs r0, #1
        0xD1FC, // bne the adds
        0xA701, // add r7, pc, #4
        0x4738, // bx r7
    };
    constexpr u32 backInArm[] = {
        0xE2811001, // add r1, r1, #1
        0xEAFFFFFD, // b the add
    };
    struct Outcome {
        u64 time;
        u64 timer;
        armcpu_state state;
    };
    for (const Cpu cpu : {ARM9, ARM7}) {
        const auto runTo = [cpu, &arm, &thumb, &backInArm](u64 limit, bool stepwise) {
            u32 at = code;
            for (const u32 opcode : arm)
                mmu_mainRam.Store<u32>(std::exchange(at, at + 4), opcode);
            for (const u16 opcode : thumb)
                mmu_mainRam.Store<u16>(std::exchange(at, at + 2), opcode);
            at += 4;
            for (const u32 opcode : backInArm)
                mmu_mainRam.Store<u32>(std::exchange(at, at + 4), opcode);
            armcpu_state& state = armcpu(cpu);
            armcpu_reset(state, code);
            state.R[4] = 0xE3A06007; // mov r6, #7
            state.R[5] = code + 0x20;
            nds_rescheduleFlag = false;

            u64 time = 0;
            if (!stepwise)
                time = cpu == ARM9 ? armcpu_run<ARM9>(time, limit) : armcpu_run<ARM7>(time, limit);
            while (stepwise && time < limit) {
                nds_timer = time;
                time = cpu == ARM9 ? armcpu_advance<ARM9>(time, armcpu_step<ARM9>())
                                   : armcpu_advance<ARM7>(time, armcpu_step<ARM7>());
            }
            return Outcome{time, nds_timer, state};
        };
        constexpr u64 limit = 200;
        const Outcome run = runTo(limit, false);
        const Outcome steps = runTo(limit, true);
        EXPECT_EQ(run.time, steps.time) << "ARM" << (cpu == ARM9 ? 9 : 7);
        EXPECT_EQ(run.timer, steps.timer);
        EXPECT_EQ(run.state.R, steps.state.R);
        EXPECT_EQ(run.state.CPSR, steps.state.CPSR);
        EXPECT_EQ(run.state.instruction, steps.state.instruction);
        EXPECT_EQ(run.state.instructionAddr, steps.state.instructionAddr);
        EXPECT_EQ(run.state.nextInstructionAddr, steps.state.nextInstructionAddr);
        // The loops ran, the stored instruction replaced the one it overwrote, and both changes of state were made.
        EXPECT_EQ(run.state.R[2], 4u);
        EXPECT_EQ(run.state.R[3], 1u);
        EXPECT_EQ(run.state.R[6], 7u);
        EXPECT_GT(run.state.R[1], 15u + 6u);
        EXPECT_FALSE(run.state.InThumbState());
    }
}

// A word, and the halfword after it through the same window.
template <Cpu cpu>
void ExpectFetchesAgree(u32 address) {
    // The ARM7 reads its BIOS only while it runs code there.
    armcpu(cpu).instructionAddr = address;
    CodeWindow window;
    EXPECT_EQ((mmu_fetchThrough<cpu, u32>(window, address)), (mmu_fetch<cpu, u32>(address)))
        << "ARM" << (cpu == ARM9 ? 9 : 7) << std::hex << " at 0x" << address;
    armcpu(cpu).instructionAddr = address + 2;
    EXPECT_EQ((mmu_fetchThrough<cpu, u16>(window, address + 2)), (mmu_fetch<cpu, u16>(address + 2)))
        << "ARM" << (cpu == ARM9 ? 9 : 7) << std::hex << " at 0x" << address + 2;
}

// A run fetches from the memories that hold code without the full decode, and must read what that reads.
TEST_F(InterpreterTest, TheFetchOfARunReadsWhatTheMemoryMapReads) {
    for (u32 offset = 0; offset < mmu_executableSize; offset += 4)
        storeLE<u32>(mmu_memory + offset, offset * 0x9E3779B9u);
    struct Case {
        Cpu cpu;
        u32 address;
    };
    constexpr Case cases[] = {
        {ARM9, 0x00000104}, {ARM9, 0x01FF0104}, {ARM9, 0x10000104}, {ARM9, 0x02000104}, {ARM9, 0x02C00104},
        {ARM9, 0x12000104}, {ARM9, 0x03000104}, {ARM9, 0x03800104}, {ARM9, 0x04000004}, {ARM9, 0x05000104},
        {ARM9, 0x06000104}, {ARM9, 0x06800104}, {ARM9, 0x07000104}, {ARM9, 0x08000104}, {ARM9, 0xFFFF0104},
        {ARM7, 0x00000104}, {ARM7, 0x00004104}, {ARM7, 0x10000104}, {ARM7, 0x02000104}, {ARM7, 0x03000104},
        {ARM7, 0x03800104}, {ARM7, 0x13800104}, {ARM7, 0x04000004}, {ARM7, 0x04800104}, {ARM7, 0x06000104},
        {ARM7, 0x08000104}, {ARM7, 0x0F000104},
    };
    for (const auto& [cpu, address] : cases)
        cpu == ARM9 ? ExpectFetchesAgree<ARM9>(address) : ExpectFetchesAgree<ARM7>(address);
    EXPECT_EQ((mmu_fetch<ARM7, u32>(0x10000104)), ~0u) << "the BIOS through a mirror that guards it";
}

} // namespace
} // namespace kazo::nds
