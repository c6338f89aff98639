/*
 * Encrypts and decrypts byte vectors in place with OpenSSL's AES-128-CBC, using cipherKey and
 * cipherIv from CipherSettings.h. Each public method hands a pass function to runPass. runPass
 * refuses empty input, allocates a fresh EVP context that is freed on every exit, and turns a
 * false return or a standard exception from the pass into one runtime_error. Each pass initialises
 * the cipher, checks the length, runs Update and then Final into the same buffer, and trims the
 * vector to the bytes produced.
 */
#include "cask_reader/CryptoAlgoOpenssl.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "CipherSettings.h"

namespace Murmo {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP counts bytes in int: deciphering takes at most INT_MAX bytes in one
// call, enciphering one block less, room for the padding it adds.
constexpr size_t maxDecipherInput = INT_MAX;
constexpr size_t maxEncipherInput = INT_MAX - 16;

bool decipherInPlace(EVP_CIPHER_CTX* context, std::vector<uint8_t>& data) {
    if (EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, cipherKey.data(), cipherIv.data()) != 1) {
        return false;
    }
    const auto blockSize = static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(context));
    // CBC ciphertext is whole blocks, so a length that is not a multiple of 16 is refused before
    // any work. The INT_MAX bound keeps the int cast below in range.
    if (data.size() > maxDecipherInput || data.size() % blockSize != 0) {
        return false;
    }
    int outLength = 0;
    if (EVP_DecryptUpdate(context, data.data(), &outLength, data.data(), static_cast<int>(data.size())) != 1) {
        return false;
    }
    int finalLength = 0;
    // Final writes the held-back last block after outLength and strips its PKCS#7 padding, failing
    // when that padding is malformed.
    if (EVP_DecryptFinal_ex(context, data.data() + outLength, &finalLength) != 1) {
        return false;
    }
    // Example: 32 enciphered bytes whose plaintext ended in four padding bytes give 16 from Update
    // and 12 from Final, so 28 bytes remain.
    data.resize(static_cast<size_t>(outLength) + static_cast<size_t>(finalLength));
    return true;
}

bool encipherInPlace(EVP_CIPHER_CTX* context, std::vector<uint8_t>& data) {
    if (EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, cipherKey.data(), cipherIv.data()) != 1) {
        return false;
    }
    const size_t length = data.size();
    const auto blockSize = static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(context));
    if (length > maxEncipherInput) {
        return false;
    }
    // PKCS#7 always adds 1 to 16 bytes, so one spare block is made room for first: a 20-byte input
    // ends as 32 bytes, and so does a 16-byte input.
    data.resize(length + blockSize, 0);
    int outLength = 0;
    if (EVP_EncryptUpdate(context, data.data(), &outLength, data.data(), static_cast<int>(length)) != 1) {
        return false;
    }
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context, data.data() + outLength, &finalLength) != 1) {
        return false;
    }
    data.resize(static_cast<size_t>(outLength) + static_cast<size_t>(finalLength));
    return true;
}

// Runs one cipher pass with its own context; every failure after the context
// exists becomes failureText.
template <typename Pass>
void runPass(std::vector<uint8_t>& data, const char* emptyText, const char* contextText, const char* failureText,
             Pass pass) {
    if (data.empty()) {
        throw std::invalid_argument(emptyText);
    }
    const CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw std::runtime_error(contextText);
    }
    bool passed = false;
    // resize can throw bad_alloc. Catching it here gives every failure after context creation the
    // same failureText.
    try {
        passed = pass(context.get(), data);
    } catch (const std::exception&) {
        passed = false;
    }
    if (!passed) {
        throw std::runtime_error(failureText);
    }
}

}  // namespace

void CryptoAlgoOpenssl::decrypt(std::vector<uint8_t>& data) {
    runPass(data, "CryptoAlgoOpenssl::decrypt: Invalid input argument",
            "CryptoAlgoOpenssl::decrypt: Failed to allocate context", "CryptoAlgoOpenssl::decrypt: Failed to decrypt",
            decipherInPlace);
}

void CryptoAlgoOpenssl::encrypt(std::vector<uint8_t>& data) {
    runPass(data, "CryptoAlgoOpenssl::encrypt: Invalid input argument",
            "CryptoAlgoOpenssl::encrypt: Failed to allocate context", "CryptoAlgoOpenssl::encrypt: Failed to encrypt",
            encipherInPlace);
}

}  // namespace Murmo
