#pragma once

#include "sdk/Sdk.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Murmo::AudioSdk {

// Starts and stops the one engine object and answers which session formats
// are supported.
class IZvoAdapter {
public:
    virtual ~IZvoAdapter() = default;
    virtual void globalInit(const std::wstring& workingPath) = 0;
    virtual void globalDestroy() = 0;
    // Empty while the engine is stopped.
    virtual std::shared_ptr<MURMO::SDK> getSdk() = 0;
    virtual bool isSamplingRateSupported(std::int32_t rate) = 0;
    virtual bool isFrameDurationSupported(std::int32_t milliseconds) = 0;
};

class ZvoAdapter : public IZvoAdapter {
public:
    // Throws std::logic_error "ZvoAdapter::globalInit: SDK already initialized",
    // and what SDK::init throws, in which case the engine stays stopped.
    void globalInit(const std::wstring& workingPath) override;
    // Throws std::logic_error "ZvoAdapter::globalDestroy: SDK not initialized".
    void globalDestroy() override;
    std::shared_ptr<MURMO::SDK> getSdk() override;
    bool isSamplingRateSupported(std::int32_t rate) override;
    bool isFrameDurationSupported(std::int32_t milliseconds) override;

private:
    std::shared_ptr<MURMO::SDK> sdk;
};

std::shared_ptr<IZvoAdapter> getZvoAdapter();

}  // namespace Murmo::AudioSdk
