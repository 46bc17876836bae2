// The published single-instruction cases, each through the real processor on a flat 64 KB: registers, memory and the
// number of clocks.

#include "in_kestan/apu/spc700.h"

#include "fixtures/json.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace kazo::snes {
namespace {

using fixtures::Json;

bool touchesIo(const Json& state) {
    for (const Json& pair : state["ram"].items) {
        if ((pair.items[0].value() & 0xFFF0) == 0x00F0)
            return true;
    }
    return false;
}

// A stage a call as `step` runs the moves, or as `run` runs them while the balance lasts.
enum class Drive { ByStep, ByRun };

// What differs from the case's final state, or nothing.
std::string runCase(const Json& test, Drive drive) {
    Spc700& cpu = spc700;
    cpu.reset();
    cpu.bootRomEnabled = false;
    const Json& initial = test["initial"];
    cpu.pc = static_cast<u16>(initial["pc"].value());
    cpu.a = static_cast<u8>(initial["a"].value());
    cpu.x = static_cast<u8>(initial["x"].value());
    cpu.y = static_cast<u8>(initial["y"].value());
    cpu.sp = static_cast<u8>(initial["sp"].value());
    cpu.setStatusByte(static_cast<u8>(initial["psw"].value()));
    for (const Json& pair : initial["ram"].items)
        cpu.ram[pair.items[0].value()] = static_cast<u8>(pair.items[1].value());

    const u32 cycles = test["cycleCount"].value();
    if (drive == Drive::ByStep) {
        do
            cpu.step();
        while (cpu.resumeStep != 0);
    } else {
        // Owed exactly the instruction's clocks, the run ends with it.
        cpu.owe(static_cast<s32>(cycles));
        cpu.run();
    }

    std::string differences;
    const auto check = [&](const char* name, u32 actual, u32 expected) {
        if (actual != expected)
            differences += std::string(" ") + name + "=" + std::to_string(actual) + " not " + std::to_string(expected);
    };
    const Json& final = test["final"];
    check("pc", cpu.pc, final["pc"].value());
    check("a", cpu.a, final["a"].value());
    check("x", cpu.x, final["x"].value());
    check("y", cpu.y, final["y"].value());
    check("sp", cpu.sp, final["sp"].value());
    check("psw", cpu.statusByte(), final["psw"].value());
    for (const Json& pair : final["ram"].items) {
        const u32 address = pair.items[0].value();
        check(("ram[" + std::to_string(address) + "]").c_str(), cpu.ram[address], pair.items[1].value());
    }
    check("cycles", static_cast<u32>(cpu.cycleBalance + (drive == Drive::ByRun ? cycles : 0)), cycles);
    check("stage", cpu.resumeStep, 0);
    return differences;
}

TEST(Spc700Vectors, EveryOpcodeMatchesThePublishedCases) {
    const std::vector<Json> tests = fixtures::ReadVectors("spc700.jsonl");
    if (tests.empty())
        GTEST_SKIP() << "KAZO_VECTORS names no folder with spc700.jsonl";

    // SLEEP and STOP stay on themselves for ever here, where the cases let them run on to the next instruction.
    const std::set<u32> departures = {0xEF, 0xFF};

    std::set<u32> failed, run;
    std::map<u32, std::string> firstFailure;
    int cases = 0, skipped = 0;
    for (const Json& test : tests) {
        if (touchesIo(test["initial"]) || touchesIo(test["final"])) {
            ++skipped;
            continue;
        }
        const u32 opcode = static_cast<u32>(std::stoul(test["name"].text.substr(0, 2), nullptr, 16));
        run.insert(opcode);
        ++cases;
        for (const Drive drive : {Drive::ByStep, Drive::ByRun}) {
            const std::string differences = runCase(test, drive);
            if (!differences.empty() && failed.insert(opcode).second)
                firstFailure[opcode] = test["name"].text + (drive == Drive::ByRun ? " (run)" : "") + ":" + differences;
        }
    }
    EXPECT_EQ(run.size(), 256u);
    EXPECT_GT(cases, 5000) << skipped << " skipped";
    for (const u32 opcode : failed) {
        if (!departures.contains(opcode))
            ADD_FAILURE() << firstFailure[opcode];
    }
    for (const u32 opcode : departures)
        EXPECT_TRUE(failed.contains(opcode)) << "opcode " << opcode << " no longer departs from the cases";
}

} // namespace
} // namespace kazo::snes
