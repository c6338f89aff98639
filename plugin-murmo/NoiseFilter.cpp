#include "plugin-murmo/NoiseFilter.h"

#include <algorithm>
#include <utility>

namespace plugins_murmo {

using murmo_audio_sdk_sys::FrameDuration;
using murmo_audio_sdk_sys::NcSessionHandle;
using murmo_audio_sdk_sys::SampleRate;
using murmo_audio_sdk_sys::SampleType;

namespace {

ModelBytes container_for(TarnMode mode) {
    return mode == TarnMode::VoiceIsolation ? voice_isolation_container() : noise_cancellation_container();
}

}  // namespace

std::variant<NoiseFilter, FilterError> NoiseFilter::create(const MurmoTarnFilterSettings& settings) {
    const auto rate_index = sample_rate_index(settings.sample_rate);
    if (!rate_index) {
        return FilterError::unsupported_sample_rate(settings.sample_rate);
    }
    const auto duration_index = frame_duration_index(settings.frame_duration_ms);
    if (!duration_index) {
        return FilterError::unsupported_frame_duration(settings.frame_duration_ms);
    }
    auto guard = acquire_global_sdk();
    if (auto* error = std::get_if<FilterError>(&guard)) {
        return *error;
    }
    const ModelBytes model_bytes = container_for(settings.mode);
    // On failure the guard goes out of scope here and gives its one
    // reference back; nothing else releases it.
    auto session = create_session(model_bytes, *duration_index, *rate_index);
    if (auto* error = std::get_if<FilterError>(&session)) {
        return *error;
    }
    const std::uint64_t frame_samples =
        static_cast<std::uint64_t>(settings.sample_rate) * settings.frame_duration_ms / 1000;
    return NoiseFilter(std::move(std::get<GlobalSdkGuard>(guard)), std::move(std::get<NcSessionHandle>(session)),
                       settings, model_bytes, frame_samples, *duration_index, *rate_index);
}

NoiseFilter::NoiseFilter(GlobalSdkGuard sdk_guard, NcSessionHandle session, const MurmoTarnFilterSettings& settings,
                         ModelBytes model_bytes, std::uint64_t frame_samples, FrameDuration duration_index,
                         SampleRate rate_index)
    : sdk_guard_(std::move(sdk_guard)),
      session_(std::move(session)),
      settings_(settings),
      frame_scratch_(frame_samples, 0),
      model_bytes_(model_bytes),
      frame_samples_(frame_samples),
      duration_index_(duration_index),
      rate_index_(rate_index) {
    settings_.noise_suppression_level = stored_level(settings.noise_suppression_level);
    input_accumulator_.reserve(4 * frame_samples);
    output_accumulator_.reserve(4 * frame_samples);
}

NoiseFilter::~NoiseFilter() {
    // The session is closed while this filter's engine reference still
    // keeps the engine running.
    session_.reset();
}

std::variant<NcSessionHandle, FilterError> NoiseFilter::create_session(ModelBytes model_bytes,
                                                                       FrameDuration duration_index,
                                                                       SampleRate rate_index) {
    auto session = NcSessionHandle::create(rate_index, duration_index, rate_index, model_bytes.data,
                                           model_bytes.size, false, SampleType::Int16);
    if (auto* error = std::get_if<murmo_audio_sdk_sys::SdkError>(&session)) {
        return FilterError::sdk(*error);
    }
    return std::move(std::get<NcSessionHandle>(session));
}

std::optional<FilterError> NoiseFilter::process(const HostSamples& input, const HostSamples& output) {
    if (input.len != output.len) {
        return FilterError::frame_size_mismatch(input.len, output.len);
    }
    if (!session_) {
        auto session = create_session(model_bytes_, duration_index_, rate_index_);
        if (auto* error = std::get_if<FilterError>(&session)) {
            return *error;
        }
        session_.emplace(std::move(std::get<NcSessionHandle>(session)));
    }
    // After I samples in, the frame loop has made floor(I / F) * F cleaned
    // samples, I mod F fewer than the host has taken out. F - 1 zeros queued
    // ahead on the session's first call cover that whatever lengths follow;
    // whole frames leave nothing short and get none.
    const std::size_t lead = !samples_seen_ && input.len % frame_samples_ != 0 ? frame_samples_ - 1 : 0;
    make_room(input.len, lead);
    samples_seen_ = samples_seen_ || input.len != 0;
    output_accumulator_.insert(output_accumulator_.end(), lead, 0);
    const std::size_t leftover = input_accumulator_.size();
    input_accumulator_.resize(leftover + input.len);
    input.read(input_accumulator_.data() + leftover);

    if (const auto error = run_frames(leftover)) {
        return error;
    }

    // Short only for a host that began with whole frames: the zeros after
    // the queued samples delay everything that follows by their number.
    if (output_accumulator_.size() < output.len) {
        output_accumulator_.resize(output.len);
    }
    output.write(output_accumulator_.data());
    output_accumulator_.erase(output_accumulator_.begin(),
                              output_accumulator_.begin() + static_cast<std::ptrdiff_t>(output.len));
    return std::nullopt;
}

// Grows both accumulators for a call of `samples` samples with `lead` zeros
// queued ahead before anything changes: a failure to allocate leaves the
// filter as it was, and neither the zeros, the frame loop nor the zeros that
// make up a short output allocate.
void NoiseFilter::make_room(std::size_t samples, std::size_t lead) {
    const std::size_t pending = input_accumulator_.size() + samples;
    input_accumulator_.reserve(pending);
    output_accumulator_.reserve(
        std::max(output_accumulator_.size() + lead + pending / frame_samples_ * frame_samples_, samples));
}

// Runs every whole frame of the input accumulator. When the engine fails on
// a frame, the frames cleaned before it stay queued, the leftover of earlier
// calls stays for the next call, and the input of this call that no frame has
// cleaned is not taken: a persistently failing engine never lets the
// accumulator grow beyond one frame.
std::optional<FilterError> NoiseFilter::run_frames(std::size_t leftover) {
    const float level = std::min(std::max(settings_.noise_suppression_level, 0.0f), 100.0f);
    std::size_t consumed = 0;
    std::optional<FilterError> failure;
    while (input_accumulator_.size() - consumed >= frame_samples_) {
        if (const auto error = session_->process_int16(input_accumulator_.data() + consumed, frame_samples_,
                                                       frame_scratch_.data(), frame_samples_, level)) {
            failure = FilterError::sdk(*error);
            break;
        }
        output_accumulator_.insert(output_accumulator_.end(), frame_scratch_.begin(), frame_scratch_.end());
        consumed += frame_samples_;
    }
    if (failure) {
        input_accumulator_.erase(input_accumulator_.begin() + static_cast<std::ptrdiff_t>(std::max(leftover, consumed)),
                                 input_accumulator_.end());
    }
    input_accumulator_.erase(input_accumulator_.begin(),
                             input_accumulator_.begin() + static_cast<std::ptrdiff_t>(consumed));
    return failure;
}

void NoiseFilter::set_noise_suppression_level(float level) { settings_.noise_suppression_level = stored_level(level); }

void NoiseFilter::close_session() {
    session_.reset();
    input_accumulator_.clear();
    output_accumulator_.clear();
    samples_seen_ = false;
}

}  // namespace plugins_murmo
