// The shipped plug-ins, each with a tune that it plays. Another plug-in joins the tests below with one more row.
#pragma once

#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/twosf/demo_tune.h"
#include "plugin/plugin_test.h"

namespace kazo::test {

struct Shipped {
    const char* library;
    const char* demoName; // As the native build writes it, too.
    Bytes (*demoTune)();
};

inline const Shipped shippedPlugins[] = {
    {KAZO_DIST "/in_vindle.dll", "demo.ncsf", fixtures::NcsfDemoTune},
    {KAZO_DIST "/in_kestan.dll", "demo.snsf", fixtures::SnsfDemoTune},
    {KAZO_DIST "/in_tobrel.dll", "demo.2sf", fixtures::TwosfDemoTune},
};

// Names each test after its plug-in.
inline std::string LibraryName(const testing::TestParamInfo<Shipped>& info) {
    return std::filesystem::path(info.param.library).stem().string();
}

// A test for each of them.
class ShippedPluginTest : public PluginTest, public testing::WithParamInterface<Shipped> {
protected:
    ShippedPluginTest() : PluginTest(GetParam().library) {}

    std::filesystem::path Demo() const { return folder.Write(GetParam().demoName, GetParam().demoTune()); }
};

} // namespace kazo::test
