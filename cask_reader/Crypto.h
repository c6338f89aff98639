#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cask_reader/ICryptoAlgo.h"

namespace Murmo {

// Holder of one cipher algorithm; deciphers only.
class Crypto {
public:
    explicit Crypto(std::shared_ptr<ICryptoAlgo> algorithm) : algorithm(std::move(algorithm)) {}

    // Throws std::invalid_argument "Invalid input argument" for an empty vector;
    // otherwise whatever the algorithm throws.
    void decrypt(std::vector<uint8_t>& data);

private:
    std::shared_ptr<ICryptoAlgo> algorithm;
};

// kind 0: TEA; kind 1: AES-128-CBC (the one container payloads use).
// Throws std::invalid_argument "Null crypto algorithm pointer." for other kinds.
std::shared_ptr<Crypto> createCrypto(int kind);

}  // namespace Murmo
