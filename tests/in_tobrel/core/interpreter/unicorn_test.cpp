// Random instructions in random states, through the interpreter and through Unicorn's ARM946, one at a time. The two
// are compared on the registers of every mode, the status registers, the next address and the memory reached. Left
// out, by name below, is what the architecture leaves unpredictable, what this machine decides for itself, and the few
// forms where Unicorn is no reference; the tables of interpreter_test.cpp cover what matters of those.
// KAZO_UNICORN_INSTRUCTIONS in the environment sets how many instructions each of the four tests compares.

#include "../../random_instructions.h"
#include "../../recompiler/left_out.h"
#include "in_tobrel/core/cp15.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/system.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

// Unicorn keeps some of what it allocates until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name at startup, and a "leak:" line hides the leaks whose
    // stack passes through a module that matches. Leaks from this program's own code are still
    // reported.
    return "leak:libunicorn.so";
}

namespace kazo::nds::test {
namespace {

// Unicorn has main RAM and nothing else; an instruction that reaches further is not compared.
constexpr u32 ramStart = mmu_mainRamBase;
// One past the last byte, so range checks use `>= ramEnd`.
constexpr u32 ramEnd = ramStart + mmu_mainRam.size;
constexpr u32 pageSize = 0x1000;
// Away from everything, so that it hides no main RAM from the ARM9.
constexpr u32 unusedDtcmBase = 0x0B000000;
// Both sides are masked with this before the comparison, in CPSR and in each SPSR. A difference in
// another status bit goes unnoticed.
constexpr u32 comparedStatusBits = psr::conditionFlags | psr::Q | psr::I | psr::F | psr::T | psr::modeBits;

// System mode is not listed because it shares User mode's registers and has no SPSR. The position
// of a mode here is also its index in Outcome::banks, so both outcome functions must walk this
// array in the same order.
constexpr std::array modes{Mode::User, Mode::Fiq, Mode::Irq, Mode::Supervisor, Mode::Abort, Mode::Undefined};

// Indexed by register number, so ucRegisters[13] is the stack pointer.
constexpr uc_arm_reg ucRegisters[] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                      UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                      UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                      UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};

// R8 to R14 and the SPSR, as a mode sees them.
struct ModeRegisters {
    // Index 0 is R8, so R13 is at 5 and R14 at 6.
    std::array<u32, 7> high;
    // Zero on both sides for a mode without an SPSR, so that it compares equal.
    u32 spsr;

    bool operator==(const ModeRegisters&) const = default;
};

// Both machines are reduced to this form, and one instruction passes if the two are equal. R0 to
// R7 are the same in every mode and stand here once; R8 to R14 are recorded as each mode sees
// them, so a write into the wrong bank shows up.
struct Outcome {
    std::array<u32, 8> low;
    u32 cpsr;
    // The interpreter's prefetched instruction address against Unicorn's PC after its single step.
    u32 next;
    std::array<ModeRegisters, modes.size()> banks;
    // The words of the window that WindowOf returned, in its order; empty for an instruction that
    // reaches no memory.
    std::vector<u32> memory;

