/* The engine's C interface: engine start and stop, noise-cancellation
 * sessions and frame processing. Usable from C and C++. */
#ifndef MURMO_SDK_MURMO_API_H
#define MURMO_SDK_MURMO_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes of murmoGlobalInit, murmoGlobalDestroy, murmoDestroyNc and
 * murmoProcessNcInt16. */
enum {
    MURMO_STATUS_OK = 0,
    MURMO_STATUS_UNKNOWN_ERROR = 1, /* something other than a std::exception */
    MURMO_STATUS_ERROR = 2,         /* a std::exception, or a handle no session has */
    MURMO_STATUS_NULL_ARGUMENT = 3  /* a required pointer is null or a count or handle is 0 */
};

/* 0..6; higher ranks higher, 6 is off. The engine logs at level 4. */
typedef int32_t MurmoLogLevel;

typedef void (*MurmoLogCallback)(const char* message, MurmoLogLevel level);

/* One model: a container in memory (blob with a non-zero blobSize) or, when
 * there is none, the container file at path (NUL-terminated UTF-16). */
typedef struct ModelInfo {
    const char16_t* path;
    const void* blob;
    size_t blobSize;
} ModelInfo;

typedef struct NcSessionConfig {
    int32_t inputSampleRate;    /* Hz */
    int32_t inputFrameDuration; /* ms */
    int32_t outputSampleRate;   /* Hz */
    const ModelInfo* ncModelInfo;
    uint8_t withStats; /* statistics for every frame, not only when asked for */
    const ModelInfo* ringtoneModelInfo; /* null, or a record without path and blob: none */
} NcSessionConfig;

typedef struct NcFrameStats {
    uint8_t voiceLevel; /* 0..100 */
    uint8_t noiseLevel; /* 0..100 */
    uint32_t frameClass; /* 0 unknown, 1 voice, 2 noise */
} NcFrameStats;

int murmoGlobalInit(const char16_t* workingPath, MurmoLogCallback callback, MurmoLogLevel level);
int murmoGlobalDestroy(void);

/* The handle of a new session, or 0 on failure. Model bytes must stay valid
 * until the call returns. */
uint64_t murmoCreateNcInt16(const NcSessionConfig* config);
uint64_t murmoCreateNcFloat(const NcSessionConfig* config);

int murmoDestroyNc(uint64_t handle);

/* Cleans one frame. level is the noise-suppression level 0..100 (values
 * outside are clamped, NaN counts as 100); stats may be null. On any status
 * but 0, output and stats are left as they were. */
int murmoProcessNcInt16(uint64_t handle, const int16_t* input, size_t inputCount, int16_t* output,
                        size_t outputCount, float level, NcFrameStats* stats);

#ifdef __cplusplus
}

namespace Murmo::AudioSdk {
using LogLevel = MurmoLogLevel;
}  // namespace Murmo::AudioSdk
#endif

#endif /* MURMO_SDK_MURMO_API_H */
