/*
 * Builds a Crypto around the cipher picked by kind and forwards decryption to it. Empty input is
 * refused before the cipher sees it.
 */
#include "cask_reader/Crypto.h"

#include <stdexcept>

#include "cask_reader/CryptoAlgoOpenssl.h"
#include "cask_reader/CryptoAlgoTea.h"

namespace Murmo {

namespace {
// Key word given to the TEA cipher built for kind 0; CryptoAlgoTea supplies the other three key
// words itself.
constexpr uint32_t teaFactoryKeyWord = 0x5a17c3e9;
}

void Crypto::decrypt(std::vector<uint8_t>& data) {
    if (data.empty()) {
        throw std::invalid_argument("Invalid input argument");
    }
    algorithm->decrypt(data);
}

std::shared_ptr<Crypto> createCrypto(int kind) {
    std::shared_ptr<ICryptoAlgo> algorithm;
    if (kind == 0) {
        algorithm = std::make_shared<CryptoAlgoTea>(teaFactoryKeyWord);
    } else if (kind == 1) {
        algorithm = std::make_shared<CryptoAlgoOpenssl>();
    } else {
        throw std::invalid_argument("Null crypto algorithm pointer.");
    }
    return std::make_shared<Crypto>(std::move(algorithm));
}

}  // namespace Murmo
