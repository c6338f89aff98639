"""The RNNoise cleaning script's WAV handling and framing, with a stand-in for the RNNoise module."""
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
import soundfile as sf

from training.bench.rnnoise import SCRIPT

# The Emscripten interface the script uses; "denoising" negates every sample so framing faults show.
FAKE_MODULE = """
export default async function create() {
  const memory = new ArrayBuffer(1 << 16);
  let next = 64;
  return {
    HEAPF32: new Float32Array(memory),
    _malloc(bytes) { const p = next; next += bytes; return p; },
    _free() {},
    _rnnoise_create() { return 8; },
    _rnnoise_destroy() {},
    _rnnoise_process_frame(state, out, input) {
      const heap = this.HEAPF32;
      for (let i = 0; i < 480; ++i) heap[(out >> 2) + i] = -heap[(input >> 2) + i];
      return 0;
    },
  };
}
"""


@unittest.skipUnless(shutil.which("node"), "needs Node.js")
class RnnoiseScriptTest(unittest.TestCase):
    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.tmp)
        (self.tmp / "fake.mjs").write_text(FAKE_MODULE)

    def run_script(self, x, rate=48000, subtype="PCM_16", channels=1):
        data = np.stack([x] * channels, axis=1) if channels > 1 else x
        sf.write(str(self.tmp / "in.wav"), data, rate, subtype=subtype)
        return subprocess.run(["node", str(SCRIPT), str(self.tmp / "fake.mjs"), str(self.tmp / "in.wav"),
                               str(self.tmp / "out.wav")], capture_output=True, text=True)

    def test_every_sample_passes_through_the_frames_once(self):
        rng = np.random.default_rng(3)
        for length in (1, 479, 480, 481, 48000 + 17):
            with self.subTest(length=length):
                x = np.round(rng.uniform(-20000, 20000, length)).astype(np.int16)
                done = self.run_script(x.astype(np.float64) / 32768)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stdout, r"processing CPU seconds: \d+\.\d+")
                y, rate = sf.read(str(self.tmp / "out.wav"), dtype="int16")
                self.assertEqual(rate, 48000)
                np.testing.assert_array_equal(y, -x)

    def test_refuses_what_it_cannot_clean(self):
        x = np.zeros(960)
        for name, kwargs, message in (("16 kHz", {"rate": 16000}, "need 48000 Hz"),
                                      ("stereo", {"channels": 2}, "mono 16-bit"),
                                      ("float", {"subtype": "FLOAT"}, "mono 16-bit")):
            with self.subTest(name):
                done = self.run_script(x, **kwargs)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)

    def test_refuses_a_truncated_file(self):
        sf.write(str(self.tmp / "whole.wav"), np.zeros(4800), 48000, subtype="PCM_16")
        (self.tmp / "in.wav").write_bytes((self.tmp / "whole.wav").read_bytes()[:1000])
        done = subprocess.run(["node", str(SCRIPT), str(self.tmp / "fake.mjs"), str(self.tmp / "in.wav"),
                               str(self.tmp / "out.wav")], capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("past the end", done.stderr)
