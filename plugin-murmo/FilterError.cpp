/*
 * Builds the host-visible message for each FilterError variant from that variant's own fields; the
 * Sdk variant takes its text from the engine's error lookup.
 */
#include "plugin-murmo/FilterError.h"

namespace plugins_murmo {

std::string FilterError::text() const {
    switch (variant) {
        case Variant::Sdk:
            return "Murmo SDK error: " + std::string(murmo_audio_sdk_sys::sdk_error_text(sdk_error));
        case Variant::UnsupportedSampleRate:
            return "Unsupported sample rate: " + std::to_string(sample_rate) + " Hz";
        case Variant::UnsupportedFrameDuration:
            return "Unsupported frame duration: " + std::to_string(frame_duration_ms) + " ms";
        case Variant::FrameSizeMismatch:
            return "Frame size mismatch: expected " + std::to_string(expected) + " samples, got " +
                   std::to_string(got);
    }
    // Reached only for a variant value outside the four named ones, and gives an empty text.
    return {};
}

}  // namespace plugins_murmo
