// One guest loop through the interpreter, the recompiler and Unicorn, side by side; and a whole machine whose two
// processors never rest.

#include "realtime.h"

#include "fixtures/twosf/demo_tune.h"
#include "fixtures/twosf/running_ds.h"
#include "guest/armLoop.h"
#include "guest/thumbLoop.h"
#include "in_tobrel/core/interpreter/interpreter.h"
#include "in_tobrel/core/sound/sound_output.h"
#include "in_tobrel/recompiler/recompiler.h"

#include <ctime>

#include <benchmark/benchmark.h>
#include <unicorn/unicorn.h>

namespace kazo::bench {
namespace {

using namespace nds;

// The two addresses lie 0x100000 bytes apart, so the megabyte that RunUnicorn maps at each adjoins
// the other without overlapping it.
constexpr u32 codeAddress = 0x02200000;
constexpr u32 dataAddress = 0x02300000;
constexpr u32 rounds = 1'000'000;
// Has to match the guest loops, since the MIPS figure is worked out from it: 10 times 1,000,000
// rounds make 10 million instructions a run.
constexpr u32 instructionsPerRound = 10;

struct Loop {
    std::span<const u8> code;
    bool thumb;

    // The address just past the loop, which the code reaches by falling through once its rounds
    // are done.
    u32 End() const { return codeAddress + code.size(); }
};

// The word 0xEAFFFFFE, low byte first: a branch by -2 words from a program counter that reads 8
// bytes ahead, and so to itself.
constexpr u8 branchToSelf[] = {0xFE, 0xFF, 0xFF, 0xEA};
// SWI 6.
constexpr u32 armHalt = 0xEF060000;
constexpr u16 thumbHalt = 0xDF06;
constexpr Loop armLoop{guest::armLoop, false};
constexpr Loop thumbLoop{guest::thumbLoop, true};
constexpr Loop emptyLoop{branchToSelf, false};

struct Run {
    double seconds;
    // The word that the loop leaves at dataAddress, or ~0 if the interpreter did not stop where it
    // should.
    u32 result;
};

template <typename Work>
double CpuSeconds(Work work) {
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// With interrupts off, so that the processor does nothing else. After its rounds the loop halts the processor.
template <Cpu cpu>
void Enter(const Loop& loop, u32 roundCount) {
    for (u32 i = 0; i < loop.code.size(); ++i)
        mmu_mainRam.Store<u8>(codeAddress + i, loop.code[i]);
    if (loop.thumb)
        mmu_mainRam.Store<u16>(loop.End(), thumbHalt);
    else
        mmu_mainRam.Store<u32>(loop.End(), armHalt);
    // The interpreted and the compiled run share this memory, so what the one before left there
    // has to go before their results can be compared.
    mmu_mainRam.Store<u32>(dataAddress, 0);
    mmu_mainRam.Store<u32>(dataAddress + 4, 0);

    armcpu_state& state = armcpu(cpu);
    // The reset comes before the flags and registers, so that it cannot undo them. The T bit is
    // set before the branch and the prefetch, because it decides how wide the fetched instructions
    // are.
    armcpu_reset(state, codeAddress);
    state.CPSR |= psr::I | (loop.thumb ? psr::T : 0);
    state.R[0] = dataAddress;
    state.R[1] = roundCount;
    state.Branch(codeAddress);
    armcpu_prefetch<cpu>();
}

// As the frame loop runs each processor, until it halts.
Run RunInterpreted(const Loop& loop) {
    Enter<ARM9>(loop, rounds);
    nds_rescheduleFlag = false;
    const double seconds = CpuSeconds([] { armcpu_run<ARM9>(0, ~u64{0}); });
    // The halt itself has been executed, so the address is one instruction past End. For an ARM
    // loop of 40 bytes, End is 0x02200028 and the address has to be 0x0220002C.
    if (!armcpu_arm9.halted || armcpu_arm9.instructionAddr != loop.End() + (loop.thumb ? 2 : 4))
        return {seconds, ~0u};
    return {seconds, mmu_mainRam.Load<u32>(dataAddress)};
}

// One block at a time, until the end of the loop.
Run RunCompiled(const Loop& loop) {
    Enter<ARM9>(loop, rounds);
    const double seconds = CpuSeconds([end = loop.End()] {
        // Stops in front of the halt, which is not executed here. The address is compared only
        // between blocks, so a block has to end exactly at End, or the loop is never left.
        while (armcpu_arm9.instructionAddr != end)
            armcpu_execBlock<ARM9>();
    });
    return {seconds, mmu_mainRam.Load<u32>(dataAddress)};
}

Run RunUnicorn(const Loop& loop) {
    uc_engine* engine = nullptr;
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine) != UC_ERR_OK)
        return {};
    // Unicorn takes the model only before the engine is first used, so this precedes the mappings.
    uc_ctl_set_cpu_model(engine, UC_CPU_ARM_946);
    uc_mem_map(engine, codeAddress, megabyte, UC_PROT_READ | UC_PROT_EXEC);
    uc_mem_map(engine, dataAddress, megabyte, UC_PROT_READ | UC_PROT_WRITE);
    uc_mem_write(engine, codeAddress, loop.code.data(), loop.code.size());
    uc_reg_write(engine, UC_ARM_REG_R0, &dataAddress);
    uc_reg_write(engine, UC_ARM_REG_R1, &rounds);

