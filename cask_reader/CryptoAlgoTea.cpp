/*
 * Runs 32-cycle TEA over each 8-byte block on its own, with no chaining between blocks, under a
 * 128-bit key whose first word comes from the constructor. Both directions check the length, build
 * the same key array and rewrite each block in place through little-endian load and store helpers.
 */
#include "cask_reader/CryptoAlgoTea.h"

#include <array>
#include <stdexcept>

namespace Murmo {

namespace {

constexpr uint32_t teaDelta = 0x9e3779b9;
constexpr uint32_t teaCycles = 32;
constexpr std::array<uint32_t, 3> fixedKeyWords{0x3c6ef372, 0xa54ff53a, 0x510e527f};

// Byte order is little-endian whatever the host: bytes 01 02 03 04 load as 0x04030201.
uint32_t loadWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void storeWord(uint8_t* bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

void checkLength(const std::vector<uint8_t>& data) {
    // Blocks are 8 bytes, so a length with any remainder is refused before a byte changes. An
    // empty vector passes and is left as it is.
    if (data.size() % 8 != 0) {
        throw std::logic_error("buffer size should be even");
    }
}

}  // namespace

void CryptoAlgoTea::encrypt(std::vector<uint8_t>& data) {
    checkLength(data);
    const std::array<uint32_t, 4> key{teaKeyWord, fixedKeyWords[0], fixedKeyWords[1], fixedKeyWords[2]};
    for (size_t offset = 0; offset < data.size(); offset += 8) {
        uint32_t v0 = loadWord(&data[offset]);
        uint32_t v1 = loadWord(&data[offset + 4]);
        uint32_t sum = 0;
        for (uint32_t cycle = 0; cycle < teaCycles; ++cycle) {
            sum += teaDelta;
            v0 += ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            v1 += ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
        }
        storeWord(&data[offset], v0);
        storeWord(&data[offset + 4], v1);
    }
}

void CryptoAlgoTea::decrypt(std::vector<uint8_t>& data) {
    checkLength(data);
    const std::array<uint32_t, 4> key{teaKeyWord, fixedKeyWords[0], fixedKeyWords[1], fixedKeyWords[2]};
    for (size_t offset = 0; offset < data.size(); offset += 8) {
        uint32_t v0 = loadWord(&data[offset]);
        uint32_t v1 = loadWord(&data[offset + 4]);
        // Decryption starts from the sum that encryption ends with, teaDelta * 32 = 0xC6EF3720
        // after unsigned wraparound. It runs the cycles backwards, undoing v1 before v0.
        uint32_t sum = teaDelta * teaCycles;
        for (uint32_t cycle = 0; cycle < teaCycles; ++cycle) {
            v1 -= ((v0 << 4) + key[2]) ^ (v0 + sum) ^ ((v0 >> 5) + key[3]);
            v0 -= ((v1 << 4) + key[0]) ^ (v1 + sum) ^ ((v1 >> 5) + key[1]);
            sum -= teaDelta;
        }
        storeWord(&data[offset], v0);
        storeWord(&data[offset + 4], v1);
    }
}

}  // namespace Murmo
