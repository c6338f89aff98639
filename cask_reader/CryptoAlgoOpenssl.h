#pragma once

#include "cask_reader/ICryptoAlgo.h"

namespace Murmo {

// AES-128-CBC with PKCS#7 padding under the build's container key and IV.
// Each call uses its own cipher context, so calls on different threads do not
// interfere.
class CryptoAlgoOpenssl : public ICryptoAlgo {
public:
    // Throws std::invalid_argument for empty input, std::runtime_error
    // "CryptoAlgoOpenssl::encrypt: Failed to encrypt" for any cipher failure
    // (inputs of 2 GiB - 16 bytes or more included).
    void encrypt(std::vector<uint8_t>& data) override;

    // Throws std::invalid_argument for empty input, std::runtime_error
    // "CryptoAlgoOpenssl::decrypt: Failed to decrypt" for any cipher failure
    // (bad length, wrong key, broken padding, inputs of 2 GiB or more).
    void decrypt(std::vector<uint8_t>& data) override;
};

}  // namespace Murmo
