#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "murmo-audio-sdk-sys/SdkError.h"
#include "murmo-audio-sdk-sys/SdkTypes.h"

namespace murmo_audio_sdk_sys {

// One open engine session. Move-only; destroying it closes the session.
class NcSessionHandle {
public:
    // Opens a session on a model container held in memory
    // (murmoCreateNcInt16 or murmoCreateNcFloat). Any engine failure is
    // SessionCreationFailed.
    static std::variant<NcSessionHandle, SdkError> create(SampleRate input_rate, FrameDuration frame_duration,
                                                          SampleRate output_rate, const void* model_bytes,
                                                          std::size_t model_size, bool with_stats,
                                                          SampleType sample_type);

    NcSessionHandle(NcSessionHandle&& other) noexcept;
    NcSessionHandle& operator=(NcSessionHandle&& other) noexcept;
    NcSessionHandle(const NcSessionHandle&) = delete;
    NcSessionHandle& operator=(const NcSessionHandle&) = delete;
    ~NcSessionHandle();

    // Cleans one frame (murmoProcessNcInt16); the statistics are discarded.
    // A float session gives InvalidSampleType without reaching the engine.
    std::optional<SdkError> process_int16(const std::int16_t* input, std::size_t input_count, std::int16_t* output,
                                          std::size_t output_count, float level) const;

    std::uint64_t handle() const { return handle_; }

private:
    NcSessionHandle(std::uint64_t handle, SampleRate input_rate, SampleRate output_rate,
                    FrameDuration frame_duration, bool with_stats, SampleType sample_type);

    // Closes the session (murmoDestroyNc); the engine's status is ignored.
    void drop() noexcept;

    std::uint64_t handle_;
    std::string model_description_;
    SampleRate input_rate_;
    SampleRate output_rate_;
    FrameDuration frame_duration_;
    bool with_stats_;
    SampleType sample_type_;
};

}  // namespace murmo_audio_sdk_sys
