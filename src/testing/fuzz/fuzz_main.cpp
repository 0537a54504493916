// The libFuzzer entry of one target: the build names the target's function in LW_FUZZ_ENTRY.
#include <cstddef>
#include <cstdint>

extern "C" int LW_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return LW_FUZZ_ENTRY(data, size); }
