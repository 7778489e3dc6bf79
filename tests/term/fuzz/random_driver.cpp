// Terminal core fuzz fallback: drives the fuzz target with seeded random inputs when libFuzzer is absent.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main() {
    std::mt19937 rng(20261216);
    // Bytes that steer the parser more often than uniform noise would.
    const std::uint8_t hot[] = {0x1b, '[', ']', '(', ';', '?', '0', '1', '9', 'm', 'H', 'r', 'I', 'L', 'M',
                                '@', 'P', 'X', 'J', 'K', '\n', '\r', '\t', 0x07, 0x0e, 0x0f, '\\', 0xF0, 0xF1, 0xF2};
    std::vector<std::uint8_t> buf;
    for (int iter = 0; iter < 3000; ++iter) {
        buf.resize(rng() % 512);
        for (auto& b : buf) b = (rng() % 3) ? hot[rng() % sizeof hot] : static_cast<std::uint8_t>(rng());
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::puts("3000 random inputs, invariants held");
    return 0;
}
