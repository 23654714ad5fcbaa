// The libFuzzer entry of every target; the build names the reader of inputs.h it calls.
#include "inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kova::fuzz::KOVA_FUZZ_READER({data, size});
    return 0;
}
