/*
 * Wraps an engine session handle in a move-only owner. create builds the session config from the
 * rates, frame duration and in-memory model, then calls the int16 or float constructor according
 * to the sample type. A handle of 0 means no session: a failed create returns an error instead of
 * an object, and moves leave 0 behind. drop destroys only non-zero handles, so each session is
 * destroyed once. process_int16 reaches the engine only for int16 sessions.
 */
#include "murmo-audio-sdk-sys/NcSessionHandle.h"

#include <utility>

#include "sdk/MurmoApi.h"

namespace murmo_audio_sdk_sys {

std::variant<NcSessionHandle, SdkError> NcSessionHandle::create(SampleRate input_rate, FrameDuration frame_duration,
                                                                SampleRate output_rate, const void* model_bytes,
                                                                std::size_t model_size, bool with_stats,
                                                                SampleType sample_type) {
    // Declared here so its c_str pointer stays valid for the whole create call; the model itself
    // comes from model_bytes.
    const std::u16string model_path;
    const ModelInfo model{model_path.c_str(), model_bytes, model_size};
    // The enums become engine values through the shared table (Hz48000 gives 48000, Ms20 gives
    // 20), and with_stats becomes 1 or 0.
    const NcSessionConfig config{hz_of(input_rate), ms_of(frame_duration), hz_of(output_rate), &model,
                                 static_cast<std::uint8_t>(with_stats ? 1 : 0), nullptr};
    const std::uint64_t handle =
        sample_type == SampleType::Int16 ? murmoCreateNcInt16(&config) : murmoCreateNcFloat(&config);
    // The engine returns only a handle, so a 0 handle cannot be told apart further and becomes
    // SessionCreationFailed.
    if (handle == 0) {
        return SdkError::SessionCreationFailed;
    }
    return NcSessionHandle(handle, input_rate, output_rate, frame_duration, with_stats, sample_type);
}

NcSessionHandle::NcSessionHandle(std::uint64_t handle, SampleRate input_rate, SampleRate output_rate,
                                 FrameDuration frame_duration, bool with_stats, SampleType sample_type)
    : handle_(handle),
      model_description_("<in-memory blob>"),
      input_rate_(input_rate),
      output_rate_(output_rate),
      frame_duration_(frame_duration),
      with_stats_(with_stats),
      sample_type_(sample_type) {}

NcSessionHandle::NcSessionHandle(NcSessionHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      model_description_(std::move(other.model_description_)),
      input_rate_(other.input_rate_),
      output_rate_(other.output_rate_),
      frame_duration_(other.frame_duration_),
      with_stats_(other.with_stats_),
      sample_type_(other.sample_type_) {}

NcSessionHandle& NcSessionHandle::operator=(NcSessionHandle&& other) noexcept {
    if (this != &other) {
        // Closes the session this object already owns before taking the other's; overwriting
        // handle_ would leave it open. The self-move guard keeps the object from closing its own
        // handle.
        drop();
        handle_ = std::exchange(other.handle_, 0);
        model_description_ = std::move(other.model_description_);
        input_rate_ = other.input_rate_;
        output_rate_ = other.output_rate_;
        frame_duration_ = other.frame_duration_;
        with_stats_ = other.with_stats_;
        sample_type_ = other.sample_type_;
    }
    return *this;
}

NcSessionHandle::~NcSessionHandle() { drop(); }

void NcSessionHandle::drop() noexcept {
    if (handle_ != 0) {
        // handle_ is zeroed before the destroy call, so a later drop, such as the destructor's,
        // does nothing.
        murmoDestroyNc(std::exchange(handle_, 0));
    }
}

std::optional<SdkError> NcSessionHandle::process_int16(const std::int16_t* input, std::size_t input_count,
                                                       std::int16_t* output, std::size_t output_count,
                                                       float level) const {
    if (sample_type_ != SampleType::Int16) {
        return SdkError::InvalidSampleType;
    }
    NcFrameStats stats{};
    return sdk_error_from_status(murmoProcessNcInt16(handle_, input, input_count, output, output_count, level, &stats));
}

}  // namespace murmo_audio_sdk_sys
