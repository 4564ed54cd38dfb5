/*
 * Scrambles a buffer in place as 64-bit words, mixing a key-derived value into two words per step
 * and swapping them. A tail shorter than eight bytes stays as it is: of 20 bytes, the last 4 are
 * untouched.
 */
#include "content/DataScramble.h"

#include <cstring>

#include "core/FileSystem.h"

void ScrambleWords(std::vector<uint8_t>& bytes, uint64_t key) {
    int32_t n = static_cast<int32_t>(bytes.size());
    if (n < 8) return;
    uint64_t words = static_cast<uint64_t>(n / 8);
    uint64_t s = key * FileSystem::kScrambleMultiplier + FileSystem::kScrambleAddend;
    uint8_t* b = bytes.data();
    // The reader walks down, swapping then subtracting; walk up, adding then swapping.
    for (uint64_t i = 0; i < words; ++i) {
        uint64_t t = s * i + FileSystem::kScrambleAddend;
        uint64_t j = t % words;
        uint64_t wi, wj;
        std::memcpy(&wi, b + 8 * i, 8);
        std::memcpy(&wj, b + 8 * j, 8);
        // A word paired with itself takes both additions, hence twice t.
        if (j == i) {
            wi += 2 * t;
            std::memcpy(b + 8 * i, &wi, 8);
        } else {
            wi += t;
            wj += t;
            std::memcpy(b + 8 * i, &wj, 8);
            std::memcpy(b + 8 * j, &wi, 8);
        }
    }
}
