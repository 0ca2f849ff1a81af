#!/usr/bin/env python3
"""The full list's fill in C++ and in plain Python, side by side in one run.

For each list size, bench_stlist writes the answer it benchmarks and the rows
it builds from it; the Python baseline must build the very same rows from the
same bytes (else the comparison is void and this stops). Then both are timed
and the medians and their ratio printed.

Run (under the build lock, so no compile skews it):
  flock /tmp/kestrova-build.lock bench/stlist_vs_python.py [build/release/bench/bench_stlist]
"""
import json
import pathlib
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import stlist_baseline  # noqa: E402

SIZES = (300, 5000)


def cpp_medians(bench):
    output = subprocess.run(
        [bench, "--benchmark_filter=BM_ParseFilterFillDefaultSort", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    medians = {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            stocks = int(entry["run_name"].split("/")[1])
            scale = {"ms": 1, "us": 1e-3, "ns": 1e-6}[entry["time_unit"]]
            medians[stocks] = entry["real_time"] * scale
    return medians


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    bench = sys.argv[1] if len(sys.argv) > 1 else str(root / "build/release/bench/bench_stlist")
    answers = {}
    with tempfile.TemporaryDirectory() as directory:
        for stocks in SIZES:
            path = pathlib.Path(directory) / f"answer{stocks}.json"
            subprocess.run([bench, f"--write_answer={path}", f"--stocks={stocks}"], check=True)
            answers[stocks] = path.read_text(encoding="ascii")
            cpp_rows = pathlib.Path(str(path) + ".rows.tsv").read_text(encoding="utf-8")
            python_rows = stlist_baseline.rows_text(stlist_baseline.fill_rows(answers[stocks]))
            if cpp_rows != python_rows:
                sys.exit(f"{stocks} stocks: the Python baseline builds other rows than the C++ fill")
    cpp = cpp_medians(bench)
    print(f"{'stocks':>6} {'C++ ms':>9} {'Python ms':>10} {'Python/C++':>11}")
    for stocks in SIZES:
        python = stlist_baseline.median_ms(answers[stocks])
        print(f"{stocks:>6} {cpp[stocks]:>9.3f} {python:>10.3f} {python / cpp[stocks]:>10.1f}x")


if __name__ == "__main__":
    main()
