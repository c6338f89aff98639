/*
 * Tests the three cipher paths: the OpenSSL-backed algorithm, the createCrypto factory selected by
 * an integer kind, and the key-based Tea algorithm. All three encipher and decipher a byte vector
 * in place. The OpenSSL algorithm pads to whole 16-byte blocks and reports each failure with one
 * fixed text and exception type. expectThrowWithText fails the test if no exception is thrown, and
 * otherwise compares the exact message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "cask_reader/Crypto.h"
#include "cask_reader/CryptoAlgoOpenssl.h"
#include "cask_reader/CryptoAlgoTea.h"

namespace {

using Murmo::CryptoAlgoOpenssl;
using Bytes = std::vector<uint8_t>;

// A deterministic, non-constant pattern, so ciphertext can be compared against plaintext.
Bytes sequence(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

template <typename Exception, typename Call>
void expectThrowWithText(Call call, const std::string& text) {
    try {
        call();
        FAIL() << "expected: " << text;
    } catch (const Exception& error) {
        EXPECT_EQ(error.what(), text);
    }
}

TEST(CryptoAlgoOpenssl, EncryptPadsToTheNextBlockAndDecryptRestores) {
    for (const size_t size : {1u, 15u, 16u, 17u, 1000u}) {
        const Bytes plain = sequence(size);
        Bytes data = plain;
        CryptoAlgoOpenssl().encrypt(data);
        // Padding always adds bytes. Sizes 1 and 15 become 16, 16 and 17 become 32, and 1000
        // becomes 1008.
        EXPECT_EQ(data.size(), (size / 16 + 1) * 16) << size;
        EXPECT_NE(Bytes(data.begin(), data.begin() + 16), Bytes(plain.begin(), plain.begin() + std::min<size_t>(size, 16)));
        CryptoAlgoOpenssl().decrypt(data);
        EXPECT_EQ(data, plain) << size;
    }
}

TEST(CryptoAlgoOpenssl, FullPaddingBlockDecryptsToEmpty) {
    // Deciphering the first block of E(16 x 0x10) alone gives back one whole
    // padding block.
    Bytes data(16, 0x10);
    CryptoAlgoOpenssl().encrypt(data);
    data.resize(16);
    CryptoAlgoOpenssl().decrypt(data);
    EXPECT_TRUE(data.empty());
}

// Seventeen and five bytes are not whole blocks. Flipping bits in the last ciphertext byte garbles
// the final block and the padding read from it.
TEST(CryptoAlgoOpenssl, UndecipherableInputsFailWithOneText) {
    Bytes damaged = sequence(40);
    CryptoAlgoOpenssl().encrypt(damaged);
    damaged.back() ^= 0x5a;
    for (Bytes data : {sequence(17), sequence(5), damaged}) {
        expectThrowWithText<std::runtime_error>([&] { CryptoAlgoOpenssl().decrypt(data); },
                                                "CryptoAlgoOpenssl::decrypt: Failed to decrypt");
    }
}

// Empty input is reported as invalid_argument, separately from decrypt failures, in both
// directions.
TEST(CryptoAlgoOpenssl, EmptyInputIsRefused) {
    Bytes empty;
    expectThrowWithText<std::invalid_argument>([&] { CryptoAlgoOpenssl().decrypt(empty); },
                                               "CryptoAlgoOpenssl::decrypt: Invalid input argument");
    expectThrowWithText<std::invalid_argument>([&] { CryptoAlgoOpenssl().encrypt(empty); },
                                               "CryptoAlgoOpenssl::encrypt: Invalid input argument");
}

TEST(Crypto, FactoryKindsAndEmptyInput) {
    Bytes plain = sequence(32);
    Bytes data = plain;
    CryptoAlgoOpenssl().encrypt(data);
    // Kind 1 deciphers what CryptoAlgoOpenssl enciphers, and its empty-input text has no class
    // prefix. Kind 2 throws, and kind 0 yields an object.
    Murmo::createCrypto(1)->decrypt(data);
    EXPECT_EQ(data, plain);

    Bytes empty;
    expectThrowWithText<std::invalid_argument>([&] { Murmo::createCrypto(1)->decrypt(empty); },
                                               "Invalid input argument");
    expectThrowWithText<std::invalid_argument>([] { Murmo::createCrypto(2); }, "Null crypto algorithm pointer.");
    EXPECT_NE(Murmo::createCrypto(0), nullptr);
}

// A 16-byte buffer is enciphered so that both 8-byte halves change, and decrypt restores it. A
// 12-byte buffer is refused in both directions.
TEST(CryptoAlgoTea, EnciphersWholeBlocksInPlace) {
    Murmo::CryptoAlgoTea tea(0x01234567);
    const Bytes plain = sequence(16);
    Bytes data = plain;
    tea.encrypt(data);
    ASSERT_EQ(data.size(), 16u);
    EXPECT_NE(Bytes(data.begin(), data.begin() + 8), Bytes(plain.begin(), plain.begin() + 8));
    EXPECT_NE(Bytes(data.begin() + 8, data.end()), Bytes(plain.begin() + 8, plain.end()));
    tea.decrypt(data);
    EXPECT_EQ(data, plain);

    Bytes ragged = sequence(12);
    expectThrowWithText<std::logic_error>([&] { tea.encrypt(ragged); }, "buffer size should be even");
    expectThrowWithText<std::logic_error>([&] { tea.decrypt(ragged); }, "buffer size should be even");
}

}  // namespace
