/*
 * Implements the C interface. Each exported function checks its pointers, converts C arguments to
 * the engine's C++ types and catches every exception, turning it into a status or a 0 handle plus
 * an api log record. Sessions live in the session registry under the returned handle: create
 * inserts, destroy erases and process looks up the int16 entry. Start and stop go to the global
 * start and stop with the process-wide adapter and api logger.
 */
#include "sdk/MurmoApi.h"

#include "common/Logger.h"
#include "common/TextConversion.h"
#include "sdk/GlobalInit.h"
#include "sdk/Nc.h"
#include "sdk/SessionRegistry.h"
#include "sdk/ZvoAdapter.h"

#include <exception>
#include <optional>
#include <string>

using namespace Murmo::AudioSdk;

namespace {

void logApi(const char* message) { Murmo::getApiLogger()->log(Murmo::kEngineLogLevel, message); }

void logApiError(const char* format, const std::exception& e) {
    // The format's {} placeholder receives e.what().
    Murmo::getApiLogger()->log(Murmo::kEngineLogLevel, format, e.what());
}

// The message is passed as its c_str, so the pointer is valid only while the callback runs; a null
// callback discards engine messages.
Murmo::LogCallback logCallbackLambda(MurmoLogCallback callback) {
    return [callback](const std::string& message, Murmo::LogLevel level) {
        if (callback != nullptr) {
            callback(message.c_str(), level);
        }
    };
}

// A model is given by its path or, without one, by its bytes.
std::optional<ModelSource> modelSource(const ModelInfo* info) {
    // A record with neither path nor blob counts as no model, so a null ringtoneModelInfo and an
    // empty record both give nullopt.
    if (info == nullptr || (info->path == nullptr && info->blob == nullptr)) {
        return std::nullopt;
    }
    ModelSource source;
    if (info->path != nullptr) {
        // The path is copied into a wide string, so the caller's buffer need not outlive the call;
        // the blob pointer is kept as given.
        source.path = MURMO::COMMON::utf16ToWide(std::u16string(info->path));
    }
    source.blob = static_cast<const std::uint8_t*>(info->blob);
    source.blobSize = info->blobSize;
    return source;
}

NcSettings settingsFrom(const NcSessionConfig& config) {
    NcSettings settings;
    settings.inputSampleRate = config.inputSampleRate;
    settings.inputFrameDuration = config.inputFrameDuration;
    settings.outputSampleRate = config.outputSampleRate;
    // Any non-zero byte turns statistics on.
    settings.withStats = config.withStats != 0;
    settings.ncModel = modelSource(config.ncModelInfo);
    settings.ringtoneModel = modelSource(config.ringtoneModelInfo);
    return settings;
}

// T selects the sample type. Nc<T>::create throws on unsupported rates or durations or a missing
// nc model, and each throw ends as a logged 0 handle.
template <typename T>
std::uint64_t createNc(const NcSessionConfig* config, const char* errorFormat, const char* unknownMessage) {
    if (config == nullptr) {
        logApi("createNc: Null input argument");
        return 0;
    }
    try {
        return sessionRegistryInsert(Nc<T>::create(settingsFrom(*config)));
    } catch (const std::exception& e) {
        logApiError(errorFormat, e);
    } catch (...) {
        logApi(unknownMessage);
    }
    return 0;
}

}  // namespace

extern "C" {

int murmoGlobalInit(const char16_t* workingPath, MurmoLogCallback callback, MurmoLogLevel level) {
    if (workingPath == nullptr) {
        logApi("murmoGlobalInit: Null input argument");
        return MURMO_STATUS_NULL_ARGUMENT;
    }
    try {
        // A conversion failure is caught below and reported as MURMO_STATUS_ERROR, like a failing
        // start.
        const std::wstring path = MURMO::COMMON::utf16ToWide(std::u16string(workingPath));
        globalInitImpl(path, getZvoAdapter(), Murmo::getApiLogger(), logCallbackLambda(callback), level);
        return MURMO_STATUS_OK;
    } catch (const std::exception& e) {
        logApiError("murmoGlobalInit: Error: {}", e);
        return MURMO_STATUS_ERROR;
    } catch (...) {
        logApi("murmoGlobalInit: Unknown error");
        return MURMO_STATUS_UNKNOWN_ERROR;
    }
}

int murmoGlobalDestroy(void) {
    try {
        globalDestroyImpl(getZvoAdapter());
        return MURMO_STATUS_OK;
    } catch (const std::exception& e) {
        logApiError("murmoGlobalDestroy: Error: {}", e);
        return MURMO_STATUS_ERROR;
    } catch (...) {
        logApi("murmoGlobalDestroy: Unknown error");
        return MURMO_STATUS_UNKNOWN_ERROR;
    }
}

// short sessions take int16 samples; these are the only ones murmoProcessNcInt16 finds.
uint64_t murmoCreateNcInt16(const NcSessionConfig* config) {
    return createNc<short>(config, "murmoCreateNcInt16: Error: {}", "murmoCreateNcInt16: Unknown error");
}

uint64_t murmoCreateNcFloat(const NcSessionConfig* config) {
    return createNc<float>(config, "murmoCreateNcFloat: Error: {}", "murmoCreateNcFloat: Unknown error");
}

int murmoDestroyNc(uint64_t handle) {
    if (handle == 0) {
        logApi("murmoDestroyNc: Null session handle");
        return MURMO_STATUS_NULL_ARGUMENT;
    }
    try {
        // A handle is valid when either typed lookup finds it. A session that a process call
        // already holds through its shared_ptr lives on until that call returns.
        if (sessionRegistryFindInt16(handle) || sessionRegistryFindFloat(handle)) {
            sessionRegistryErase(handle);
            return MURMO_STATUS_OK;
        }
        logApi("murmoDestroyNc: Invalid session handle");
        return MURMO_STATUS_ERROR;
    } catch (const std::exception& e) {
        logApiError("murmoDestroyNc: Error: {}", e);
        return MURMO_STATUS_ERROR;
    } catch (...) {
        logApi("murmoDestroyNc: Unknown error");
        return MURMO_STATUS_UNKNOWN_ERROR;
    }
}

int murmoProcessNcInt16(uint64_t handle, const int16_t* input, size_t inputCount, int16_t* output,
                        size_t outputCount, float level, NcFrameStats* stats) {
    // Zero counts are refused along with null pointers, so every accepted call passes samples to
    // clean.
    if (handle == 0 || input == nullptr || output == nullptr || inputCount == 0 || outputCount == 0) {
        logApi("murmoProcessNcInt16: Null input argument");
        return MURMO_STATUS_NULL_ARGUMENT;
    }
    try {
        const std::shared_ptr<Nc<short>> session = sessionRegistryFindInt16(handle);
        if (!session) {
            logApi("murmoProcessNcInt16: Invalid session handle");
            return MURMO_STATUS_ERROR;
        }
        // Stats go to a local first and are copied out only after process returns, so a throw
        // leaves the caller's stats untouched. When the caller wants no stats, the session
        // receives null.
        NcFrameStats frameStats{};
        session->process(input, inputCount, output, outputCount, level, stats != nullptr ? &frameStats : nullptr);
        if (stats != nullptr) {
            *stats = frameStats;
        }
        return MURMO_STATUS_OK;
    } catch (const std::exception& e) {
        logApiError("murmoProcessNcInt16: Error: {}", e);
        return MURMO_STATUS_ERROR;
    } catch (...) {
        logApi("murmoProcessNcInt16: Unknown error");
        return MURMO_STATUS_UNKNOWN_ERROR;
    }
}

}  // extern "C"