    // The low bit of the start address selects Thumb. Emulation stops on reaching End, so no halt
    // is written after the code; the two zeros mean no limit on time or instructions.
    Run run{CpuSeconds([&] { uc_emu_start(engine, codeAddress | u32{loop.thumb}, loop.End(), 0, 0); }), 0};
    uc_mem_read(engine, dataAddress, &run.result, sizeof run.result);
    uc_close(engine);
    return run;
}

void SideBySide(benchmark::State& state, const Loop& loop) {
    double interpreter = 0, compiled = 0, unicorn = 0;
    for (auto _ : state) {
        const fixtures::RunningDs ds(fixtures::DsCartridge().Build(), true);
        // A braced list is evaluated from left to right, so the interpreter is done with the
        // shared processor state before the compiled run enters the loop anew.
        const Run runs[] = {RunInterpreted(loop), RunCompiled(loop), RunUnicorn(loop)};
        if (runs[0].result != runs[2].result || runs[1].result != runs[2].result)
            return state.SkipWithError("The results differ.");
        interpreter += runs[0].seconds;
        compiled += runs[1].seconds;
        unicorn += runs[2].seconds;
    }
    // Only the seconds measured inside the runs count, not the building of the machine. Five
    // iterations that take the interpreter 0.5 s in all give 50 million instructions / 0.5 s = 100
    // MIPS. The ratios below are above 1 where the compiled code is faster.
    state.counters["interpreter_mips"] = 1e-6 * instructionsPerRound * rounds * state.iterations() / interpreter;
    state.counters["jit_vs_interpreter"] = interpreter / compiled;
    state.counters["jit_vs_unicorn"] = unicorn / compiled;
}

// An iteration is one second of sixteen sounding channels.
void DsBusy(benchmark::State& state, const Loop& loop) {
    const auto second = static_cast<std::size_t>(spu_nativeRate);
    fixtures::RunningDs ds(fixtures::DsChordCartridge(), true, interpolationCosine);
    // Rendered before the processors are diverted into the loop, while the cartridge's own program
    // still starts the channels. It is also the loudness that the last second is held against.
    const fixtures::Sound first = ds.Render(second);
    fixtures::Sound sound = first;
    // A count of 0 lasts for 2^32 rounds.
    Enter<ARM9>(loop, 0);
    Enter<ARM7>(loop, 0);

    for (auto _ : state)
        sound = ds.Render(second);
    // The rate is iterations per second of processor time: 50 iterations in 2 s give 25 times real
    // time.
    if (FallsSilent(first, sound))
        state.SkipWithError("The machine falls silent.");
    else
        state.counters["ds_busy_realtime"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(SideBySide, arm, armLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SideBySide, thumb, thumbLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DsBusy, arm, armLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DsBusy, thumb, thumbLoop)->Unit(benchmark::kMillisecond);
// This loop never ends, so it suits only DsBusy; the runs of SideBySide would wait for its end
// forever.
BENCHMARK_CAPTURE(DsBusy, empty, emptyLoop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kazo::bench
