/*
 * Declares, with C linkage, the buffer and status structs liborvane exchanges with a host, and the
 * library's exported calls: creating, cloning, freeing and running a filter handle, making and
 * freeing byte buffers, and reading the contract version.
 */
#pragma once

// The exports of liborvane.so that the example host uses, as a host declares
// them.
#include <cstdint>

extern "C" {

struct ByteBuffer {
    std::uint64_t capacity;
    std::uint64_t len;
    std::uint8_t* data;
};

struct CallerBytes {
    std::int32_t len;
    const std::uint8_t* data;
};

// A nonzero code marks a failed call; error_buf then holds the error, which the caller frees with
// orvane_bytebuffer_free.
struct CallStatus {
    std::int8_t code;
    ByteBuffer error_buf;
};

std::uint64_t orvane_fn_constructor_murmotarnfilter_new(ByteBuffer settings, CallStatus* status);
void orvane_fn_method_murmotarnfilter_process(std::uint64_t handle, ByteBuffer input, ByteBuffer output,
                                              CallStatus* status);
std::uint64_t orvane_fn_clone_murmotarnfilter(std::uint64_t handle, CallStatus* status);
void orvane_fn_free_murmotarnfilter(std::uint64_t handle, CallStatus* status);
ByteBuffer orvane_bytebuffer_from_bytes(CallerBytes bytes, CallStatus* status);
void orvane_bytebuffer_free(ByteBuffer buffer, CallStatus* status);
std::uint32_t orvane_contract_version();
}
