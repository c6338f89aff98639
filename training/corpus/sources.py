"""Which packaged recordings the corpus uses, and who is speaking in each.

Speech is grouped by voice: one studio speaker, one volunteer per language and
package, or one game character pack. Audio kept for independent evaluation is
excluded here and nowhere else: the Greek and Brazilian-Portuguese tuxpaint
descriptions and blanket's coffee-shop, storm, waves, summer-night and
pink-noise loops (the other reserved packages are never downloaded).
"""
import dataclasses
import pathlib
import re

TRIXIE = "trixie"

SPEECH_PACKAGES = [
    ("asterisk-core-sounds-en-g722", None), ("asterisk-core-sounds-es-g722", None),
    ("asterisk-core-sounds-fr-g722", None), ("asterisk-core-sounds-ru-g722", None),
    ("fillets-ng-data-cs", None), ("tuxpaint-stamps-default", None), ("klettres-data", None),
    ("ktuberling-data", None), ("hedgewars-data", None),
]
NOISE_PACKAGES = [
    ("blanket", TRIXIE), ("wesnoth-1.16-music", None), ("widelands-data", None),
    ("hedgewars-data", None), ("colobot-common-sounds", None), ("megaglest-data", None),
    ("sonic-pi-samples", None), ("asterisk-moh-opsound-g722", None), ("bucklespring-data", None),
]

RESERVED_TUXPAINT_LANGUAGES = {"el", "pt_BR"}
RESERVED_BLANKET_LOOPS = {"coffee-shop", "storm", "waves", "summer-night", "pink-noise"}
BLANKET_RESOURCE = "usr/share/blanket/blanket.gresource"
BLANKET_PREFIX = "/com/rafaelmardojai/Blanket/sounds/"

LICENSES = {
    "asterisk-core-sounds-en-g722": "CC-BY-SA-3.0", "asterisk-core-sounds-es-g722": "CC-BY-SA-3.0",
    "asterisk-core-sounds-fr-g722": "CC-BY-SA-3.0", "asterisk-core-sounds-ru-g722": "CC-BY-3.0",
    "fillets-ng-data-cs": "GPL-2", "tuxpaint-stamps-default": "GPL-2", "klettres-data": "GPL-2+",
    "ktuberling-data": "GPL-2+", "hedgewars-data": "GPL-2 / GFDL-1.3", "blanket": "CC0 / CC-BY",
    "wesnoth-1.16-music": "GPL-2+", "widelands-data": "GPL-2+", "colobot-common-sounds": "GPL-3+",
    "megaglest-data": "CC-BY-SA-3.0", "sonic-pi-samples": "CC0 (mostly)",
    "asterisk-moh-opsound-g722": "CC-BY-SA-3.0", "bucklespring-data": "GPL-2+",
}


@dataclasses.dataclass(frozen=True)
class Item:
    """One packaged audio file: speech (speaker, language) or noise (category)."""
    package: str
    path: pathlib.Path
    kind: str
    language: str = ""
    speaker: str = ""
    category: str = ""
    input_format: str = ""


def _asterisk(root, package):
    voice = next((root / "usr/share/asterisk/sounds").iterdir())
    language = voice.name.split("_")[0]
    # The English and Spanish prompts are the same woman.
    speaker = "asterisk-" + voice.name.split("_", 3)[-1]
    for path in sorted(voice.rglob("*.g722")):
        yield Item(package, path, "speech", language, speaker, input_format="g722")


def _fillets(root, package):
    for path in sorted((root / "usr/share/games/fillets-ng/sound").glob("*/cs/*.ogg")):
        # <level>-<role>-<line>.ogg or <role>-<line>.ogg; a few others are unnamed
        parts = path.stem.split("-")
        role = parts[1] if len(parts) == 3 else parts[0] if len(parts) == 2 else "other"
        yield Item(package, path, "speech", "cs", f"fillets-{role}")


def _tuxpaint(root, package):
    for path in sorted((root / "usr/share/tuxpaint/stamps").rglob("*_desc*.ogg")):
        m = re.search(r"_desc(?:_([A-Za-z@_]+?))?(?:\.ogg)+$", path.name)
        language = (m.group(1) if m and m.group(1) else "en")
        if language in RESERVED_TUXPAINT_LANGUAGES:
            continue
        yield Item(package, path, "speech", language, f"tuxpaint-{language}")


