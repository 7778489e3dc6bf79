// Fuzz harness: any settings text decodes without a fault, and any password comes back.
// The scrambler is built here with fixed values of the harness's own; the multiplier
// carries (R + byte) * multiplier past 31 bits, where signed arithmetic would overflow.
#define NORVA_SCRAMBLE_START 4660
#define NORVA_SCRAMBLE_MULTIPLIER 40253
#define NORVA_SCRAMBLE_ADDEND 39612
#include "app/model/scrambler.cpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string pw = norva::UnscramblePassword(text);
    if (size < 39 && !pw.empty()) std::abort();
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(size ? data[0] * 7919LL * 1000 + size : 0);
    if (norva::UnscramblePassword(norva::ScramblePassword(text, when)) != text) std::abort();
    return 0;
}
