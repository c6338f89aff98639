#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "murmo-audio-sdk-sys/NcSessionHandle.h"
#include "plugin-murmo/EmbeddedModels.h"
#include "plugin-murmo/FilterError.h"
#include "plugin-murmo/GlobalSdk.h"
#include "plugin-murmo/HostSamples.h"
#include "plugin-murmo/Settings.h"

namespace plugins_murmo {

// The state of one filter: an engine reference, one engine session, and the
// accumulators that cut host buffers into engine frames. Not thread-safe;
// the exported object serialises its calls.
class NoiseFilter {
public:
    // Checks the settings (rate, then duration), takes an engine reference and
    // opens a session on the mode's container. Every failure gives back what
    // was taken. Throws only what acquire_global_sdk throws.
    static std::variant<NoiseFilter, FilterError> create(const MurmoTarnFilterSettings& settings);

    NoiseFilter(NoiseFilter&&) noexcept = default;
    NoiseFilter& operator=(NoiseFilter&&) = delete;
    NoiseFilter(const NoiseFilter&) = delete;
    NoiseFilter& operator=(const NoiseFilter&) = delete;
    ~NoiseFilter();

    // Cleans host samples: input and output must have the same length, any
    // length. Output receives the oldest queued cleaned samples. When the
    // first call of a session that passes samples passes a number that is
    // not a whole number of frames, frame_samples - 1 zeros are queued ahead
    // of the cleaned samples: the output then runs without a gap at a
    // constant delay whatever lengths follow. Buffers of whole frames queue
    // nothing ahead; when such a host later passes another length and too
    // few cleaned samples are queued, the output is made up with zeros after
    // them, which lengthens the delay by as many samples (at most
    // frame_samples - 1 in all). Throws std::bad_alloc or std::length_error
    // when the accumulators cannot take the samples; the filter is then as
    // it was.
    std::optional<FilterError> process(const HostSamples& input, const HostSamples& output);

    void set_noise_suppression_level(float level);

    // Closes the session and drops queued samples; the next process opens a
    // new session and is the session's first call.
    void close_session();

    std::uint64_t frame_samples() const { return frame_samples_; }
    float noise_suppression_level() const { return settings_.noise_suppression_level; }

private:
    NoiseFilter(GlobalSdkGuard sdk_guard, murmo_audio_sdk_sys::NcSessionHandle session,
                const MurmoTarnFilterSettings& settings, ModelBytes model_bytes, std::uint64_t frame_samples,
                murmo_audio_sdk_sys::FrameDuration duration_index, murmo_audio_sdk_sys::SampleRate rate_index);

    static std::variant<murmo_audio_sdk_sys::NcSessionHandle, FilterError> create_session(
        ModelBytes model_bytes, murmo_audio_sdk_sys::FrameDuration duration_index,
        murmo_audio_sdk_sys::SampleRate rate_index);

    void make_room(std::size_t samples, std::size_t lead);
    std::optional<FilterError> run_frames(std::size_t leftover);

    // Declared first so that it is given back last, after the session.
    GlobalSdkGuard sdk_guard_;
    std::optional<murmo_audio_sdk_sys::NcSessionHandle> session_;
    MurmoTarnFilterSettings settings_;
    std::vector<std::int16_t> input_accumulator_;
    std::vector<std::int16_t> output_accumulator_;
    std::vector<std::int16_t> frame_scratch_;
    ModelBytes model_bytes_;
    std::uint64_t frame_samples_;
    murmo_audio_sdk_sys::FrameDuration duration_index_;
    murmo_audio_sdk_sys::SampleRate rate_index_;
    // Whether a call of this session has passed samples.
    bool samples_seen_ = false;
};

}  // namespace plugins_murmo
