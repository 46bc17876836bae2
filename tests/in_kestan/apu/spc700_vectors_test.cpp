// The published single-instruction cases, each through the real processor on a flat 64 KB: registers, memory and the
// number of clocks.

#include "in_kestan/apu/spc700.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kazo::snes {
namespace {

// Just enough JSON for the cases: objects, arrays, numbers and strings without escapes.
struct Json {
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& name) const { return fields.at(name); }
    u32 value() const { return static_cast<u32>(number); }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& line) : text(line) {}

    Json parse() {
        skipSpace();
        Json json;
        const char first = text.at(position);
        if (first == '{') {
            ++position;
            while (skipSpace(), text.at(position) != '}') {
                const std::string name = parse().text;
                skipSpace(), expect(':');
                json.fields[name] = parse();
                skipSpace();
                if (text.at(position) == ',')
                    ++position;
            }
            ++position;
        } else if (first == '[') {
            ++position;
            while (skipSpace(), text.at(position) != ']') {
                json.items.push_back(parse());
                skipSpace();
                if (text.at(position) == ',')
                    ++position;
            }
            ++position;
        } else if (first == '"') {
            const std::size_t end = text.find('"', position + 1);
            json.text = text.substr(position + 1, end - position - 1);
            position = end + 1;
        } else {
            std::size_t used = 0;
            json.number = std::stod(text.substr(position, 32), &used);
            position += used;
        }
        return json;
    }

private:
    void skipSpace() {
        while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
            ++position;
    }
    void expect(char c) {
        if (text.at(position++) != c)
            throw std::runtime_error("malformed case");
    }

    const std::string& text;
    std::size_t position = 0;
};

bool touchesIo(const Json& state) {
    for (const Json& pair : state["ram"].items) {
        if ((pair.items[0].value() & 0xFFF0) == 0x00F0)
            return true;
    }
    return false;
}

// What differs from the case's final state, or nothing.
std::string runCase(const Json& test) {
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

    do
        cpu.step();
    while (cpu.resumeStep != 0);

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
    check("cycles", static_cast<u32>(cpu.cycleBalance), test["cycleCount"].value());
    return differences;
}

TEST(Spc700Vectors, EveryOpcodeMatchesThePublishedCases) {
    const char* folder = std::getenv("KAZO_VECTORS");
    if (!folder)
        GTEST_SKIP() << "KAZO_VECTORS names no folder of vectors";
    std::ifstream file(std::filesystem::path(folder) / "spc700.jsonl");
    ASSERT_TRUE(file) << "no spc700.jsonl in " << folder;

    // SLEEP and STOP stay on themselves for ever here, where the cases let them run on to the next instruction.
    const std::set<u32> departures = {0xEF, 0xFF};

    std::set<u32> failed, run;
    std::map<u32, std::string> firstFailure;
    int cases = 0, skipped = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty())
            continue;
        const Json test = JsonReader(line).parse();
        if (touchesIo(test["initial"]) || touchesIo(test["final"])) {
            ++skipped;
            continue;
        }
        const u32 opcode = static_cast<u32>(std::stoul(test["name"].text.substr(0, 2), nullptr, 16));
        run.insert(opcode);
        ++cases;
        const std::string differences = runCase(test);
        if (!differences.empty() && failed.insert(opcode).second)
            firstFailure[opcode] = test["name"].text + ":" + differences;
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
