"""Which packaged recordings the corpus uses, who is speaking in each, what kind of noise each is.

Speech is grouped by voice: one studio speaker, one volunteer per language and
package, one game character pack or unit. Noise files get a kind (stationary,
babble, traffic, transient, music, nature, effects) from their folder and
name. Room impulse responses are measured recordings or rendered reflection
lists. Audio kept for independent evaluation is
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
    ("ktuberling-data", None), ("hedgewars-data", None), ("0ad-data", None), ("megaglest-data", None),
    ("gcin-voice", None), ("festvox-ru", None), ("fillets-ng-data-nl", None),
]
NOISE_PACKAGES = [
    ("blanket", TRIXIE), ("wesnoth-1.16-music", None), ("widelands-data", None),
    ("hedgewars-data", None), ("colobot-common-sounds", None), ("megaglest-data", None),
    ("sonic-pi-samples", None), ("asterisk-moh-opsound-g722", None), ("bucklespring-data", None),
    ("0ad-data", None), ("redeclipse-data", None), ("supertuxkart-data", None), ("scratch", None),
    ("wesnoth-1.16-data", None), ("lmms-common", None),
]
ROOM_PACKAGES = [("guitarix-common", None), ("jconvolver-config-files", None), ("rakarrack", None)]

# Members of packaged zip archives to unpack: {package: (archive, member prefixes)}.
ARCHIVES = {"0ad-data": ("usr/share/games/0ad/mods/public/public.zip", ("audio/voice/", "audio/ambient/"))}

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
    "0ad-data": "CC-BY-SA-3.0", "gcin-voice": "CC-BY-3.0", "festvox-ru": "BSD-like (festvox-ru copyright)",
    "fillets-ng-data-nl": "GPL-2", "redeclipse-data": "CC-BY-SA-3.0",
    "supertuxkart-data": "per file (its copyright): CC0, public domain, CC-BY-3.0, CC-BY-SA-3.0, CC-BY-SA-4.0, GPL-2",
    "scratch": "CC-BY-SA-3.0", "wesnoth-1.16-data": "GPL-2+", "lmms-common": "GPL-2+",
    "guitarix-common": "GPL-2+", "jconvolver-config-files": "GPL-2+", "rakarrack": "GPL-2",
}
# megaglest units whose acknowledgement and selection lines are not a human voice.
MEGAGLEST_NOT_HUMAN = {"chicken", "bull", "thunderbird", "behemoth", "dragon", "evil_dragon", "ghost_armor",
                       "mummy", "anubis_warrior", "wild_sow", "flying_carpet", "genie", "cow", "daemon", "golem",
                       "pig"}
ZERO_AD_LANGUAGES = {"greek": "grc", "latin": "la", "napatan": "mero", "persian": "peo"}
# rakarrack's list 9 is invented, not measured.
RAKARRACK_ROOMS = ("1", "2", "3", "4", "5", "6", "7", "8", "10")

NOISE_KINDS = ("stationary", "babble", "traffic", "transient", "music", "nature", "effects")
# Words of a file or folder name that give a noise's kind, first match wins.
NOISE_KIND_WORDS = (
    ("babble", {"restaurant", "airport", "party", "crowd", "applause", "market", "trade", "tavern", "inn",
                "babble"}),
    ("traffic", {"car", "cars", "traffic", "motorcycle", "engine", "train", "city", "airplane", "boat", "ship",
                 "horn", "plane", "jet"}),
    ("transient", {"typing", "keyboard", "door", "click", "cough", "laugh", "sneeze", "footsteps", "steps",
                   "snap", "hammer", "hammering", "anvil", "clock", "knock", "drop", "clang", "saw", "sawing",
                   "woodcutting", "stonemason", "smith", "toolsmith", "pop", "rattle", "metronome", "shutterclick",
                   "slurp", "scream", "cry", "clap"}),
    ("stationary", {"rain", "wind", "hum", "fan", "machine", "machines", "noise", "waterfall", "stream", "river",
                    "creek", "water", "fire", "fireplace", "campfire", "vapour", "snow", "snowstorm", "windstorm",
                    "sewing", "static", "lava", "lavarumble", "furnace", "mill", "radio", "electro", "coastline",
                    "wave", "drones", "vinyl"}),
    ("nature", {"bird", "birds", "forest", "crickets", "nightcrickets", "night", "nightime", "morning", "day",
                "owl", "hawk", "frog", "cycadas", "animal", "sheep", "farm", "temperate", "tropical", "dayscape",
                "rooster", "wolf", "coyote", "boar", "horse", "donkey", "ox", "moose", "stag"}),
)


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
    noise_kind: str = ""


def _asterisk(root, package):
    voice = next((root / "usr/share/asterisk/sounds").iterdir())
    language = voice.name.split("_")[0]
    # The English and Spanish prompts are the same woman.
    speaker = "asterisk-" + voice.name.split("_", 3)[-1]
    for path in sorted(voice.rglob("*.g722")):
        yield Item(package, path, "speech", language, speaker, input_format="g722")


def _fillets(root, package, language):
    for path in sorted((root / "usr/share/games/fillets-ng/sound").glob(f"*/{language}/*.ogg")):
        # <level>-<role>-<line>.ogg or <role>-<line>.ogg; a few others are unnamed
        parts = path.stem.split("-")
        role = parts[1] if len(parts) == 3 else parts[0] if len(parts) == 2 else "other"
        speaker = f"fillets-{role}" if language == "cs" else f"fillets-{language}-{role}"
        yield Item(package, path, "speech", language, speaker)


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


def _zero_ad_voices(archive, package):
    """Unit lines of each civilisation, one female and one male voice each."""
    for civ in sorted(p for p in (archive / "audio/voice").iterdir() if p.name in ZERO_AD_LANGUAGES):
        for path in sorted((civ / "civ").glob("civ_*.ogg")):
            gender = path.stem.split("_")[1]
            yield Item(package, path, "speech", ZERO_AD_LANGUAGES[civ.name], f"0ad-{civ.name}-{gender}")


def _megaglest_voices(root, package):
    """Acknowledgement and selection lines of the human units of each faction."""
    techs = root / "usr/share/games/megaglest/techs"
    lines = [(p, f"{p.parts[-5]}-{p.parts[-3]}", p.parts[-3]) for p in techs.glob("*/factions/*/units/*/sounds/*")]
    lines += [(p, f"common-{p.stem.split('_ack')[0].split('_select')[0]}",
               p.stem.split("_ack")[0].split("_select")[0]) for p in techs.glob("*/commondata/sounds/*")]
    for path, voice, unit in sorted(lines):
        if ("_ack" in path.stem or "_select" in path.stem) and unit not in MEGAGLEST_NOT_HUMAN:
            yield Item(package, path, "speech", "en", f"megaglest-{voice}")


def _gcin(root, package):
    """Mandarin syllables of one voice (5.ogg); the other recording (3.ogg) is noisy."""
    for path in sorted((root / "usr/share/gcin-voice/ogg").glob("*/5.ogg")):
        yield Item(package, path, "speech", "zh", "gcin-5")


def _festvox_ru(root, package):
    for path in sorted((root / "usr/share/festival/voices/russian").glob("*/wav/*.wav")):
        yield Item(package, path, "speech", "ru", "festvox-ru-nsh")


def speech_items(roots, archives):
    yield from _asterisk(roots["asterisk-core-sounds-en-g722"], "asterisk-core-sounds-en-g722")
    yield from _asterisk(roots["asterisk-core-sounds-es-g722"], "asterisk-core-sounds-es-g722")
    yield from _asterisk(roots["asterisk-core-sounds-fr-g722"], "asterisk-core-sounds-fr-g722")
    yield from _asterisk(roots["asterisk-core-sounds-ru-g722"], "asterisk-core-sounds-ru-g722")
    yield from _fillets(roots["fillets-ng-data-cs"], "fillets-ng-data-cs", "cs")
    yield from _fillets(roots["fillets-ng-data-nl"], "fillets-ng-data-nl", "nl")
    yield from _tuxpaint(roots["tuxpaint-stamps-default"], "tuxpaint-stamps-default")
    yield from _klettres(roots["klettres-data"], "klettres-data")
    yield from _ktuberling(roots["ktuberling-data"], "ktuberling-data")
    yield from _hedgewars_voices(roots["hedgewars-data"], "hedgewars-data")
    yield from _zero_ad_voices(archives["0ad-data"], "0ad-data")
    yield from _megaglest_voices(roots["megaglest-data"], "megaglest-data")
    yield from _gcin(roots["gcin-voice"], "gcin-voice")
    yield from _festvox_ru(roots["festvox-ru"], "festvox-ru")


def _words(name):
    """Lower-case words of a file or folder name: camel case, '_', '-' and digits separate them."""
    spaced = re.sub(r"([a-z])([A-Z])", r"\1 \2", name)
    return [w for w in re.split(r"[^a-z]+", spaced.lower()) if w]


def noise_kind(category, path):
    """The kind of a noise file: music folders are music, keys are typing, otherwise its name decides."""
    if category in ("music", "instruments"):
        return "music"
    if category == "keyboard":
        return "transient"
    words = set(_words(pathlib.Path(path).stem)) | set(_words(category))
    for kind, keys in NOISE_KIND_WORDS:
        if words & keys:
            return kind
    return "effects" if category in ("effects", "human") else "nature"


def _files(package, base, pattern, category, input_format=""):
    for path in sorted(pathlib.Path(base).glob(pattern)):
        if path.is_file():
            yield Item(package, path, "noise", category=category, input_format=input_format,
                       noise_kind=noise_kind(category, path))


def noise_items(roots, blanket_dir, archives):
    """blanket_dir holds the loops extracted from blanket's resource bundle."""
    for path in sorted(pathlib.Path(blanket_dir).glob("*.ogg")):
        if path.stem not in RESERVED_BLANKET_LOOPS:
            yield Item("blanket", path, "noise", category=f"ambience-{path.stem}",
                       noise_kind=noise_kind("ambience", path))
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
    yield from _files("0ad-data", archives["0ad-data"] / "audio/ambient", "*/*.ogg", "ambience")
    yield from _files("redeclipse-data", roots["redeclipse-data"] / "usr/share/games/redeclipse/data/sounds/ambience",
                      "*.ogg", "ambience")
    yield from _files("supertuxkart-data", roots["supertuxkart-data"] / "usr/share/games/supertuxkart/data/sfx",
                      "*.ogg", "effects")
    scratch = roots["scratch"] / "usr/share/scratch/Media/Sounds"
    yield from _files("scratch", scratch / "Human", "*", "human")
    yield from _files("scratch", scratch / "Effects", "*", "effects")
    wesnoth_ambient = roots["wesnoth-1.16-data"] / "usr/share/games/wesnoth/1.16/data/core/sounds/ambient"
    yield from _files("wesnoth-1.16-data", wesnoth_ambient, "*.ogg", "ambience")
    lmms = roots["lmms-common"] / "usr/share/lmms/samples/misc"
    for name in ("applause01.ogg", "raving_crowd01.ogg"):
        yield from _files("lmms-common", lmms, name, "crowd")


def keyboard_items(roots):
    """Mechanical-keyboard key presses (<scancode>-0.wav) and releases (-1.wav)."""
    yield from _files("bucklespring-data", roots["bucklespring-data"] / "usr/share/buckle/wav",
                      "*.wav", "keyboard")


def room_items(roots):
    """Measured room impulse responses and rakarrack's reflection lists of real rooms (rendered on decoding)."""
    greathall = roots["guitarix-common"] / "usr/share/gx_head/sounds/greathall.wav"
    yield Item("guitarix-common", greathall, "room", category="greathall")
    street = roots["jconvolver-config-files"] / "usr/share/jconvolver/config-files/demo-reverbs"
    for side in ("L", "R"):
        yield Item("jconvolver-config-files", street / f"street2-{side}.wav", "room", category="street2")
    for number in RAKARRACK_ROOMS:
        path = roots["rakarrack"] / f"usr/share/rakarrack/{number}.rvb"
        yield Item("rakarrack", path, "room", category=f"rakarrack-{number}", input_format="rvb")