    bool operator==(const Outcome&) const = default;
};

// Why an instruction is not compared, or nothing.
using Reason = const char*;

bool IsPrivileged(Mode mode) {
    return mode != Mode::User;
}

// The THUMB encodings of PUSH and POP have a single extra bit, which means LR for a PUSH and PC
// for a POP. It is added here so that 0xB500, PUSH {LR}, gives 0x4000 and is not taken for an
// empty list, while 0xB400 gives 0.
u32 ListOf(u32 opcode, bool thumb) {
    if (!thumb)
        return arm::registerList(opcode);
    const thumb::Form form = thumb::decode(opcode);
    const u32 extra = form.link ? 1u << (form.family == thumb::Family::Push ? LR : PC) : 0;
    return thumb::registerList(opcode) | extra;
}

// The bytes that one element of the access moves, and the alignment that it needs.
u32 AlignmentOf(const armcpu_state& state) {
    const u32 opcode = state.instruction;
    if (state.InThumbState()) {
        const thumb::Form form = thumb::decode(opcode);
        // Only these two THUMB families carry an element size in their form. The other THUMB
        // transfers move words, hence the 4.
        const bool sized =
            form.family == thumb::Family::TransferRegister || form.family == thumb::Family::TransferImmediate;
        return sized ? sizeOf(form.transfer) : 4;
    }
    const arm::Form form = arm::decode(opcode);
    switch (form.family) {
    case arm::Family::SingleTransfer: return sizeOf(form.transfer);
    // The pair must be aligned as one doubleword, although each register is a word.
    case arm::Family::DoubleTransfer: return 8;
    case arm::Family::Swap: return sizeOf(form.transfer);
    default: return 4;
    }
}

// Runs after Give and before either side executes, because some rules depend on the instruction
// together with the current mode or a register's value. The string returned is also the key under
// which CompareOne counts the case. The first rule that matches wins.
Reason ArmLeftOut(const armcpu_state& state) {
    using enum arm::Family;
    const u32 opcode = state.instruction;
    const arm::Form form = arm::decode(opcode);
    const u32 rd = arm::rd(opcode), rn = arm::rn(opcode), rm = arm::rm(opcode), rs = arm::rs(opcode);
    // Looks at all four register fields, so it is meaningful only for forms that use all of them
    // as registers. Elsewhere the bits of `rs` or `rm` may belong to an immediate, and the cases
    // below test single fields.
    const bool anyPc = rd == PC || rn == PC || rm == PC || rs == PC;
    const bool lacksSpsr = !hasSpsr(state.CurrentMode());
    const bool arm7 = state.cpuNumber == ARM7;
    if (arm::condition(opcode) == Condition::NV)
        return "condition 0xF";
    switch (form.family) {
    case Undefined: return "undefined";
    case Coprocessor:
    case Mcr:
    case Mrc: return "a coprocessor";
    case Swi: return "SWI";
    case Bkpt: return "BKPT";
    case Ldrex:
    case Strex: return "LDREX and STREX";
    case DataProcessing:
        if (shiftsByRegister(form.shifter) && anyPc)
            return "R15 in a register-shift form";
        // With the S bit and R15 as destination, the SPSR is copied into CPSR, and User and System
        // mode have none. The writesResult test keeps comparisons out of this rule, as they write
        // no register.
        if (form.setFlags && rd == PC && writesResult(form.op) && lacksSpsr)
            return "an exception return without an SPSR";
        if (form.setFlags && rd == PC && writesResult(form.op) && form.op != AluOp::Sub && form.op != AluOp::Mov)
            return "an exception return by other than SUBS or MOVS, which Unicorn takes for a plain branch";
        // After the rule above, only SUBS and MOVS get here. MOVS has no first operand, and
        // WithFixedFields has set that field to 0, so in practice this drops SUBS PC, PC.
        if (form.setFlags && rd == PC && rn == PC)
            return "an exception return from R15, which Unicorn leaves half done";
        return nullptr;
    case Multiply:
    case MultiplyHalves:
    case MultiplyWordByHalf: return anyPc ? "R15 in a multiply" : nullptr;
    case MultiplyLong:
    case MultiplyHalvesLong:
        if (anyPc)
            return "R15 in a multiply";
        return arm::rdHi(opcode) == arm::rdLo(opcode) ? "a long multiply into one register" : nullptr;
    case Saturating: return rd == PC || rn == PC || rm == PC ? "R15 in a saturating add" : nullptr;
    case Clz: return rd == PC || rm == PC ? "R15 in CLZ" : nullptr;
    case Mrs:
        if (rd == PC)
            return "MRS into R15";
        return form.spsr && lacksSpsr ? "an SPSR in User or System mode" : nullptr;
    case Msr: {
        if (form.spsr)
            return lacksSpsr ? "an SPSR in User or System mode" : nullptr;
        // The value that the MSR would write, worked out in advance to see which mode and state it
        // asks for.
        const u32 value = form.shifter == Shifter::Immediate ? arm::rotatedImmediate(opcode) : state.R[rm];
        // User mode can change only the flags, and bit 16 of the opcode selects the control byte
        // with the mode and T. Without privilege or without that bit, neither can change and the
        // instruction can be compared.
        if (!IsPrivileged(state.CurrentMode()) || !bit<16>(opcode))
            return nullptr;
        // The exclusive or leaves the T bit set only if the write would change it. This code runs
        // in ARM state with T clear, so a value such as 0x30 is left out and 0x10 is not.
        if ((value ^ state.CPSR) & psr::T)
            return "MSR of T";
        // System is tested on its own because `modes` does not list it. A value of 0 names no mode
        // and is left out; 0x1F names System and is compared.
        return std::ranges::count(modes, psr::modeOf(value)) == 0 && psr::modeOf(value) != Mode::System
                   ? "MSR of an invalid mode"
                   : nullptr;
    }
    case Bx: return nullptr;
    case BlxRegister: return rm == PC ? "BLX R15" : nullptr;
    case SingleTransfer: {
        const bool load = isLoad(form.transfer);
        if (!load && rd == PC)
            return "a store of R15";
        if (load && rd == PC && form.transfer != Transfer::Ldr)
            return "R15 in a narrow load";
        // Unicorn runs as an ARM946 for both processors. There, bit 0 of a loaded R15 selects
        // THUMB state, which the ARMv4 ARM7 does not do, so the two would rightly differ.
        if (load && rd == PC && arm7)
            return "an ARM7 load into R15";
        // A store whose base is also the register stored stays in the comparison; only a load
        // makes the final value of that register unclear.
        if (form.writeBack && ((rn == rd && load) || rn == PC))
            return "write-back onto a loaded register or R15";
        // With an immediate offset, the low bits of the opcode are part of the number, so `rm`
        // means something only for the register forms.
        if (!shiftsByImmediate(form.shifter) && form.shifter != Shifter::Register)
            return nullptr;
        return rm == PC ? "R15 as an offset" : nullptr;
    }
    case DoubleTransfer:
        // The transfer uses rd and rd + 1. The pair must start at an even number, and one that
        // starts at R14 would include R15.
        if (rd % 2 != 0 || rd == LR)
            return "LDRD or STRD with an odd register or R14";
        if (form.writeBack && (rn == rd || rn == rd + 1 || rn == PC))
            return "write-back onto a transferred register or R15";
        if (form.shifter == Shifter::Register && (rm == PC || rm == rd || rm == rd + 1))
            return "R15 or a transferred register as an offset";
        return nullptr;
    case Swap:
        if (rd == PC || rn == PC || rm == PC || rn == rd || rn == rm)
            return "SWP on R15 or its own base";
        return nullptr;
    case BlockTransfer: {
        const u32 list = arm::registerList(opcode);
        if (rn == PC)
            return "a block transfer on R15";
        if (list == 0)
            return "an empty list";
        if (form.writeBack && bit(list, rn))
            return "write-back onto a transferred register";
        if (!form.load && bit<PC>(list))
            return "a store of R15";
        if (form.userBank && lacksSpsr)
            return "a user-bank form in User or System mode";
        // The bank cases in interpreter_test.cpp cover these loads with a table of expected values
        // instead.
        if (form.userBank && form.load && form.writeBack && !bit<PC>(list))
            return "a user-bank load with write-back, which Unicorn takes for undefined";
        // The user-bank form with R15 in its list is an exception return: the new state comes from
        // the SPSR and not from bit 0 of the loaded address, so both processors agree and it is
        // compared.
        if (form.load && bit<PC>(list) && arm7 && !form.userBank)
            return "an ARM7 load into R15";
        return nullptr;
    }
    default: return nullptr;
    }
}

Reason ThumbLeftOut(const armcpu_state& state) {
    using enum thumb::Family;
    const u32 opcode = state.instruction;
    const thumb::Form form = thumb::decode(opcode);
    switch (form.family) {
    case Undefined: return "undefined";
    case Swi: return "SWI";
    case Bkpt: return "BKPT";
    // Bits 7 and 6 are the high bits of the two register numbers. If both are clear, each operand
    // is one of R0 to R7.
    case HighRegister: return bits<7, 6>(opcode) == 0 ? "a high-register form on two low registers" : nullptr;
    case BlxRegister: return thumb::highRm(opcode) == PC ? "BLX R15" : nullptr;
    case BlxSuffix: return bit<0>(opcode) ? "BLX to an odd halfword" : nullptr;
    case Push:
    case Pop:
        if (ListOf(opcode, true) == 0)
            return "an empty list";
        // The same difference as for ARM loads into R15: the ARM946 takes the state from bit 0 of
        // the popped address and the ARM7 does not.
        return form.family == Pop && form.link && state.cpuNumber == ARM7 ? "an ARM7 load into R15" : nullptr;
    case Stmia:
    case Ldmia:
        if (thumb::registerList(opcode) == 0)
            return "an empty list";
        return bit(thumb::registerList(opcode), thumb::rd8(opcode)) ? "write-back onto a transferred register"
                                                                    : nullptr;
    default: return nullptr;
    }
}

// Guest state, as one side is given it.
struct Machine {
    // R0 to R15 as the current mode sees them. R15 is drawn too, but GiveUnicorn skips it, since
    // Unicorn's PC comes from the start address.
    std::array<u32, 16> R;
    u32 CPSR;
    u32 SPSR;
    std::array<RegisterBank, 6> banks;
    // R8 to R12 of the set not in use: FIQ mode's own while another mode runs, or the ones the
    // other modes share while FIQ mode runs.
    std::array<u32, 5> otherHighRegisters;
};

// One test per processor and instruction set. CompareOne puts the same opcode and the same random
// registers into both machines, runs each for one instruction and compares the outcomes. Main RAM
// is not reset between instructions, so the two copies have to stay identical from one to the
// next; whatever only one side executes must be copied across afterwards.
class UnicornDifferential : public testing::TestWithParam<std::tuple<Cpu, bool>>, protected RandomInstructions {
protected:
    // The second argument differs for each of the four pairings, since the THUMB flag fills the
    // lowest bit and the processor number the bits above it.
    UnicornDifferential()
        : RandomInstructions(std::get<bool>(GetParam()),
                             2 * std::get<Cpu>(GetParam()) + std::get<bool>(GetParam()) + 1) {}

