"""Builds the corpus: download, unpack, decode, measure, filter, split, index."""
import concurrent.futures
import hashlib
import json
import pathlib
import subprocess
import zipfile

from ..metrics.levels import active_power_db
from . import decode, quality, rooms, sources
from .fetch import fetch_packages
from .split import assign_splits

# A clip is dropped when any of these holds.
MAX_CLIPPED_FRACTION = 0.002   # samples at or beyond 0.99 of full scale
MAX_PEAK = 2.0                 # decodes peaking above +6 dBFS are damaged
MIN_SNR_DB = 25.0              # loud frames over the noise floor
MIN_BANDWIDTH_HZ = 4000.0      # narrowband (8 kHz) recordings
MIN_SECONDS = 0.25
MIN_NOISE_LEVEL_DB = -60.0     # near-silent noise files carry nothing
JOBS = 4
BATCH = 40                     # files per ffmpeg run


def _hash(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def _measure(item, x):
    m = {"seconds": len(x) / decode.RATE, "peak": float(abs(x).max()) if len(x) else 0.0}
    if len(x) and item.kind == "speech":
        m.update(clipped=quality.clipped_fraction(x), snr_db=quality.estimated_snr_db(x),
                 bandwidth_hz=quality.bandwidth_hz(x, decode.RATE),
                 level_db=active_power_db(x, decode.RATE))
    elif len(x) and item.kind == "room":
        m.update(rt60_s=rooms.rt60_seconds(x, decode.RATE))
    elif len(x):
        m.update(level_db=active_power_db(x, decode.RATE))
    return m


def _paths(item, digest, cache):
    out = cache / "wav" / item.kind / item.package / f"{digest[:20]}.wav"
    return out, out.with_suffix(".json")


def _metadata(item, digest, cache):
    return {"wav": str(_paths(item, digest, cache)[0].relative_to(cache)), "source": str(item.path),
            "package": item.package, "license": sources.LICENSES[item.package], "kind": item.kind,
            "language": item.language, "speaker": item.speaker, "category": item.category,
            "noise_kind": item.noise_kind, "sha256": digest}


def _entry(item, digest, cache, x):
    out, sidecar = _paths(item, digest, cache)
    out.parent.mkdir(parents=True, exist_ok=True)
    entry = _metadata(item, digest, cache)
    if x is None:
        entry.update(seconds=0.0, undecodable=True)
    else:
        decode.write_pcm16(out, x)
        entry.update(_measure(item, x))
    sidecar.write_text(json.dumps(entry))
    return entry


def _decode_each(batch):
    if batch[0][0].kind == "room":
        return [_load_room(item) for item, _ in batch]
    try:
        return decode.decode_float_batch([(i.path, i.input_format) for i, _ in batch])
    except subprocess.CalledProcessError:
        signals = []
        for item, _ in batch:
            try:
                signals.append(decode.decode_float(item.path, item.input_format))
            except subprocess.CalledProcessError:
                signals.append(None)
        return signals


def _load_room(item):
    try:
        return rooms.load_room(item.path, item.input_format, decode.RATE)
    except (OSError, ValueError, RuntimeError):
        return None


def _process_batch(batch, cache):
    return [_entry(item, digest, cache, x) for (item, digest), x in zip(batch, _decode_each(batch))]


def drop_reason(entry):
    """Why a decoded file is unusable, or None."""
    if entry.get("undecodable"):
        return "undecodable"
    if entry["kind"] == "room":
        return None
    if entry["seconds"] < MIN_SECONDS:
        return "too short"
    if entry["kind"] == "noise":
        return "silent" if entry["level_db"] < MIN_NOISE_LEVEL_DB else None
    if entry["peak"] > MAX_PEAK or entry["clipped"] > MAX_CLIPPED_FRACTION:
        return "clipped"
    if entry["bandwidth_hz"] < MIN_BANDWIDTH_HZ:
        return "narrowband"
    if entry["snr_db"] < MIN_SNR_DB:
        return "noisy"
    return None


def _extract_blanket(root, cache):
    out = cache / "blanket"
    if not (out / ".extracted").exists():
        out.mkdir(parents=True, exist_ok=True)
        bundle = str(root / sources.BLANKET_RESOURCE)
        names = subprocess.run(["gresource", "list", bundle], check=True, capture_output=True,
                               text=True).stdout.split()
        for name in names:
            if name.startswith(sources.BLANKET_PREFIX) and name.endswith(".ogg"):
                data = subprocess.run(["gresource", "extract", bundle, name], check=True,
                                      capture_output=True).stdout
                (out / pathlib.Path(name).name).write_bytes(data)
        (out / ".extracted").touch()
    return out


def _extract_archives(roots, cache):
    """{package: folder} holding the wanted members of each package's zip archive."""
    folders = {}
    for package, (archive, prefixes) in sources.ARCHIVES.items():
        out = cache / "extracted" / package
        if not (out / ".extracted").exists():
            with zipfile.ZipFile(roots[package] / archive) as z:
                for info in z.infolist():
                    # Only plain relative member names: no absolute paths, no '..'.
                    name = pathlib.PurePosixPath(info.filename)
                    if (info.filename.startswith(prefixes) and not info.is_dir() and not name.is_absolute()
                            and ".." not in name.parts):
                        z.extract(info, out)
            (out / ".extracted").touch()
        folders[package] = out
    return folders


def build(cache):
    cache = pathlib.Path(cache)
    packages = sources.SPEECH_PACKAGES + sources.NOISE_PACKAGES + sources.ROOM_PACKAGES
    roots = fetch_packages(list(dict.fromkeys(packages)), cache)
    blanket = _extract_blanket(roots["blanket"], cache)
    archives = _extract_archives(roots, cache)
    items = (list(sources.speech_items(roots, archives)) + list(sources.noise_items(roots, blanket, archives))
             + list(sources.keyboard_items(roots)) + list(sources.room_items(roots)))
    seen, unique, duplicates = set(), [], 0
    for item in items:
        digest = _hash(item.path)
        if digest in seen:
            duplicates += 1
            continue
        seen.add(digest)
        unique.append((item, digest))
    print(f"corpus: {len(unique)} unique files ({duplicates} duplicates skipped)", flush=True)
    # Measurements are cached per file; who speaks in it is taken afresh from sources.
    entries = [{**json.loads(_paths(i, d, cache)[1].read_text()), **_metadata(i, d, cache)}
               for i, d in unique if _paths(i, d, cache)[1].exists()]
    pending = [(i, d) for i, d in unique if not _paths(i, d, cache)[1].exists()]
    # Rooms are read in Python, everything else by ffmpeg: a batch holds one or the other.
    batches = []
    for group in ([p for p in pending if p[0].kind == "room"], [p for p in pending if p[0].kind != "room"]):
        batches += [group[k:k + BATCH] for k in range(0, len(group), BATCH)]
    with concurrent.futures.ProcessPoolExecutor(JOBS) as pool:
        for done in pool.map(_process_batch, batches, [cache] * len(batches)):
            entries += done
    entries.sort(key=lambda e: e["wav"])
    for entry in entries:
        entry["dropped"] = drop_reason(entry)
    assign_splits(entries)
    index = {"rate": decode.RATE, "entries": entries}
    # Written aside and renamed: trainers may be reading the index meanwhile.
    (cache / "index.json.partial").write_text(json.dumps(index, indent=0))
    (cache / "index.json.partial").rename(cache / "index.json")
    return index
