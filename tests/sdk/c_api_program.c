/* Drives both cleaning pipelines and a ringtone session through the engine's
 * six C functions. Arguments: the classic, DeepFilterNet and ringtone
 * container files. Exits with 0 when every check holds. */
#include "sdk/MurmoApi.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Incremented by every failed CHECK. Any non-zero value makes the program exit with 1. */
static int failures = 0;
/* Counts engine log callbacks: 0 is expected after the normal runs and 3 after the three rejected
   calls. */
static int messages = 0;

/* Prints the file, line and text of a failed condition and carries on, so a single run reports
   every failing check. */
#define CHECK(condition)                                              \
    do {                                                              \
        if (!(condition)) {                                           \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                               \
        }                                                             \
    } while (0)

/* Registered through murmoGlobalInit. Only the message count is checked. */
static void onLog(const char* message, MurmoLogLevel level) {
    (void)level;
    fprintf(stderr, "engine: %s\n", message);
    ++messages;
}

/* Returns NULL when the file cannot be opened, is empty, or cannot be sized or fully read. *size
   is set only on success, and the caller frees the buffer. */
static unsigned char* readFile(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    unsigned char* bytes = NULL;
    long length;
    if (file == NULL) return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)length);
        if (bytes != NULL && fread(bytes, 1, (size_t)length, file) == (size_t)length) {
            *size = (size_t)length;
        } else {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

/* ASCII paths only. */
static char16_t* widen(const char* text) {
    size_t n = strlen(text);
    char16_t* wide = malloc((n + 1) * sizeof(char16_t));
    size_t i;
    /* The loop runs to i <= n, so the terminating NUL is copied too. Each byte becomes one
       char16_t. */
    for (i = 0; i <= n; ++i) wide[i] = (char16_t)(unsigned char)text[i];
    return wide;
}

/* Runs frames of a tone; returns the number of leading zero samples of the output. */
static size_t runTone(uint64_t handle, int frames, NcFrameStats* lastStats) {
    int16_t in[320];
    int16_t out[320];
    size_t zeros = 0;
    int seenSignal = 0;
    int f, i;
    for (f = 0; f < frames; ++f) {
        /* A ±3000 square wave with a 64-sample period. Its phase comes from the absolute index f *
           320 + i, so it runs on unbroken across frames. */
        for (i = 0; i < 320; ++i) in[i] = (int16_t)(((f * 320 + i) % 64 < 32) ? 3000 : -3000);
        CHECK(murmoProcessNcInt16(handle, in, 320, out, 320, 100.0f, lastStats) == 0);
        /* seenSignal persists across frames, so zeros counts only the leading zeros of the whole
           run. */
        for (i = 0; i < 320 && !seenSignal; ++i) {
            if (out[i] != 0) seenSignal = 1; else ++zeros;
        }
    }
    return zeros;
}

int main(int argc, char** argv) {
    size_t classicSize = 0, dfSize = 0, ringtoneSize = 0;
    unsigned char *classicBytes, *dfBytes, *ringtoneBytes;
    char16_t* classicPath;
    ModelInfo classicByPath, dfByBytes, ringtoneByBytes;
    NcSessionConfig config;
    NcFrameStats stats;
    uint64_t classic, df, ringtone, floatSession;
    size_t zeros;
    int16_t frame[320] = {0};
    int16_t out[320];

    if (argc != 4) {
        fprintf(stderr, "usage: %s classic.cask df.cask ringtone.cask\n", argv[0]);
        return 2;
    }
    classicBytes = readFile(argv[1], &classicSize);
    dfBytes = readFile(argv[2], &dfSize);
    ringtoneBytes = readFile(argv[3], &ringtoneSize);
    CHECK(classicBytes != NULL && dfBytes != NULL && ringtoneBytes != NULL);
    /* Exits before global init if any container could not be read. */
    if (failures) return 1;
    classicPath = widen(argv[1]);

    /* Global init precedes every session, and murmoGlobalDestroy at the end pairs with it. */
    CHECK(murmoGlobalInit(u"", onLog, 4) == 0);

    /* Each ModelInfo sets one source: the classic model by a UTF-16 path, the others by in-memory
       bytes with a null path. */
    classicByPath.path = classicPath;
    classicByPath.blob = NULL;
    classicByPath.blobSize = 0;
    dfByBytes.path = NULL;
    dfByBytes.blob = dfBytes;
    dfByBytes.blobSize = dfSize;
    ringtoneByBytes.path = NULL;
    ringtoneByBytes.blob = ringtoneBytes;
    ringtoneByBytes.blobSize = ringtoneSize;

    config.inputSampleRate = 32000;
    config.inputFrameDuration = 10;
    config.outputSampleRate = 32000;
    config.ncModelInfo = &classicByPath;
    config.withStats = 0;
    config.ringtoneModelInfo = NULL;
    /* The same config struct is reused, with only the model fields changed between create calls.
       The ringtone session pairs the classic model with the ringtone model. */
    classic = murmoCreateNcInt16(&config);
    config.ncModelInfo = &dfByBytes;
    df = murmoCreateNcInt16(&config);
    /* A float session on the DeepFilterNet config, used only to show that an int16 process call on
       it is refused. */
    floatSession = murmoCreateNcFloat(&config);
    config.ncModelInfo = &classicByPath;
    config.ringtoneModelInfo = &ringtoneByBytes;
    ringtone = murmoCreateNcInt16(&config);
    CHECK(classic != 0 && df != 0 && floatSession != 0 && ringtone != 0);

    /* Both pipelines delay their output by 25 ms: 800 samples at 32000 Hz.
     * The classic pipeline's first hop, laid over the tail of that delay,
     * may leak a little of the cleaned signal into it. */
    stats.frameClass = 99;
    /* stats.frameClass was preset to 99, so the check below passes only if the engine wrote the
       record. */
    zeros = runTone(classic, 10, &stats);
    /* 1120 is the 800-sample delay plus one 320-sample frame, the room allowed for the first hop's
       leak. */
    CHECK(zeros >= 320 && zeros < 1120);
    CHECK(stats.frameClass <= 2 && stats.voiceLevel <= 100 && stats.noiseLevel <= 100);
    /* DeepFilterNet gives exactly the 800-sample delay in leading zeros. */
    CHECK(runTone(df, 10, NULL) == 800);
    zeros = runTone(ringtone, 10, &stats);
    CHECK(zeros >= 320 && zeros < 1120);
    CHECK(messages == 0);

    /* Code 2 for an int16 call on a float session, code 2 for an output count of 319 against 320,
       and code 3 for a null input. Each rejection logs one message. */
    CHECK(murmoProcessNcInt16(floatSession, frame, 320, out, 320, 100.0f, NULL) == 2);
    CHECK(murmoProcessNcInt16(classic, frame, 320, out, 319, 100.0f, NULL) == 2);
    CHECK(murmoProcessNcInt16(classic, NULL, 320, out, 320, 100.0f, NULL) == 3);
    CHECK(messages == 3);

    CHECK(murmoDestroyNc(classic) == 0);
    CHECK(murmoDestroyNc(df) == 0);
    CHECK(murmoDestroyNc(floatSession) == 0);
    CHECK(murmoDestroyNc(ringtone) == 0);
    /* Destroying a handle a second time returns 2. */
    CHECK(murmoDestroyNc(classic) == 2);
    CHECK(murmoGlobalDestroy() == 0);

    free(classicPath);
    free(classicBytes);
    free(dfBytes);
    free(ringtoneBytes);
    if (failures == 0) printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}
