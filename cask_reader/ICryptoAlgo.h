#pragma once

#include <cstdint>
#include <vector>

namespace Murmo {

// In-place cipher over a byte vector. Failures are standard exceptions.
class ICryptoAlgo {
public:
    virtual ~ICryptoAlgo() = default;

    // Replaces the plain bytes by the enciphered ones.
    virtual void encrypt(std::vector<uint8_t>& data) = 0;

    // Replaces the enciphered bytes by the plain ones.
    virtual void decrypt(std::vector<uint8_t>& data) = 0;
};

}  // namespace Murmo
