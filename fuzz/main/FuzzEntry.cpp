// The libFuzzer entry of one target; ORV_FUZZ_BODY names its function (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    return ORV_FUZZ_BODY(Data, Size);
}
