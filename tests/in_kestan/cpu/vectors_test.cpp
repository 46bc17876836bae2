// The published single-instruction cases, each through the processor on a flat 16 MB: registers and memory, once
// from the table for the case's mode and once from the Slow table.

#include "fixtures/json.h"
#include "in_kestan/cpu/machine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace kazo::snes::testing {
namespace {

using fixtures::Json;

// Where the engine departs from the cases on purpose, and what it does instead.
struct Departure {
    const char* reason;
    u16 pBitsLeft;     // bits of P that the instruction leaves for later
    u32 pendingChange; // what it leaves in `iFlagPending`
    bool staysInPlace; // PC stays on the opcode
};

const std::map<u8, Departure> departures = {
    {0x58, {"CLI clears I before the next instruction, through the main loop", flag::I, pendingClearI, false}},
    {0x78, {"SEI sets I before the next instruction, through the main loop", flag::I, pendingSetI, false}},
    {0xCB, {"WAI runs again on every pass until an interrupt ends it", 0, 0, true}},
    {0xDB, {"STP runs again on every pass until reset", 0, 0, true}},
};

Registers registersOf(const Json& state) {
    const bool emulation = state["e"].value() != 0;
    Registers r;
    r.a = static_cast<u16>(state["a"].value());
    r.x = static_cast<u16>(state["x"].value());
    r.y = static_cast<u16>(state["y"].value());
    r.s = static_cast<u16>(state["s"].value());
    if (emulation)
        setHighByte(r.s, 1);
    r.d = static_cast<u16>(state["d"].value());
    r.db = static_cast<u8>(state["dbr"].value());
    r.pb = static_cast<u8>(state["pbr"].value());
    r.pc = static_cast<u16>(state["pc"].value());
    r.p = static_cast<u16>(state["p"].value() | (emulation ? flag::E : 0));
    return r;
}

class Vectors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cases = fixtures::ReadVectors("65816.jsonl"); }
    static void TearDownTestSuite() { cases.clear(); }

    void SetUp() override {
        if (cases.empty())
            GTEST_SKIP() << "KAZO_VECTORS names no folder with 65816.jsonl";
    }

    // What differs from the case's final state, or nothing.
    std::string run(const Json& test, Dispatch dispatch) {
        const u8 opcode = static_cast<u8>(std::stoul(test["name"].text.substr(0, 2), nullptr, 16));
        const Json& initial = test["initial"];
        const Json& final = test["final"];
        for (const Json& pair : initial["ram"].items)
            machine[pair.items[0].value()] = static_cast<u8>(pair.items[1].value());
        loadRegisters(registersOf(initial));
        snesCpu.inWai = 0;
        snesTimings.iFlagPending = 0;

        machine.step(dispatch);

        Registers expected = registersOf(final);
        Registers actual = captureRegisters();
        std::string differences;
        if (const auto departure = departures.find(opcode); departure != departures.end()) {
            const Departure& how = departure->second;
            expected.p = static_cast<u16>((expected.p & ~how.pBitsLeft) | (registersOf(initial).p & how.pBitsLeft));
            if (how.staysInPlace)
                expected.pc = registersOf(initial).pc;
            if (snesTimings.iFlagPending != how.pendingChange)
                differences += " pending I change " + std::to_string(snesTimings.iFlagPending);
        }
        if (actual != expected) {
            std::ostringstream text;
            text << "\n  got      " << actual << "\n  expected " << expected;
            differences += text.str();
        }

        // Every byte of bank 0, where the stack is, and the case's bytes elsewhere.
        std::map<u32, u8> expectedBytes;
        for (const Json& pair : initial["ram"].items)
            expectedBytes[pair.items[0].value()] = 0;
        for (const Json& pair : final["ram"].items)
            expectedBytes[pair.items[0].value()] = static_cast<u8>(pair.items[1].value());
        for (const auto& [address, value] : expectedBytes) {
            if (machine[address] != value)
                differences += " [" + std::to_string(address) + "]=" + std::to_string(machine[address]);
            machine[address] = 0;
        }
        for (u32 address = 0; address < 0x10000; ++address) {
            if (machine[address] != 0) {
                differences += " stray write at " + std::to_string(address);
                machine[address] = 0;
            }
        }
        return differences;
    }

    static inline std::vector<Json> cases;
    FlatMachine machine;
};

// Whether the instruction's bytes stay in the bank, as the fast tables need; the main loop takes Slow otherwise.
bool fitsInBank(const Json& test) {
    const Registers r = registersOf(test["initial"]);
    const bool m8 = r.p & (flag::M | flag::E), x8 = r.p & (flag::X | flag::E);
    const SizeTable& sizes = m8 ? (x8 ? instrSizeM1X1 : instrSizeM1X0) : (x8 ? instrSizeM0X1 : instrSizeM0X0);
    const u8 opcode = static_cast<u8>(std::stoul(test["name"].text.substr(0, 2), nullptr, 16));
    return r.pc + sizes[opcode] <= 0x10000;
}

TEST_F(Vectors, PassThroughTheTableOfTheirMode) {
    std::size_t fitting = 0;
    for (const Json& test : cases) {
        if (!fitsInBank(test))
            continue;
        ++fitting;
        EXPECT_EQ(run(test, Dispatch::Fast), "") << test["name"].text;
    }
    EXPECT_GT(fitting, cases.size() * 9 / 10);
}

TEST_F(Vectors, PassThroughTheSlowTable) {
    for (const Json& test : cases)
        EXPECT_EQ(run(test, Dispatch::Slow), "") << test["name"].text;
}

} // namespace
} // namespace kazo::snes::testing
