/*
 * Owns the one engine object behind a process-wide adapter and checks session formats against
 * fixed lists.
 */
#include "sdk/ZvoAdapter.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Murmo::AudioSdk {

void ZvoAdapter::globalInit(const std::wstring& workingPath) {
    if (sdk) {
        throw std::logic_error("ZvoAdapter::globalInit: SDK already initialized");
    }
    MURMO::SDK::Configuration configuration;
    configuration.workingPath = workingPath;
    configuration.logLevel = kLogLevelOff;
    auto created = std::make_shared<MURMO::SDK>();
    created->init(configuration);
    // Stored only after init returns, so a throwing init leaves the adapter stopped and globalInit
    // can be called again.
    sdk = std::move(created);
}

void ZvoAdapter::globalDestroy() {
    if (!sdk) {
        throw std::logic_error("ZvoAdapter::globalDestroy: SDK not initialized");
    }
    sdk->destroy();
    // After reset, getSdk returns empty; the engine object itself is freed once no other
    // shared_ptr to it remains.
    sdk.reset();
}

std::shared_ptr<MURMO::SDK> ZvoAdapter::getSdk() { return sdk; }

bool ZvoAdapter::isSamplingRateSupported(std::int32_t rate) {
    // Exact match only: 22050, for example, is rejected.
    constexpr std::array<std::int32_t, 8> rates{8000, 16000, 24000, 32000, 44100, 48000, 88200, 96000};
    return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

bool ZvoAdapter::isFrameDurationSupported(std::int32_t milliseconds) {
    constexpr std::array<std::int32_t, 5> durations{10, 15, 20, 30, 32};
    return std::find(durations.begin(), durations.end(), milliseconds) != durations.end();
}

std::shared_ptr<IZvoAdapter> getZvoAdapter() {
    static const std::shared_ptr<IZvoAdapter> adapter = std::make_shared<ZvoAdapter>();
    return adapter;
}

}  // namespace Murmo::AudioSdk