    void SetUp() override {
        mmu_init();
        mmu_reset();
        armcpu_init(state, cpu);
        cp15_reset(armcpu_arm9);
        // Set after the resets, so that nothing they do to the data TCM can replace it.
        mmu_dtcmBase = unusedDtcmBase;
        nds_executing = true;

        // Has to come before OpenUnicorn, which copies this content into the engine.
        for (u32 address = ramStart; address < ramEnd; address += 4)
            mmu_mainRam.Store<u32>(address, RandomValue());
        // A failed ASSERT in a helper leaves only the helper. The wrapper makes it end SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(OpenUnicorn());
    }

    // A fresh engine with the interpreter's main RAM. Unicorn's own state does not last: after a million instructions
    // or so, dropping stale code crashes it, and every page that it has fetched from stays allocated.
    void OpenUnicorn() {
        if (engine)
            uc_close(engine);
        ASSERT_EQ(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine), UC_ERR_OK);
        ASSERT_EQ(uc_ctl_set_cpu_model(engine, UC_CPU_ARM_946), UC_ERR_OK);
        // Main RAM, and memory everywhere else for Unicorn to fetch from after a branch: where a fetch fails, it
        // forgets some of what the instruction did.
        ASSERT_EQ(uc_mem_map(engine, 0, ramStart, UC_PROT_ALL), UC_ERR_OK);
        ASSERT_EQ(uc_mem_map(engine, ramStart, mmu_mainRam.size, UC_PROT_ALL), UC_ERR_OK);
        // Together the three mappings cover the whole 4 GB. The size is worked out in 64 bits
        // because 1 << 32 does not fit in a u32.
        ASSERT_EQ(uc_mem_map(engine, ramEnd, (u64{1} << 32) - ramEnd, UC_PROT_ALL), UC_ERR_OK);
        uc_hook hook{};
        // A begin of 1 above an end of 0 is Unicorn's way of asking for every address. The hook
        // keeps a pointer to `executed`, a member that outlives each engine, so reopening is no
        // problem.
        ASSERT_EQ(uc_hook_add(engine, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&NoteExecuted), &executed, 1, 0),
                  UC_ERR_OK);
        // A new engine starts with empty memory, while the interpreter's RAM holds the results of
        // all earlier instructions.
        CopyRamToUnicorn(ramStart, mmu_mainRam.size);
    }

    static void NoteExecuted(uc_engine*, u64 address, u32, void* data) {
        static_cast<std::vector<u32>*>(data)->push_back(static_cast<u32>(address));
    }

    void TearDown() override {
        if (engine)
            uc_close(engine);
    }

    // Edge values for arithmetic, and addresses in main RAM for the transfers.
    u32 RandomValue() {
        // Unsigned arithmetic wraps, so this is a small number around zero: a remainder of 0 gives
        // 0xFFFFFFE0, which is -32, and 63 gives 31.
        const u32 jitter = Random() % 64 - 32;
        switch (Random() % 6) {
        case 0:
            return OneOf<u32>({0, 1, 2, 31, 32, 33, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000,
                               0x80000001, 0xFFFFFFFF, 0xFFFFFFFE});
        case 1: return jitter;
        case 2:
        // Stays 0x1000 bytes clear of both ends of main RAM, so that a modest offset or a block
        // transfer from such a base still lands inside. Two of the six cases come here, because an
        // address outside RAM only adds to the instructions left out.
        case 3: return ramStart + 0x1000 + Random() % (mmu_mainRam.size - 0x2000);
        default: return Random();
        }
    }

    u32 RandomStatus() {
        const auto mode =
            OneOf({Mode::User, Mode::Fiq, Mode::Irq, Mode::Supervisor, Mode::Abort, Mode::Undefined, Mode::System});
        // The mode is drawn from valid ones, never from raw bits, so an exception return through a
        // drawn SPSR goes to a real mode. T stays random, so such returns reach both states.
        return (Random() & (psr::conditionFlags | psr::Q | psr::I | psr::F | psr::T)) | static_cast<u32>(mode);
    }

    Machine RandomMachine() {
        Machine machine{};
        std::ranges::generate(machine.R, [&] { return RandomValue(); });
        std::ranges::generate(machine.otherHighRegisters, [&] { return RandomValue(); });
        for (RegisterBank& bank : machine.banks)
            bank = {RandomValue(), RandomValue(), RandomStatus()};
        // T has to match the kind of opcode drawn, or the prefetch would read the wrong width. The
        // SPSR keeps its random T.
        machine.CPSR = (RandomStatus() & ~psr::T) | (thumb ? psr::T : 0);
        machine.SPSR = RandomStatus();
        return machine;
    }

    u32 RandomOpcode() {
        u32 opcode = RandomFormOpcode();
        if (thumb)
            return opcode;
        // Thins out the register list of half the block transfers. The mask clears R8 to R14,
        // keeps a random choice of R0 to R7, and lets a set R15 bit through one time in four. For
        // example, a list of 0x80FF under the mask 0x800F becomes 0x800F. Short lists less often
        // contain the base register, which would get them left out.
        if (arm::decode(opcode).family == arm::Family::BlockTransfer && OneIn(2))
            opcode &= 0xFFFF0000 | (OneIn(4) ? 0x8000 : 0) | Random() % 0x100;
        opcode = WithFixedFields(opcode);
        // Half the opcodes are made unconditional, so that plenty of them really execute; the rest
        // keep their drawn condition and also exercise the ones that fail.
        return OneIn(2) ? opcode : (opcode & 0x0FFFFFFF) | static_cast<u32>(Condition::AL) << 28;
    }

    // The fields that the architecture wants all ones or all zeros, where Unicorn refuses anything else.
    static u32 WithFixedFields(u32 opcode) {
        using enum arm::Family;
        // Only field bits are changed, not the ones that choose the operation. For instance, CMP
        // with a stray destination, 0xE1513002, becomes 0xE1510002. In the register form of MSR,
        // bits 4 to 11 must be zero as well, but in the immediate form they belong to the number
        // and are kept.
        const arm::Form form = arm::decode(opcode);
        switch (form.family) {
        case Bx:
        case BlxRegister: return opcode | 0x000FFF00;
        case Clz: return opcode | 0x000F0F00;
        case Mrs: return (opcode & 0xFFFFF000) | 0x000F0000;
        case Msr: return (opcode | 0x0000F000) & (form.shifter == Shifter::Register ? 0xFFFFF00F : ~0u);
        case Saturating: return opcode & 0xFFFFF0FF;
        case DataProcessing:
            if (!readsFirstOperand(form.op))
                return opcode & 0xFFF0FFFF;
            return writesResult(form.op) ? opcode : opcode & 0xFFFF0FFF;
        default: return opcode;
        }
    }

    // Writes CPSR directly instead of through switchMode, so no registers are swapped and R stays
    // what the drawn mode sees. The prefetch comes last: it needs the address and the T bit, and
    // it puts the opcode, which must already be in main RAM, into state.instruction for the rules
    // that follow.
    void Give(const Machine& machine, u32 address) {
        state.R = machine.R;
        state.CPSR = machine.CPSR;
        state.SPSR = machine.SPSR;
        state.banks = machine.banks;
        state.otherHighRegisters = machine.otherHighRegisters;
        state.nextInstructionAddr = address;
        cpu == ARM9 ? armcpu_prefetch<ARM9>() : armcpu_prefetch<ARM7>();
    }

    // The interpreter's machine in Unicorn, banks first, with the mode of each written into CPSR to reach them.
    void GiveUnicorn(const Machine& machine) {
        // The banks are read through `state`, so Give must have run and the interpreter must not
        // have executed the instruction yet.
        const Mode current = psr::modeOf(machine.CPSR);
        for (const Mode mode : modes) {
            SetUnicornMode(mode);
            const RegisterBank& bank = *state.BankOf(mode);
            WriteRegister(UC_ARM_REG_SP, bank.R13);
            WriteRegister(UC_ARM_REG_LR, bank.R14);
            if (hasSpsr(mode))
                WriteRegister(UC_ARM_REG_SPSR, bank.SPSR);
            // The registers of FIQ mode's kind that are not in use.
            if ((mode == Mode::Fiq) != (current == Mode::Fiq)) {
                // With IRQ mode current, this happens once, in FIQ mode, and fills FIQ's own R8 to
                // R12. With FIQ mode current, it happens in each of the other five modes and
                // writes the same shared registers again with the same values.
                for (u32 number = 8; number < 13; ++number)
                    WriteRegister(ucRegisters[number], machine.otherHighRegisters[number - 8]);
            }
        }
        // Selects the real mode before the registers are written. R13 and R14 then land in the
        // current mode's bank and replace the bank values that the loop put there, which are not
        // the live ones. The SPSR below depends on this order too.
        WriteRegister(UC_ARM_REG_CPSR, machine.CPSR);
        for (u32 number = 0; number < PC; ++number)
            WriteRegister(ucRegisters[number], machine.R[number]);
        if (hasSpsr(current))
            WriteRegister(UC_ARM_REG_SPSR, machine.SPSR);
    }

    // T is left clear, so the engine is in ARM state while the banks are reached.
    void SetUnicornMode(Mode mode) { WriteRegister(UC_ARM_REG_CPSR, psr::I | psr::F | static_cast<u32>(mode)); }

    void WriteRegister(uc_arm_reg name, u32 value) { uc_reg_write(engine, name, &value); }

    u32 ReadRegister(uc_arm_reg name) {
        u32 value = 0;
        uc_reg_read(engine, name, &value);
        return value;
    }

    void CopyRamToUnicorn(u32 address, u32 size) {
        uc_mem_write(engine, address, mmu_memory + mmu_mainRam.OffsetOf(address), size);
    }

    // The interpreter's view of the registers of `mode`.
    ModeRegisters InterpreterRegistersOf(Mode mode) {
        const Mode current = state.CurrentMode();
        // Compares banks and not modes, because System and User share one. In System mode, User's
        // R13 and R14 are therefore taken from the live registers and not from the bank, whose
        // copy is stale while they are in use.
        const bool isCurrent = state.BankOf(mode) == state.BankOf(current);
        const RegisterBank& bank = *state.BankOf(mode);
        ModeRegisters registers{};
        const bool highInUse = (mode == Mode::Fiq) == (current == Mode::Fiq);
        for (u32 number = 8; number < 13; ++number)
            registers.high[number - 8] = highInUse ? state.R[number] : state.otherHighRegisters[number - 8];
        registers.high[5] = isCurrent ? state.R[SP] : bank.R13;
        registers.high[6] = isCurrent ? state.R[LR] : bank.R14;
        registers.spsr = hasSpsr(mode) ? (isCurrent ? state.SPSR : bank.SPSR) & comparedStatusBits : 0;
        return registers;
    }

    Outcome InterpreterOutcome(const std::vector<u32>& window) {
        Outcome outcome{};
        std::copy_n(state.R.begin(), 8, outcome.low.begin());
        outcome.cpsr = state.CPSR & comparedStatusBits;
        // After the step, the interpreter has already prefetched, so this is the address of the
        // instruction that would run next.
        outcome.next = state.instructionAddr;
        for (std::size_t index = 0; index < modes.size(); ++index)
            outcome.banks[index] = InterpreterRegistersOf(modes[index]);
        for (const u32 address : window)
            outcome.memory.push_back(mmu_mainRam.Load<u32>(address));
        return outcome;
    }

    Outcome UnicornOutcome(const std::vector<u32>& window) {
        Outcome outcome{};
        for (u32 number = 0; number < 8; ++number)
            outcome.low[number] = ReadRegister(ucRegisters[number]);
        // CPSR and PC are read before the loop, which overwrites CPSR to visit each mode. The
        // engine is left in the last mode visited; the next GiveUnicorn sets the registers again.
        const u32 cpsr = ReadRegister(UC_ARM_REG_CPSR);
        outcome.cpsr = cpsr & comparedStatusBits;
        outcome.next = ReadRegister(UC_ARM_REG_PC);
        for (std::size_t index = 0; index < modes.size(); ++index) {
            SetUnicornMode(modes[index]);
            ModeRegisters& registers = outcome.banks[index];
            for (u32 number = 8; number < 15; ++number)
                registers.high[number - 8] = ReadRegister(ucRegisters[number]);
            registers.spsr = hasSpsr(modes[index]) ? ReadRegister(UC_ARM_REG_SPSR) & comparedStatusBits : 0;
        }
        for (const u32 address : window) {
            u32 word = 0;
            uc_mem_read(engine, address, &word, sizeof word);
            outcome.memory.push_back(word);
        }
        return outcome;
    }

    // The words that the access may reach, or nothing if it goes beyond main RAM, onto the code, or off alignment.
    std::optional<std::vector<u32>> WindowOf(const Access& access, u32 codeAddress) const {
        // Unaligned accesses are dropped here, since machines treat them differently;
        // LoadsRotateAndMemoriesRepeat checks the rotation of word loads.
        if (access.address % AlignmentOf(state) != 0)
            return std::nullopt;
        std::vector<u32> window;
        // The window runs from `reach` bytes below the accessed word to `reach` bytes above it,
        // both ends included, which covers transfers that go up or down from the address.
        // Measuring the distance from `first` keeps the loop bounded even if the addresses wrap
        // around.
        const u32 first = (access.address & ~3u) - Access::reach;
        for (u32 address = first; address - first <= 2 * Access::reach; address += 4) {
            // The word that holds the instruction is excluded so that it cannot overwrite itself.
            // One word out of bounds rejects the whole access.
            if (address < ramStart || address >= ramEnd || address == (codeAddress & ~3u))
                return std::nullopt;
            window.push_back(address);
        }
        return window;
    }

    // A THUMB BL prefix is run alone only where a page ends: elsewhere Unicorn joins it to the next halfword.
    u32 RandomCodeAddress(u32 opcode) {
        // Picks any page but the first and the last, so the code has main RAM on both sides.
        const u32 page = ramStart + pageSize + Random() % (mmu_mainRam.size / pageSize - 2) * pageSize;
        if (thumb && thumb::decode(opcode).family == thumb::Family::BlPrefix)
            return page + pageSize - 2;
        // Aligned to 2 bytes for THUMB and 4 for ARM, so the opcode never crosses the end of its
        // page.
        return page + (Random() % pageSize & (thumb ? ~1u : ~3u));
    }

    std::string Describe(u32 opcode, u32 address, const Machine& machine, const Outcome& mine,
                         const Outcome& theirs) const {
        // The stream stays in hexadecimal, apart from register numbers, which switch to decimal
        // and back. Modes are printed as their hexadecimal mode bits.
        std::ostringstream text;
        text << std::hex << (thumb ? "THUMB " : "ARM ") << opcode << " at " << address << " from CPSR " << machine.CPSR
             << ", SPSR " << machine.SPSR << ", registers";
        for (const u32 value : machine.R)
            text << " " << value;
        text << "\n";
        for (u32 number = 0; number < 8; ++number) {
            if (mine.low[number] != theirs.low[number])
                text << "R" << std::dec << number << std::hex << " is " << mine.low[number] << " and not "
                     << theirs.low[number] << "\n";
        }
        if (mine.cpsr != theirs.cpsr)
            text << "CPSR is " << mine.cpsr << " and not " << theirs.cpsr << "\n";
        if (mine.next != theirs.next)
            text << "the next instruction is at " << mine.next << " and not " << theirs.next << "\n";
        for (std::size_t index = 0; index < modes.size(); ++index) {
            const ModeRegisters &a = mine.banks[index], &b = theirs.banks[index];
            for (u32 number = 0; number < a.high.size(); ++number) {
                if (a.high[number] != b.high[number])
                    text << "in mode " << static_cast<u32>(modes[index]) << ", R" << std::dec << number + 8 << std::hex
                         << " is " << a.high[number] << " and not " << b.high[number] << "\n";
            }
            if (a.spsr != b.spsr)
                text << "in mode " << static_cast<u32>(modes[index]) << ", SPSR is " << a.spsr << " and not " << b.spsr
                     << "\n";
        }
        if (mine.memory != theirs.memory)
            text << "the memory reached differs\n";
        return text.str();
    }

    // Compares one instruction, unless it is one to leave out. False after a difference.
    bool CompareOne() {
        const u32 opcode = RandomOpcode();
        const u32 address = RandomCodeAddress(opcode);
        thumb ? mmu_mainRam.Store<u16>(address, opcode) : mmu_mainRam.Store<u32>(address, opcode);
        // Copies the whole word around the opcode, which for THUMB includes its neighbour. The
        // cached translation has to go as well: an earlier instruction may have run at this
        // address, and Unicorn would execute that one again.
        CopyRamToUnicorn(address & ~3u, 4);
        // The control call takes its addresses as 64-bit arguments.
        uc_ctl_remove_cache(engine, u64{address & ~3u}, u64{(address & ~3u) + 4});
        Machine machine = RandomMachine();
        // Unicorn adds the 1 that marks THUMB code to LR, where a prefix would have left LR even.
        if (thumb && thumb::decode(opcode).family == thumb::Family::BlSuffix)
            machine.R[LR] &= ~1u;
        // Comes before the rules and AccessOf, which all read the prefetched instruction and the
        // registers from `state`.
        Give(machine, address);

        Reason reason = thumb ? ThumbLeftOut(state) : ArmLeftOut(state);
        std::vector<u32> window;
        if (!reason) {
            if (const std::optional<Access> access = AccessOf(state)) {
                const std::optional<std::vector<u32>> reached = WindowOf(*access, address);
                reason = reached ? nullptr : "an access outside main RAM, onto the code or unaligned";
                window = reached.value_or(std::vector<u32>{});
            }
        }
        // Neither side has executed anything at this point, so the two RAMs still match and
        // nothing needs copying back.
        if (reason) {
            ++leftOut[reason];
            return true;
        }

        // Must precede the interpreter's run, which may change the banks that this reads.
        GiveUnicorn(machine);
        // One instruction, the way the frame loop runs them.
        cpu == ARM9 ? armcpu_run<ARM9>(0, 1) : armcpu_run<ARM7>(0, 1);
        const Outcome mine = InterpreterOutcome(window);

        executed.clear();
        // Unicorn does not count an ARM instruction whose condition fails, so it is told where to stop too.
        // It would not start at all if that were the instruction itself, and no fetch is from an odd address.
        const u32 until = mine.next == address ? 1 : mine.next;
        // Bit 0 of the start address tells Unicorn to begin in THUMB state. The last two arguments
        // are no time limit and at most one instruction.
        const uc_err error = uc_emu_start(engine, address | u32{thumb}, until, 0, 1);
        // The interpreter has already run the instruction and may have stored something that
        // Unicorn did not, so the window is copied over before going on.
        if (error == UC_ERR_INSN_INVALID) {
            ++leftOut["undefined in the architecture"];
            ResynchroniseRam(window);
            return true;
        }
        if (error != UC_ERR_OK) {
            // Passes the interpreter's outcome twice, as Unicorn has none to show. Describe then
            // prints the starting state and no differences.
            ADD_FAILURE() << "Unicorn: " << uc_strerror(error) << "\n"
                          << Describe(opcode, address, machine, mine, mine);
            return false;
        }
        const Outcome theirs = UnicornOutcome(window);
        // A branch into ARM code at an address with bit 1 set has no defined next instruction.
        if (!(theirs.cpsr & psr::T) && theirs.next % 4 != 0) {
            // Both sides have run here, but possibly with different stores, so the RAM is brought
            // back into line.
            ++leftOut["a branch to an unaligned ARM address"];
            ResynchroniseRam(window);
            return true;
        }
        // Counted only after every reason to leave the instruction out has been ruled out, so a
        // family listed here was truly compared.
        ++comparedByFamily[FamilyOf(opcode)];
        ++compared;
        if (mine == theirs)
            return true;
        // The addresses that the hook recorded show whether Unicorn ran a different instruction,
        // or more than one.
        std::ostringstream ran;
        for (const u32 at : executed)
            ran << " " << std::hex << at;

        ADD_FAILURE() << Describe(opcode, address, machine, mine, theirs) << "Unicorn ran at" << ran.str();
        return false;
    }

    // After an instruction that was not compared, the memory that it reached is made the same again.
    void ResynchroniseRam(const std::vector<u32>& window) {
        // The interpreter's copy is the one that counts; Unicorn's is overwritten.
        for (const u32 address : window)
            CopyRamToUnicorn(address, 4);
    }

    bool RamAgrees() {
        // Compares all of main RAM, because the window of a single instruction shows only the
        // places where its access was expected.
        Bytes theirs(mmu_mainRam.size);
        uc_mem_read(engine, ramStart, theirs.data(), theirs.size());
        return std::ranges::equal(theirs, mmu_mainRam.View());
    }

    // Must be declared before `state`, whose initialiser uses it.
    const Cpu cpu = std::get<Cpu>(GetParam());
    // A reference to the global processor state, not a copy, so the interpreter works on it
    // directly.
    armcpu_state& state = armcpu(cpu);
    uc_engine* engine = nullptr;
    std::vector<u32> executed;
    std::map<u32, u32> comparedByFamily;
    // Keyed by std::string so that equal reasons are counted together by their text; char pointers
    // would be compared by address.
    std::map<std::string, u32> leftOut;
    u32 compared = 0;
};

