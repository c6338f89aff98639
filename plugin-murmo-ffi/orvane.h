/*
 * orvane.h: the exported interface of liborvane, the Murmo Tarn noise filter.
 *
 * A host creates one filter per audio track and cleans mono 16-bit PCM frames
 * with it.
 *
 * Status. Every call reports its outcome in a CallStatus: code 0 success,
 * 1 a FilterError (error_buf holds its int32 variant number, int32 text length
 * and text, big-endian), 2 an unexpected error (error_buf holds the message).
 * Code 1 is a refused sample rate or frame duration, a frame size mismatch
 * or an engine failure. Code 2 is any other failure, among them an argument
 * record that cannot be read: a settings record of 12 or 14 bytes or with
 * mode 0 or 3 fails with "Failed to convert arg 'settings':" and the reason.
 * The library writes the status only when the call fails, so the host gives
 * every call a status of zero. After a failure the host owns error_buf, frees
 * it with orvane_bytebuffer_free and sets the status back to zero before it
 * passes the status to another call: a status still holding an error makes
 * the next call look failed even when it succeeds, and its error_buf freed
 * again is a double free. The status must not be null: a call given a null
 * status runs, but its failure is reported nowhere.
 *
 * The FilterError variants and their texts:
 *   1 Sdk: "Murmo SDK error: " and the engine's text;
 *   2 UnsupportedSampleRate: "Unsupported sample rate: R Hz";
 *   3 UnsupportedFrameDuration: "Unsupported frame duration: D ms";
 *   4 FrameSizeMismatch: "Frame size mismatch: expected N samples, got M":
 *     the input buffer of a process call holds N samples and its output
 *     buffer M. The two must hold the same number; any number is accepted
 *     otherwise.
 *
 * Arguments that are records travel in ByteBuffers made by the library
 * (orvane_bytebuffer_from_bytes copies bytes the host lends as CallerBytes);
 * their contents are big-endian:
 *   settings (13 bytes): int32 mode (1 voice isolation, 2 noise cancellation),
 *     uint32 sample rate (8000, 16000, 24000, 32000, 44100 or 48000),
 *     uint8 frame duration in ms (10, 15, 20, 30 or 32),
 *     float32 noise-suppression level (0 to 100) as its IEEE 754 bits;
 *   samples (16 bytes): uint64 address of the host's int16 samples,
 *     uint64 sample count; an empty buffer (count 0) may have address 0.
 * A ByteBuffer passed to a call is consumed by it, whether the call succeeds
 * or fails: the library frees it. Freeing it again, or passing it to a second
 * call, is a double free, which the library cannot detect. (A ByteBuffer
 * whose fields disagree, len above capacity or null data with a non-zero
 * capacity or len, is refused with code 2 and left alone.)
 * orvane_bytebuffer_reserve consumes its input in the same way: it returns
 * the grown buffer, or, when it fails, frees the input and returns an empty
 * buffer.
 *
 * A filter is an opaque uint64 handle, never 0, holding references: every
 * method call consumes one, whether it succeeds or fails, so a host that
 * keeps the filter clones it before each method call, and frees it once at
 * the end. Here check(&status) stands for the host's own check after each
 * call: on a failure it reads error_buf, frees it (with a status of its own),
 * sets the status to zero and stops.
 *
 *   CallStatus status = {0};
 *   CallerBytes settings = {13, settings_13_bytes};
 *   ByteBuffer settings_buffer = orvane_bytebuffer_from_bytes(settings, &status);
 *   check(&status);
 *   uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(settings_buffer, &status);
 *   check(&status);
 *   for each frame:
 *       uint64_t reference = orvane_fn_clone_murmotarnfilter(filter, &status);
 *       check(&status);
 *       CallerBytes input = {16, input_16_bytes}, output = {16, output_16_bytes};
 *       ByteBuffer input_buffer = orvane_bytebuffer_from_bytes(input, &status);
 *       check(&status);
 *       ByteBuffer output_buffer = orvane_bytebuffer_from_bytes(output, &status);
 *       check(&status);
 *       orvane_fn_method_murmotarnfilter_process(reference, input_buffer, output_buffer, &status);
 *       check(&status);
 *   orvane_fn_free_murmotarnfilter(filter, &status);
 *   check(&status);
 *
 * Timing. The filter cleans frames of F = sample rate x frame duration / 1000
 * samples (rounded down: 441 at 44.1 kHz and 10 ms). A process call passes
 * any number of samples, the same number in its input and output buffers,
 * which may be the same buffer, and gets as many back: its input cleaned and
 * delayed, zeros until the first cleaned samples come out. The pipelines
 * delay by 15 to 35 ms, set by the rate and the frame duration (452.5 samples
 * at 16 kHz with 10 ms frames; the README's delay table gives every rate and
 * duration). Re-framing the host's buffers into frames adds:
 *   - nothing while every buffer holds a whole number of frames (with
 *     buffers of F samples, each call gets one whole cleaned frame back);
 *   - F - 1 samples when the first call of a session that passes samples
 *     passes a number that is not a multiple of F (479 at 48 kHz with 10 ms
 *     frames, for buffers of 256 and of 1024 samples alike). The output
 *     then runs without a gap at that delay whatever lengths later calls
 *     pass, so a host whose buffer length may vary and that wants no gap
 *     starts with a length that is not a multiple of F;
 *   - for a host that began with whole frames and later passes another
 *     length: when a call asks for more cleaned samples than the filter
 *     holds, the rest of its output is zeros, and all that follows comes as
 *     many samples later (after buffers of 480 at 48 kHz with 10 ms frames,
 *     one of 481 ends in one zero sample). These zeros add up to at most
 *     F - 1 samples in a session.
 *
 * close_session ends the filter's session: the samples it holds (input not
 * yet cleaned, cleaned output not yet returned) and the pipeline's state are
 * dropped. The filter keeps its settings and level and stays usable: the
 * next process call opens a new session and goes on as a new filter would,
 * its first call for the timing above.
 *
 * Threads. Every call may be made from any thread, at the same time as
 * others: the method calls on one filter take turns on the filter's own
 * lock, and different filters run in parallel, each on the thread that calls
 * it. The library starts no thread.
 *
 * A samples record with address 0 and a non-zero count is refused (code 2,
 * "Foreign language passed a null pointer") and leaves the filter unusable
 * for good: every later method call on it fails with code 2
 * ("MurmoTarnFilter lock poisoned: an earlier call failed while holding
 * it"), and only free still works, so the host frees it and creates a new
 * filter. After any other failure the filter stays usable.
 *
 * Each filter operation also has a packed form taking 8-byte argument and
 * return cells. No operation completes later: the future exports exist for
 * the bindings' sake and no future handle is ever valid.
 */
