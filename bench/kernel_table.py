#!/usr/bin/env python3
"""The medians of bench/run-kernels' rounds as a Markdown table.

   bench/kernel_table.py DIRECTORY

Reads DIRECTORY/KERNEL-ROUND.json (Google Benchmark's JSON) and prints, for
each corpus, operation and path of ours (the boxes' runs, "box", and UTF-16
text, "text"), the median GB/s with each kernel and its ratio to the
fastest peer (the peer whose median over every run is highest).
"""
import collections
import glob
import json
import os
import statistics
import sys

CORPORA = ["prose", "query", "multilingual", "random", "clean"]
OPERATIONS = ["encode", "form", "decode"]
KERNELS = ["scalar", "sse2", "avx2", "avx512"]
PEERS = ["boost", "qt-bytearray", "qt-qurl", "curl"]
PATHS = {"corvuna-box": "box", "corvuna-text": "text"}


def medians(directory):
    runs = collections.defaultdict(list)
    for path in glob.glob(os.path.join(directory, "*-*.json")):
        kernel = os.path.basename(path).split("-")[0]
        with open(path, encoding="utf-8") as file:
            for run in json.load(file)["benchmarks"]:
                if not run.get("error_occurred"):
                    name = run["name"].replace("/real_time", "")
                    runs[kernel, name].append(run["bytes_per_second"])
    return {key: statistics.median(values) for key, values in runs.items()}


def main():
    median = medians(sys.argv[1])
    kernels = [k for k in KERNELS if any(kernel == k for kernel, _ in median)]
    print("| corpus | op | path | " + " | ".join(kernels) + " | fastest peer, GB/s |")
    print("|---|---|---|" + "---:|" * len(kernels) + "---|")
    for corpus in CORPORA:
        for op in OPERATIONS:
            name = f"{corpus}/16MiB/{op}/"
            peer, best = "-", 0.0
            for candidate in PEERS:
                speeds = [median[k, name + candidate] for k in kernels if (k, name + candidate) in median]
                if speeds and statistics.median(speeds) > best:
                    peer, best = candidate, statistics.median(speeds)
            for path, label in PATHS.items():
                cells = []
                for kernel in kernels:
                    speed = median.get((kernel, name + path))
                    cells.append(f"{speed / 1e9:.2f} ({speed / best:.1f}×)" if speed and best else "-")
                print(f"| {corpus} | {op} | {label} | " + " | ".join(cells) +
                      f" | {best / 1e9:.2f} ({peer}) |")


if __name__ == "__main__":
    main()
