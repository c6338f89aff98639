/* A host built outside the source tree against the installed library, its
 * header and its pkg-config file: cleans a mono 16-bit WAV file in 10 ms
 * frames in both modes at level 100 and prints the energy of the input and
 * of each output. Exits 1 when a call fails or a mode does not lower the
 * energy of the input. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orvane.h>

static uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

static void put_be(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = (uint8_t)(value >> (8 * (bytes - 1 - i)));
    }
}

/* Prints and frees the error of a failed call and sets its status back to
 * zero, as the next call needs it; returns 1 for a failure. */
static int failed(CallStatus* status, const char* what) {
    if (status->code == 0) {
        return 0;
    }
    fprintf(stderr, "%s failed with code %d: %.*s\n", what, status->code, (int)status->error_buf.len,
            (const char*)status->error_buf.data);
    CallStatus free_status = {0};
    orvane_bytebuffer_free(status->error_buf, &free_status);
    *status = (CallStatus){0};
    return 1;
}

/* An argument buffer; empty, which the call refuses, when it cannot be made. */
static ByteBuffer buffer(const uint8_t* bytes, int32_t len) {
    CallerBytes caller = {len, bytes};
    CallStatus status = {0};
    const ByteBuffer made = orvane_bytebuffer_from_bytes(caller, &status);
    failed(&status, "bytebuffer_from_bytes");
    return made;
}

static double energy(const int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += (double)samples[i] * samples[i];
    }
    return sum;
}

/* Cleans count samples into cleaned; returns 0 on success. */
static int clean(uint32_t mode, uint32_t rate, const int16_t* samples, size_t count, int16_t* cleaned) {
    uint8_t settings[13];
    const float level = 100.0f;
    uint32_t level_bits;
    memcpy(&level_bits, &level, 4);
    put_be(settings, mode, 4);
    put_be(settings + 4, rate, 4);
    put_be(settings + 8, 10, 1);
    put_be(settings + 9, level_bits, 4);
    CallStatus status = {0};
    const uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(buffer(settings, 13), &status);
    if (failed(&status, "new")) {
        return 1;
    }
    const size_t frame = rate / 100;
    int result = 0;
    for (size_t at = 0; at + frame <= count && result == 0; at += frame) {
        uint8_t input[16], output[16];
        put_be(input, (uint64_t)(uintptr_t)(samples + at), 8);
        put_be(input + 8, frame, 8);
        put_be(output, (uint64_t)(uintptr_t)(cleaned + at), 8);
        put_be(output + 8, frame, 8);
        const uint64_t reference = orvane_fn_clone_murmotarnfilter(filter, &status);
        result = failed(&status, "clone");
        if (result == 0) {
            orvane_fn_method_murmotarnfilter_process(reference, buffer(input, 16), buffer(output, 16), &status);
            result = failed(&status, "process");
        }
    }
    orvane_fn_free_murmotarnfilter(filter, &status);
    return failed(&status, "free") || result;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: host INPUT.wav\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "rb");
    static uint8_t bytes[1 << 22];
    const size_t size = file ? fread(bytes, 1, sizeof bytes, file) : 0;
    uint32_t rate = 0;
    int16_t* samples = NULL;
    size_t count = 0;
    for (size_t at = 12; at + 8 <= size && samples == NULL;) {
        const uint32_t chunk = le32(bytes + at + 4);
        if (memcmp(bytes + at, "fmt ", 4) == 0 && at + 16 <= size) {
            rate = le32(bytes + at + 12);
        } else if (memcmp(bytes + at, "data", 4) == 0) {
            count = (chunk < size - at - 8 ? chunk : size - at - 8) / 2;
            samples = malloc(count * sizeof *samples + 1);
            memcpy(samples, bytes + at + 8, count * sizeof *samples);
        }
        at += 8 + (size_t)chunk + (chunk & 1);
    }
    if (samples == NULL || rate == 0) {
        fprintf(stderr, "%s: not a WAV file this host reads\n", argv[1]);
        return 2;
    }
    printf("contract version %u\n", orvane_contract_version());
    int16_t* cleaned = calloc(count, sizeof *cleaned);
    const double input = energy(samples, count / (rate / 100) * (rate / 100));
    int result = 0;
    for (uint32_t mode = 1; mode <= 2 && result == 0; ++mode) {
        result = clean(mode, rate, samples, count, cleaned);
        const double output = energy(cleaned, count);
        printf("mode %u: input %.1f dB, cleaned %.1f dB\n", mode, 10 * log10(input), 10 * log10(output));
        if (result == 0 && !(output < input)) {
            fprintf(stderr, "mode %u did not lower the energy\n", mode);
            result = 1;
        }
    }
    free(cleaned);
    free(samples);
    return result;
}