#ifndef ORVANE_H
#define ORVANE_H

#include <stdint.h>

/* The library's release: a new major version changes the interface in a way
 * that breaks hosts built against an older one, and the shared library's
 * name (liborvane.so.MAJOR) with it. */
#define ORVANE_VERSION_MAJOR 1
#define ORVANE_VERSION_MINOR 0
#define ORVANE_VERSION_PATCH 0
#define ORVANE_VERSION_STRING "1.0.0"

#ifdef __cplusplus
#define ORVANE_NOEXCEPT noexcept
extern "C" {
#else
#define ORVANE_NOEXCEPT
#endif

typedef struct ByteBuffer {
    uint64_t capacity;
    uint64_t len;
    uint8_t* data;
} ByteBuffer;

typedef struct CallerBytes {
    int32_t len;
    const uint8_t* data;
} CallerBytes;

typedef struct CallStatus {
    int8_t code;
    ByteBuffer error_buf;
} CallStatus;

typedef void (*OrvaneFutureContinuation)(uint64_t data, int8_t poll_result);

/* The filter: constructor, methods, clone and free. A method call consumes
 * one reference of its handle and its ByteBuffer arguments (see above). */
uint64_t orvane_fn_constructor_murmotarnfilter_new(ByteBuffer settings, CallStatus* status) ORVANE_NOEXCEPT;
void orvane_fn_method_murmotarnfilter_process(uint64_t handle, ByteBuffer input, ByteBuffer output,
                                              CallStatus* status) ORVANE_NOEXCEPT;
void orvane_fn_method_murmotarnfilter_set_noise_suppression_level(uint64_t handle, float level,
                                                                  CallStatus* status) ORVANE_NOEXCEPT;
void orvane_fn_method_murmotarnfilter_close_session(uint64_t handle, CallStatus* status) ORVANE_NOEXCEPT;
uint64_t orvane_fn_clone_murmotarnfilter(uint64_t handle, CallStatus* status) ORVANE_NOEXCEPT;
void orvane_fn_free_murmotarnfilter(uint64_t handle, CallStatus* status) ORVANE_NOEXCEPT;

/* Packed forms. Arguments: a handle one cell, a float its cell's low four
 * bytes, a ByteBuffer three cells. Returns: the handle (new only), then the
 * status as four cells, its code in the lowest byte of the first. */
void orvane_packed_fn_constructor_murmotarnfilter_new(const void* arguments, void* returns) ORVANE_NOEXCEPT;
void orvane_packed_fn_method_murmotarnfilter_process(const void* arguments, void* returns) ORVANE_NOEXCEPT;
void orvane_packed_fn_method_murmotarnfilter_set_noise_suppression_level(const void* arguments,
                                                                         void* returns) ORVANE_NOEXCEPT;
void orvane_packed_fn_method_murmotarnfilter_close_session(const void* arguments, void* returns) ORVANE_NOEXCEPT;

/* What the host's bindings were generated for: a checksum of each
 * operation's signature, and orvane_contract_version, which returns 30, the
 * version of the call contract this header describes. */
uint16_t orvane_checksum_constructor_murmotarnfilter_new(void) ORVANE_NOEXCEPT;
uint16_t orvane_checksum_method_murmotarnfilter_process(void) ORVANE_NOEXCEPT;
uint16_t orvane_checksum_method_murmotarnfilter_set_noise_suppression_level(void) ORVANE_NOEXCEPT;
uint16_t orvane_checksum_method_murmotarnfilter_close_session(void) ORVANE_NOEXCEPT;
uint32_t orvane_contract_version(void) ORVANE_NOEXCEPT;

/* Byte buffers. free and reserve consume the buffer they are given, reserve
 * also when it fails (see above). */
ByteBuffer orvane_bytebuffer_alloc(uint64_t size, CallStatus* status) ORVANE_NOEXCEPT;
ByteBuffer orvane_bytebuffer_from_bytes(CallerBytes bytes, CallStatus* status) ORVANE_NOEXCEPT;
void orvane_bytebuffer_free(ByteBuffer buffer, CallStatus* status) ORVANE_NOEXCEPT;
ByteBuffer orvane_bytebuffer_reserve(ByteBuffer buffer, uint64_t additional, CallStatus* status) ORVANE_NOEXCEPT;

/* Futures, one set per result type. */
#define ORVANE_FUTURE_DECLARATIONS(suffix, type)                                                                 \
    void orvane_future_poll_##suffix(uint64_t handle, OrvaneFutureContinuation continuation, uint64_t data)    \
        ORVANE_NOEXCEPT;                                                                                       \
    void orvane_future_cancel_##suffix(uint64_t handle) ORVANE_NOEXCEPT;                                       \
    type orvane_future_complete_##suffix(uint64_t handle, CallStatus* status) ORVANE_NOEXCEPT;                 \
    void orvane_future_free_##suffix(uint64_t handle) ORVANE_NOEXCEPT;

ORVANE_FUTURE_DECLARATIONS(u8, uint8_t)
ORVANE_FUTURE_DECLARATIONS(i8, int8_t)
ORVANE_FUTURE_DECLARATIONS(u16, uint16_t)
ORVANE_FUTURE_DECLARATIONS(i16, int16_t)
ORVANE_FUTURE_DECLARATIONS(u32, uint32_t)
ORVANE_FUTURE_DECLARATIONS(i32, int32_t)
ORVANE_FUTURE_DECLARATIONS(u64, uint64_t)
ORVANE_FUTURE_DECLARATIONS(i64, int64_t)
ORVANE_FUTURE_DECLARATIONS(f32, float)
ORVANE_FUTURE_DECLARATIONS(f64, double)
ORVANE_FUTURE_DECLARATIONS(bytebuffer, ByteBuffer)
ORVANE_FUTURE_DECLARATIONS(void, void)

#undef ORVANE_FUTURE_DECLARATIONS

/* The interface description for bindings generators: one record each, read
 * by its grammar (no length header). */
extern const uint8_t META_NAMESPACE_ORVANE[];
extern const uint8_t META_ORVANE_INTERFACE_MURMOTARNFILTER[];
extern const uint8_t META_ORVANE_CONSTRUCTOR_MURMOTARNFILTER_NEW[];
extern const uint8_t META_ORVANE_METHOD_MURMOTARNFILTER_PROCESS[];
extern const uint8_t META_ORVANE_METHOD_MURMOTARNFILTER_SET_NOISE_SUPPRESSION_LEVEL[];
extern const uint8_t META_ORVANE_METHOD_MURMOTARNFILTER_CLOSE_SESSION[];
extern const uint8_t META_ORVANE_RECORD_MURMOTARNFILTERSETTINGS[];
extern const uint8_t META_ORVANE_RECORD_NATIVEINT16BUFFERMUT[];
extern const uint8_t META_ORVANE_ENUM_TARNMODE[];
extern const uint8_t META_ORVANE_ERROR_FILTERERROR[];

#ifdef __cplusplus
}
#endif

#endif
