#pragma once

#include "sdk/MurmoApi.h"
#include "sdk/NcSession.h"
#include "sdk/NcSettings.h"

#include <cstddef>
#include <memory>

namespace Murmo::AudioSdk {

// A noise-cancellation session as the C interface hands it out: its address
// is the session handle.
template <typename T>
class Nc {
public:
    // Checks the formats, builds the stream and the processor, loads the
    // model and enables the processor. Throws std::invalid_argument
    // "Nc::create: Unsupported sampling rates or frame duration!" or
    // "Nc::create: Model info is empty!", and what NcSession throws.
    static std::shared_ptr<Nc> create(const NcSettings& settings);

    // Tears the processor down; failures are logged, not thrown.
    virtual ~Nc();

    // NcSession::process.
    void process(const T* input, std::size_t inputCount, T* output, std::size_t outputCount, float level,
                 NcFrameStats* stats) {
        session->process(input, inputCount, output, outputCount, level, stats);
    }

private:
    Nc() = default;

    std::shared_ptr<NcSession<T>> session;
};

extern template class Nc<short>;
extern template class Nc<float>;

}  // namespace Murmo::AudioSdk
