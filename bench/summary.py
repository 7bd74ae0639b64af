#!/usr/bin/env python3
"""One table of every benchmark figure beside its baseline.

    summary.py [--baseline bench/baseline.json] [--save-baseline] [--batch BATCH_OUTPUT] RESULT.json...

Each RESULT.json is Google Benchmark's --benchmark_format=json output of one program (named after the
file, without .json). A figure is the CPU time of one iteration, the median one when the program
ran with repetitions (for the process benchmark of
batch_process_bench.sh: the median wall time). Beside it stand
  - the decoding of the same bytes that the program measures beside itself (its DecodeCp932* or
    Decode*File benchmark, else its Iconv* one), as "x decode": the figure in units of that decoding;
  - the figure stored in the baseline file, with the change in per cent, and the change of the
    figure in units of the decoding (both runs' own); that change (the plain one where there is no
    decoding beside it) above +15 % is marked "SLOWER", below -15 % "faster".
--save-baseline writes the figures of this run into the baseline file.
"""
import argparse
import json
import os
import re
import sys

SLOWER = 15.0  # per cent

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_program(path):
    with open(path) as f:
        data = json.load(f)
    program = os.path.basename(path)[: -len(".json")] if path.endswith(".json") else os.path.basename(path)
    rows, medians = [], []
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        ns = b["cpu_time"] * UNIT_NS[b.get("time_unit", "ns")]
        name = b.get("run_name", b["name"])
        if b.get("run_type", "iteration") == "iteration":
            rows.append((f"{program}/{name}", name, ns))
        elif b.get("aggregate_name") == "median":
            medians.append((f"{program}/{name}", name, ns))
    # With repetitions, the median of each benchmark stands for it.
    rows = medians or rows
    return program, rows


def reference_of(rows):
    """The program's own decoding of the file's bytes: DecodeCp932* or Decode*File, else Iconv*."""
    for pattern in (r"^BM_DecodeCp932", r"^BM_Decode\w*File$", r"^BM_Iconv"):
        for key, name, ns in rows:
            if re.search(pattern, name):
                return key, ns
    return None, None


def read_batch(path):
    """Rows "| label | median ms | fastest ms | peak RSS KiB |" of batch_process_bench.sh."""
    rows = []
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 4 and re.fullmatch(r"[0-9.]+", cells[1]):
                label = re.sub(r"\s*\(.*\)$", "", cells[0])
                rows.append((f"batch/{label}", label, float(cells[1]) * 1e6))
    return rows


def text_of(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("results", nargs="*")
    parser.add_argument("--baseline", default=os.path.join(here, "baseline.json"))
    parser.add_argument("--save-baseline", action="store_true")
    parser.add_argument("--batch")
    args = parser.parse_args()

    groups = []  # (rows, reference key, reference ns)
    for path in args.results:
        _, rows = read_program(path)
        groups.append((rows, *reference_of(rows)))
    if args.batch and os.path.exists(args.batch):
        rows = read_batch(args.batch)
        ref = next(((k, ns) for k, name, ns in rows if name.startswith("iconv")), (None, None))
        groups.append((rows, *ref))

    saved = {}
    if os.path.exists(args.baseline):
        with open(args.baseline) as f:
            saved = json.load(f).get("cpu_ns", {})

    header = (f"{'benchmark':<52} {'figure':>10} {'x decode':>9} {'baseline':>10} {'change':>8}"
              f" {'x decode change':>16}")
    print(header)
    print("-" * len(header))
    slower = 0
    figures = {}
    for rows, ref_key, ref_ns in groups:
        for key, name, ns in rows:
            figures[key] = ns
            if key == ref_key:
                ratio = "(ref)"
            elif ref_ns:
                ratio = f"{ns / ref_ns:.2f}"
            else:
                ratio = "-"
            base, change, ratio_change, mark = "-", "-", "-", ""
            if key in saved and saved[key] > 0:
                base = text_of(saved[key])
                pct = (ns / saved[key] - 1.0) * 100.0
                change = f"{pct:+.1f}%"
                # On a shared machine the decoding beside it slows down alike, so the figure in
                # units of that decoding is what tells a slower program from a busier machine.
                judged = pct
                if ref_ns and key != ref_key and saved.get(ref_key, 0) > 0:
                    judged = ((ns / ref_ns) / (saved[key] / saved[ref_key]) - 1.0) * 100.0
                    ratio_change = f"{judged:+.1f}%"
                if judged > SLOWER:
                    mark, slower = "  SLOWER", slower + 1
                elif judged < -SLOWER:
                    mark = "  faster"
            print(f"{key:<52} {text_of(ns):>10} {ratio:>9} {base:>10} {change:>8} {ratio_change:>16}{mark}")
    if not saved:
        print(f"(no saved baseline: {os.path.relpath(args.baseline)}; write one with --save-baseline)")
    elif slower:
        print(f"{slower} figure(s) more than {SLOWER:.0f} % slower than the saved baseline")

    if args.save_baseline:
        with open(args.baseline, "w") as f:
            json.dump({"note": "CPU time of one iteration in ns (process benchmarks: median wall time)",
                       "cpu_ns": {k: round(v, 1) for k, v in sorted(figures.items())}}, f, indent=1)
            f.write("\n")
        print(f"baseline saved: {os.path.relpath(args.baseline)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
