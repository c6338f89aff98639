#pragma once

#include <cstdint>

#include "cask_reader/ICryptoAlgo.h"

namespace Murmo {

// The TEA block cipher over 8-byte blocks of two little-endian words. The
// first key word is given, the other three are fixed.
class CryptoAlgoTea : public ICryptoAlgo {
public:
    explicit CryptoAlgoTea(uint32_t teaKeyWord) : teaKeyWord(teaKeyWord) {}

    // Both throw std::logic_error "buffer size should be even" when the length
    // is not a multiple of 8.
    void encrypt(std::vector<uint8_t>& data) override;
    void decrypt(std::vector<uint8_t>& data) override;

private:
    uint32_t teaKeyWord;
};

}  // namespace Murmo
