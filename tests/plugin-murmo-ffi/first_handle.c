/* Makes the first filter of a process and prints its handle in hex. */
#include <inttypes.h>
#include <stdio.h>

#include "plugin-murmo-ffi/orvane.h"

int main(void) {
    const uint8_t settings[13] = {0, 0, 0, 2, 0, 0, 0x3E, 0x80, 10, 0x42, 0xC8, 0, 0};
    CallStatus status = {0};
    const CallerBytes bytes = {13, settings};
    const ByteBuffer buffer = orvane_bytebuffer_from_bytes(bytes, &status);
    if (status.code != 0) {
        return 1;
    }
    const uint64_t filter = orvane_fn_constructor_murmotarnfilter_new(buffer, &status);
    if (status.code != 0) {
        return 1;
    }
    printf("%016" PRIx64 "\n", filter);
    orvane_fn_free_murmotarnfilter(filter, &status);
    return status.code;
}
