// Writes the demo tune of each format into the current folder.

#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/snsf/demo_tune.h"
#include "fixtures/temp_folder.h"
#include "fixtures/twosf/demo_tune.h"

int main() {
    using namespace kazo::fixtures;
    WriteBytes(std::filesystem::current_path() / "demo.ncsf", NcsfDemoTune());
    WriteBytes(std::filesystem::current_path() / "demo.snsf", SnsfDemoTune());
    WriteBytes(std::filesystem::current_path() / "demo.2sf", TwosfDemoTune());
}