TEST_P(UnicornDifferential, TheInterpreterDoesWhatUnicornDoes) {
    const char* setting = std::getenv("KAZO_UNICORN_INSTRUCTIONS");
    // Text that is not a number gives 0. A count too small to reach every family makes the check
    // at the end fail.
    const u32 count = setting ? std::strtoul(setting, nullptr, 10) : 30000;
    // Drawn instructions; `compared` counts those that were not left out.
    for (u32 number = 1; compared < count; ++number) {
        // Stops at the first difference, after which the two RAMs may no longer match.
        ASSERT_TRUE(CompareOne()) << "instruction " << number;
        // The RAM check must come before the engine is reopened: reopening copies the
        // interpreter's RAM over Unicorn's and would erase the evidence of a stray write. The
        // interval counts drawn instructions, and the second condition adds a check after the last
        // one compared.
        if (number % 65536 == 0 || compared == count) {
            ASSERT_TRUE(RamAgrees()) << "a stray write by instruction " << number << " or before";
            ASSERT_NO_FATAL_FAILURE(OpenUnicorn());
        }
    }
    std::ostringstream text;
    for (const auto& [reason, times] : leftOut)
        text << "  " << reason << ": " << times << "\n";
    std::cout << compared << " compared; left out:\n" << text.str();

    // Every family that has a defined form is reached.
    std::vector<u32> missing;
    for (const auto& [family, forms] : formsByFamily) {
        if (!comparedByFamily.contains(family))
            missing.push_back(family);
    }
    // The comparison is exact and in order, so these must be listed as formsByFamily yields them.
    // It works both ways: the test fails if another family was never reached, and also if one
    // listed here was compared after all.
    const std::vector<u32> expected =
        thumb ? std::vector<u32>{static_cast<u32>(thumb::Family::Undefined), static_cast<u32>(thumb::Family::Bkpt),
                                 static_cast<u32>(thumb::Family::Swi)}
              : std::vector<u32>{static_cast<u32>(arm::Family::Undefined),   static_cast<u32>(arm::Family::Bkpt),
                                 static_cast<u32>(arm::Family::Ldrex),       static_cast<u32>(arm::Family::Strex),
                                 static_cast<u32>(arm::Family::Coprocessor), static_cast<u32>(arm::Family::Mcr),
                                 static_cast<u32>(arm::Family::Mrc),         static_cast<u32>(arm::Family::Swi)};
    EXPECT_EQ(missing, expected);
}

// Combines into four tests, with names such as Arm9Thumb and Arm7Arm.
INSTANTIATE_TEST_SUITE_P(Interpreter, UnicornDifferential,
                         testing::Combine(testing::Values(ARM9, ARM7), testing::Bool()), [](const auto& parameter) {
                             return std::string(std::get<Cpu>(parameter.param) == ARM9 ? "Arm9" : "Arm7") +
                                    (std::get<bool>(parameter.param) ? "Thumb" : "Arm");
                         });

} // namespace
} // namespace kazo::nds::test
