"""Noise kinds from names, and room responses from reflection lists."""
import pathlib
import tempfile
import unittest

import numpy as np

from training.corpus import rooms
from training.corpus.sources import NOISE_KINDS, noise_kind
from training.mixing import effects

FS = 32000


class NoiseKindTest(unittest.TestCase):
    def test_kind_from_folder_and_name(self):
        cases = [  # (category, file, kind)
            ("music", "rain_dance.ogg", "music"),                # music folders win over names
            ("keyboard", "30-0.wav", "transient"),
            ("effects", "lenautile_restaurant.ogg", "babble"),
            ("human", "PartyNoise.wav", "babble"),
            ("effects", "CarPassing.wav", "traffic"),
            ("ambience", "distant_cars.ogg", "traffic"),
            ("effects", "Typing.mp3", "transient"),
            ("human", "Cough-female.wav", "transient"),
            ("ambience-white-noise", "white-noise.ogg", "stationary"),
            ("ambience", "rain_11.ogg", "stationary"),
            ("machines", "sound012.wav", "stationary"),
            ("ambience", "birds3.ogg", "nature"),
            ("effects", "portalshot.ogg", "effects"),         # 'port' is no traffic word inside another word
            ("ambience", "amb_port_10.ogg", "nature"),
        ]
        for category, name, kind in cases:
            self.assertEqual(noise_kind(category, pathlib.Path("/x") / name), kind, (category, name))
            self.assertIn(kind, NOISE_KINDS)


class RoomTest(unittest.TestCase):
    def write(self, text):
        path = pathlib.Path(self.tmp.name) / "room.rvb"
        path.write_text(text)
        return path

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def test_reflection_list_rendered(self):
        path = self.write("Hall.wav\n1.0,1.0\n3\n0.010,0.5\n0.020,-0.25\n9.0,0.1\n")  # the last is past 4 s
        rir = rooms.render_rvb(path, FS)
        self.assertEqual(rir[0], 1.0)                                  # the direct sound
        reflections = {i: v for i, v in enumerate(rir[1:], 1) if v}
        self.assertEqual(sorted(reflections), [1 + 320, 1 + 640])
        self.assertAlmostEqual(np.linalg.norm(rir[1:]), 1.0)            # as much energy as the direct sound
        self.assertAlmostEqual(reflections[321] / reflections[641], -2.0)
        direct, early = effects.rir_targets(rir, FS)
        self.assertEqual((len(direct), len(early)), (80, len(rir)))  # 2.5 ms; 50 ms is past its end

    def test_malformed_lists_rejected(self):
        for text in ("x\n1,1\n", "x\n1,1\n5\n0.1,0.5\n", "x\n1,1\n1\n0.1;0.5\n", "x\n1,1\n1\n-0.1,0.5\n",
                     "x\n1,1\n1\nnan,0.5\n", "x\n1,1\nmany\n0.1,0.5\n", "x\n1,1\n1\n5.0,0.5\n"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                rooms.render_rvb(self.write(text), FS)

    def test_reverberation_time_of_a_synthetic_room(self):
        for rt60 in (0.2, 0.6, 1.1):
            rir = effects.synthetic_rir(np.random.default_rng(1), FS, rt60=rt60, drr_db=-10.0)
            self.assertAlmostEqual(rooms.rt60_seconds(rir, FS), rt60, delta=0.15 * rt60)


if __name__ == "__main__":
    unittest.main()
