// Cleans a mono 16-bit WAV with WebRTC audio processing's noise suppressor at
// its highest level, in 10 ms frames; the library resamples rates it does not
// process natively.
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <memory>
#include <vector>

#include "host/WavFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.wav OUT.wav\n", argv[0]);
    return 2;
  }
  try {
    WavFile wav = read_wav(argv[1]);
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
    // With the high-pass filter off, only noise suppression changes the signal.
    apm->high_pass_filter()->Enable(false);
    apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kVeryHigh);
    apm->noise_suppression()->Enable(true);
    const webrtc::StreamConfig config(wav.sample_rate, 1);
    // num_frames gives the samples in 10 ms at this rate, e.g. 480 at 48000 Hz.
    const size_t frame = config.num_frames();
    const size_t length = wav.samples.size();
    // The input is zero-padded to whole frames so the last partial frame is processed too.
    wav.samples.resize((length + frame - 1) / frame * frame, 0);
    std::vector<float> buffer(frame);
    for (size_t pos = 0; pos < wav.samples.size(); pos += frame) {
      // Samples are scaled to floats in [-1, 1); -32768 maps to -1.0.
      for (size_t i = 0; i < frame; ++i) buffer[i] = wav.samples[pos + i] / 32768.0f;
      float* channel = buffer.data();
      // The same buffer is passed as input and output, so the frame is processed in place.
      if (apm->ProcessStream(&channel, config, config, &channel) != webrtc::AudioProcessing::kNoError)
        throw std::runtime_error("ProcessStream failed");
      for (size_t i = 0; i < frame; ++i) {
        const float s = buffer[i] * 32768.0f;
        // The value is clamped before conversion because casting an out-of-range float to int16_t
        // is undefined; 1.2 scales to 39321.6 and is stored as 32767.
        wav.samples[pos + i] = int16_t(s > 32767.0f ? 32767 : s < -32768.0f ? -32768 : s);
      }
    }
    // The padding is trimmed off so the output keeps the input's length.
    wav.samples.resize(length);
    write_wav(argv[2], wav);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "webrtc_clean: %s\n", e.what());
    return 1;
  }
  return 0;
}
