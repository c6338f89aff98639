"""Downloads Debian packages without installing them and unpacks them into the cache."""
import pathlib
import re
import subprocess
import tempfile

KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


def debian_mirror():
    """The first non-security Debian mirror this machine's apt already uses."""
    sources = sorted(pathlib.Path("/etc/apt/sources.list.d").glob("*.sources"))
    plain = pathlib.Path("/etc/apt/sources.list")
    lines = []
    for path in sources + ([plain] if plain.exists() else []):
        lines += path.read_text().splitlines()
    for line in lines:
        if "security" in line:
            continue
        m = re.match(r"^\s*URIs:\s*(\S+)", line) or re.match(r"^\s*deb\s+(?:\[[^]]*\]\s+)?(\S+)", line)
        if m:
            return m.group(1)
    raise RuntimeError("no Debian mirror configured in /etc/apt")


def _download(names, dest, suite):
    """apt-get download into dest; suite None uses the machine's own sources."""
    with tempfile.TemporaryDirectory() as tmp:
        opts = ["-o", "APT::Sandbox::User=root"]
        if suite:
            tmpdir = pathlib.Path(tmp)
            (tmpdir / "lists/partial").mkdir(parents=True)
            (tmpdir / "cache/archives/partial").mkdir(parents=True)
            src = tmpdir / "sources.list"
            src.write_text(f"deb [signed-by={KEYRING}] {debian_mirror()} {suite} main\n")
            opts += ["-o", f"Dir::Etc::SourceList={src}", "-o", "Dir::Etc::SourceParts=/dev/null",
                    "-o", f"Dir::State::Lists={tmpdir / 'lists'}", "-o", f"Dir::Cache={tmpdir / 'cache'}",
                    "-o", "APT::Get::List-Cleanup=0"]
            subprocess.run(["apt-get", *opts, "update", "-q"], check=True, stdout=subprocess.DEVNULL)
        download = ["apt-get", *opts, "download", "-q", *names]
        if subprocess.run(download, cwd=dest, stdout=subprocess.DEVNULL).returncode != 0:
            # A fresh machine may not have read its package lists yet.
            subprocess.run(["apt-get", *opts, "update", "-q"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(download, check=True, cwd=dest, stdout=subprocess.DEVNULL)


def fetch_packages(packages, cache):
    """Returns {package: unpacked root}; packages is a list of (name, suite or None)."""
    debs = pathlib.Path(cache) / "debs"
    roots = pathlib.Path(cache) / "unpacked"
    debs.mkdir(parents=True, exist_ok=True)
    roots.mkdir(parents=True, exist_ok=True)
    have = lambda name: sorted(debs.glob(f"{name}_*.deb"))
    for suite in sorted({s or "" for _, s in packages}):
        missing = [n for n, s in packages if (s or "") == suite and not have(n)]
        if missing:
            print(f"corpus: downloading {' '.join(missing)}", flush=True)
            _download(missing, debs, suite or None)
    result = {}
    for name, _ in packages:
        root = roots / name
        if not (root / ".unpacked").exists():
            subprocess.run(["dpkg-deb", "-x", str(have(name)[-1]), str(root)], check=True)
            (root / ".unpacked").touch()
        result[name] = root
    return result
