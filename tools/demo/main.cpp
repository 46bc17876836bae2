// Writes the demo tune of each format into the current folder.

#include "fixtures/ncsf/demo_tune.h"
#include "fixtures/temp_folder.h"

int main() {
    using namespace kazo::fixtures;
    WriteBytes(std::filesystem::current_path() / "demo.ncsf", NcsfDemoTune());
}
