// libFuzzer's side of every fuzzer. The seeds are written to the folder that KAZO_SEEDS names, before it is read.

#include "fuzz_target.h"

#include "fixtures/temp_folder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KAZO_SEEDS")) {
        int number = 0;
        for (const kazo::Bytes& seed : kazo::fuzz::Seeds())
            kazo::fixtures::WriteBytes(std::filesystem::path(folder) / ("seed-" + std::to_string(number++)), seed);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kazo::fuzz::Run({data, size});
    return 0;
}
