// Cleans a mono 16-bit WAV with the speexdsp preprocessor's noise suppressor,
// in 10 ms frames at the file's own rate.
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "host/WavFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s IN.wav OUT.wav\n", argv[0]);
    return 2;
  }
  try {
    WavFile wav = read_wav(argv[1]);
    // One frame is 10 ms of audio; a 16000 Hz file gives 160 samples.
    const int frame = wav.sample_rate / 100;
    SpeexPreprocessState* state = speex_preprocess_state_init(frame, wav.sample_rate);
    // speex_preprocess_ctl takes its settings through pointers, so the flags need to be
    // addressable variables.
    int on = 1, off = 0;
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    const size_t length = wav.samples.size();
    // The input is zero-padded to whole frames, because each run call processes a full frame in
    // place: 16050 samples become 16160.
    wav.samples.resize((length + frame - 1) / frame * frame, 0);
    for (size_t pos = 0; pos < wav.samples.size(); pos += frame)
      speex_preprocess_run(state, wav.samples.data() + pos);
    speex_preprocess_state_destroy(state);
    // The padding is trimmed off so the output keeps the input's length.
    wav.samples.resize(length);
    write_wav(argv[2], wav);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "speex_clean: %s\n", e.what());
    return 1;
  }
  return 0;
}
