"""CPU cost of the library against WebRTC NS, as ratios taken within each run of cost_bench.

    /usr/bin/python3 bench/cost_ratios.py [--runs 5] BUILD [BUILD ...]

Runs `BUILD/bench/cost_bench` --runs times for each build folder, the builds
taking turns, keeps the processing-loop benchmarks of both modes and WebRTC
NS's, divides each mode's CPU seconds per second of audio by WebRTC NS's of
the same rate and run, and prints per build the median and range over the runs.
"""
import argparse
import json
import pathlib
import statistics
import subprocess
from collections import defaultdict

MODES = {2: "noise cancellation", 1: "voice isolation"}
RATES = (16000, 48000)
FILTER = "BM_CpuPerAudioSecond|BM_WebRtcNsCpuPerAudioSecond"


def one_run(build):
    """{benchmark name: CPU seconds per second of audio} of one cost_bench run."""
    out = subprocess.run([str(pathlib.Path(build) / "bench" / "cost_bench"), f"--benchmark_filter={FILTER}",
                          "--benchmark_format=json", "--benchmark_min_time=1"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"]: b["cpu_per_audio_s"] for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+", help="build folders with bench/cost_bench")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    results = {build: defaultdict(list) for build in args.builds}
    for _ in range(args.runs):
        for build in args.builds:
            cost = one_run(build)
            for rate in RATES:
                webrtc = cost[f"BM_WebRtcNsCpuPerAudioSecond/{rate}"]
                results[build][("WebRTC NS", rate, "s")].append(webrtc)
                for mode, name in MODES.items():
                    mine = cost[f"BM_CpuPerAudioSecond/{mode}/{rate}"]
                    results[build][(name, rate, "s")].append(mine)
                    results[build][(name, rate, "x")].append(mine / webrtc)
    for build, table in results.items():
        print(f"{build} ({args.runs} runs): median (min-max)")
        for (name, rate, unit), values in sorted(table.items(), key=lambda item: (item[0][1], item[0][0])):
            label = "CPU s per s of audio" if unit == "s" else "x WebRTC NS"
            print(f"  {rate:5d} Hz  {name:18s} {label:20s} {statistics.median(values):.4g} "
                  f"({min(values):.4g}-{max(values):.4g})")


if __name__ == "__main__":
    main()