def _klettres(root, package):
    for path in sorted((root / "usr/share/klettres").glob("*/*/*.ogg")):
        language = path.parent.parent.name
        yield Item(package, path, "speech", language, f"klettres-{language}")


def _ktuberling(root, package):
    base = root / "usr/share/ktuberling/sounds"
    for folder in sorted(p for p in base.iterdir() if p.is_dir()):
        language = folder.name.split("@")[0]
        for path in sorted(f for f in folder.rglob("*") if f.suffix in (".ogg", ".wav", ".opus")):
            yield Item(package, path, "speech", language, f"ktuberling-{language}")


def _hedgewars_voices(root, package):
    base = root / "usr/share/games/hedgewars/Data/Sounds/voices"
    for pack in sorted(p for p in base.iterdir() if p.is_dir() and p.name != "Robot"):
        language = pack.name.split("_")[1] if "_" in pack.name else ("ru" if pack.name == "Russian" else "en")
        for path in sorted(pack.glob("*.ogg")):
            yield Item(package, path, "speech", language, f"hedgewars-{pack.name}")


def speech_items(roots):
    yield from _asterisk(roots["asterisk-core-sounds-en-g722"], "asterisk-core-sounds-en-g722")
    yield from _asterisk(roots["asterisk-core-sounds-es-g722"], "asterisk-core-sounds-es-g722")
    yield from _asterisk(roots["asterisk-core-sounds-fr-g722"], "asterisk-core-sounds-fr-g722")
    yield from _asterisk(roots["asterisk-core-sounds-ru-g722"], "asterisk-core-sounds-ru-g722")
    yield from _fillets(roots["fillets-ng-data-cs"], "fillets-ng-data-cs")
    yield from _tuxpaint(roots["tuxpaint-stamps-default"], "tuxpaint-stamps-default")
    yield from _klettres(roots["klettres-data"], "klettres-data")
    yield from _ktuberling(roots["ktuberling-data"], "ktuberling-data")
    yield from _hedgewars_voices(roots["hedgewars-data"], "hedgewars-data")


def _files(package, base, pattern, category, input_format=""):
    for path in sorted(pathlib.Path(base).glob(pattern)):
        if path.is_file():
            yield Item(package, path, "noise", category=category, input_format=input_format)


def noise_items(roots, blanket_dir):
    """blanket_dir holds the loops extracted from blanket's resource bundle."""
    for path in sorted(pathlib.Path(blanket_dir).glob("*.ogg")):
        if path.stem not in RESERVED_BLANKET_LOOPS:
            yield Item("blanket", path, "noise", category=f"ambience-{path.stem}")
    wesnoth = roots["wesnoth-1.16-music"] / "usr/share/games/wesnoth/1.16/data/core/music"
    yield from _files("wesnoth-1.16-music", wesnoth, "*.ogg", "music")
    widelands = roots["widelands-data"] / "usr/share/games/widelands/data"
    yield from _files("widelands-data", widelands / "sound", "**/*.ogg", "effects")
    yield from _files("widelands-data", widelands / "music", "**/*.ogg", "music")
    hedgewars = roots["hedgewars-data"] / "usr/share/games/hedgewars/Data"
    yield from _files("hedgewars-data", hedgewars / "Music", "*.ogg", "music")
    yield from _files("hedgewars-data", hedgewars / "Sounds", "*.ogg", "effects")
    colobot = roots["colobot-common-sounds"] / "usr/share/games/colobot"
    yield from _files("colobot-common-sounds", colobot / "music", "*", "music")
    yield from _files("colobot-common-sounds", colobot / "sounds", "*", "machines")
    megaglest = roots["megaglest-data"] / "usr/share/games/megaglest"
    yield from _files("megaglest-data", megaglest / "tilesets", "*/sounds/*.ogg", "ambience")
    yield from _files("megaglest-data", megaglest / "techs", "*/factions/*/music/*.ogg", "music")
    sonic = roots["sonic-pi-samples"] / "usr/share/sonic-pi/samples"
    yield from _files("sonic-pi-samples", sonic, "*.flac", "instruments")
    moh = roots["asterisk-moh-opsound-g722"] / "usr/share/asterisk/moh"
    yield from _files("asterisk-moh-opsound-g722", moh, "*.g722", "music", input_format="g722")


def keyboard_items(roots):
    """Mechanical-keyboard key presses (<scancode>-0.wav) and releases (-1.wav)."""
    yield from _files("bucklespring-data", roots["bucklespring-data"] / "usr/share/buckle/wav",
                      "*.wav", "keyboard")
