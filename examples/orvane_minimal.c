/* The smallest complete host of liborvane: cleans one second of a noisy
 * 16 kHz tone, 10 ms frame by 10 ms frame, with the noise-cancellation
 * pipeline, and prints the library's version and the energy of the input
 * and of the output. Exits 1 when a call fails.
 *
 *   cc -std=c99 orvane_minimal.c $(pkg-config --cflags --libs orvane) -lm
 *
 * Built with -DFAILING_CALL=N, it gives its Nth process call handle 0, which
 * the library refuses: the error path, run.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane.h>

enum { kRate = 16000, kFrameMs = 10, kFrame = kRate * kFrameMs / 1000, kFrames = 100 };

#ifndef FAILING_CALL
#define FAILING_CALL 0
#endif

static void put_be(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

/* The library writes a status only when a call fails, so every call is given
 * a status of zero: this prints and frees the error of a failed call and
 * clears its status for the next call. Returns 1 for a failure. */
static int failed(CallStatus* status, const char* call) {
    if (status->code == 0) {
        return 0;
    }
    /* Code 1 carries a variant number and a text length before the text. */
    const uint64_t skip = status->code == 1 && status->error_buf.len >= 8 ? 8 : 0;
    fprintf(stderr, "%s failed (code %d): %.*s\n", call, status->code, (int)(status->error_buf.len - skip),
            (const char*)status->error_buf.data + skip);
    CallStatus free_status = {0};
    orvane_bytebuffer_free(status->error_buf, &free_status);
    *status = (CallStatus){0};
    return 1;
}

/* An argument buffer holding a copy of the bytes; the call it is passed to
 * consumes it. When the library cannot make one, the error is printed and
 * the buffer is empty, which the call then refuses. */
static ByteBuffer argument(const uint8_t* bytes, int32_t len) {
    const CallerBytes caller = {len, bytes};
    CallStatus status = {0};
    const ByteBuffer buffer = orvane_bytebuffer_from_bytes(caller, &status);
    failed(&status, "bytebuffer_from_bytes");
    return buffer;
}

static double energy_db(const int16_t* samples, size_t count) {
    double sum = 1e-9;
    for (size_t i = 0; i < count; ++i) {
        sum += (double)samples[i] * samples[i];
    }
    return 10 * log10(sum / count);
}

int main(void) {
    static int16_t input[kFrames * kFrame], output[kFrames * kFrame];
    srand(1);
    for (size_t i = 0; i < kFrames * kFrame; ++i) {
        input[i] = (int16_t)(3000 * sin(2 * 3.14159265358979 * 220 * i / kRate) + rand() % 2001 - 1000);
    }

    /* Settings: noise cancellation (2), 16000 Hz, 10 ms frames, level 100. */
    const float level = 100.0f;
    uint32_t level_bits;
    memcpy(&level_bits, &level, sizeof level_bits);
    uint8_t settings[13];
    put_be(settings, 2, 4);
    put_be(settings + 4, kRate, 4);
    put_be(settings + 8, kFrameMs, 1);
    put_be(settings + 9, level_bits, 4);

    CallStatus status = {0};
    const uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(argument(settings, 13), &status);
    if (failed(&status, "new")) {
        return 1;
    }
    int result = 0;
    for (size_t call = 1; call <= kFrames && result == 0; ++call) {
        const size_t at = (call - 1) * kFrame;
        uint8_t in[16], out[16];
        put_be(in, (uint64_t)(uintptr_t)(input + at), 8);
        put_be(in + 8, kFrame, 8);
        put_be(out, (uint64_t)(uintptr_t)(output + at), 8);
        put_be(out + 8, kFrame, 8);
        /* Each method call consumes a reference: clone the handle for it. */
        const uint64_t reference = call == FAILING_CALL ? 0 : orvane_fn_clone_murmotarnfilter(filter, &status);
        result = failed(&status, "clone");
        if (result == 0) {
            orvane_fn_method_murmotarnfilter_process(reference, argument(in, 16), argument(out, 16), &status);
            result = failed(&status, "process");
        }
    }
    orvane_fn_free_murmotarnfilter(filter, &status);
    result |= failed(&status, "free");

    printf("liborvane %s: input %.1f dB, output %.1f dB\n", ORVANE_VERSION_STRING,
           energy_db(input, kFrames * kFrame), energy_db(output, kFrames * kFrame));
    return result;
}
