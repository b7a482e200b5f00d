#!/usr/bin/env python3
"""Counts the instructions of the physics benchmarks' timed loops with callgrind and writes one
JSON file per benchmark program into bench/results/<machine>/.

Wall time on a shared machine is noisy; instruction counts repeat to the last few digits, so a
change that costs time shows in review as a changed count. Each benchmark keeps its timed loop in
functions of their own (StepRaw / StepEngine, RunFrames / RunSteps); callgrind collects only
inside them, and the inclusive totals of a pair give the ratio the targets are written against.

    python3 bench/count_instructions.py [--build build/release] [--machine NAME] [--only ragdolls|links|golems]

Runs take minutes (136 ragdolls under callgrind are the longest).
"""
import argparse
import fcntl
import datetime
import json
import os
import platform
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# program, output name, runs: (label, benchmark filter, (numerator, denominator) functions)
SUITES = {
    "ragdolls": (
        "bench_physics_ragdolls",
        "physics_ragdolls",
        [(f"{n} ragdolls", f"^BM_(RawBullet|EnginePhysicsStep)/{n}/", ("StepEngine", "StepRaw")) for n in (10, 50, 136)],
    ),
    "links": (
        "bench_links_frame",
        "links_frame",
        [("64 links, 100 bodies", "^BM_FrameOverPhysics/", ("RunFrames", "RunSteps"))],
    ),
    "golems": (
        "bench_golems_frame",
        "golems_frame",
        [("2 golems (12 + 30 blocks), 64 links, 100 bodies", "^BM_FrameOverPhysics/", ("RunFrames", "RunSteps"))],
    ),
}


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor()


def inclusive_counts(outfile, names):
    text = subprocess.run(
        ["callgrind_annotate", "--inclusive=yes", "--threshold=100", outfile],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    counts = {}
    for line in text.splitlines():
        m = re.match(r"\s*([\d,]+)\s+(?:\([^)]*\)\s+)?\S*?:?(.*)$", line)
        if not m:
            continue
        for name in names:
            if re.search(r"(^|::|\s)" + name + r"\(", m.group(2)) and name not in counts:
                counts[name] = int(m.group(1).replace(",", ""))
    missing = [n for n in names if n not in counts]
    if missing:
        sys.exit(f"callgrind_annotate of {outfile} does not list {missing}")
    return counts


def run(binary, bench_filter, names):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        cmd = ["valgrind", "--tool=callgrind", "--collect-atstart=no", f"--callgrind-out-file={out}"]
        cmd += [f"--toggle-collect=*{n}*" for n in names]
        report_file = os.path.join(tmp, "report.json")
        cmd += [binary, f"--benchmark_filter={bench_filter}"]
        subprocess.run(cmd + [f"--benchmark_out={report_file}", "--benchmark_out_format=json"], check=True,
                       capture_output=True, text=True)
        with open(report_file) as f:
            report = json.load(f)
        counters = {
            b["name"]: {k: v for k, v in b.items() if k not in ("run_name", "name", "family_index",
                                                                 "per_family_instance_index", "run_type",
                                                                 "repetitions", "repetition_index", "threads",
                                                                 "time_unit", "iterations")}
            for b in report.get("benchmarks", [])
        }
        return inclusive_counts(out, names), counters, cmd


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--machine", default=platform.node() or "unknown")
    ap.add_argument("--only", choices=sorted(SUITES))
    ap.add_argument("--out", help="folder for the JSON files (default bench/results/<machine>)")
    ap.add_argument("--case", action="append", help="only the cases whose label starts so (repeatable); "
                    "the file keeps its other cases")
    ap.add_argument("--commit", help="the commit the binaries were built from (default: HEAD, marked when the "
                    "tree has uncommitted changes)")
    args = ap.parse_args()
    rev = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT, capture_output=True, text=True).stdout.strip()
    # The results themselves do not make the measured tree differ from its commit.
    dirty = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no", "--", ".", ":!bench/results"],
                           cwd=ROOT, capture_output=True, text=True).stdout.strip()
    if args.commit:
        rev, dirty = args.commit, ""
    outdir = args.out or os.path.join(ROOT, "bench", "results", args.machine)
    os.makedirs(outdir, exist_ok=True)
    for key, (program, name, runs) in SUITES.items():
        if args.only and key != args.only:
            continue
        binary = os.path.join(os.path.abspath(args.build), "bench", program)
        for label, bench_filter, (num, den) in runs:
            if args.case and not any(label.startswith(c) for c in args.case):
                continue
            counts, counters, cmd = run(binary, bench_filter, (num, den))
            result = {
                "case": label,
                "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
                "commit": rev + ("+uncommitted" if dirty else ""),
                "command": " ".join(cmd[:1] + [c for c in cmd[1:] if not c.startswith("--callgrind-out-file")])
                .replace(binary, os.path.join(args.build, "bench", program)),
                "instructions": counts,
                "ratio": f"{num} / {den}",
                "value": round(counts[num] / counts[den], 4),
                "benchmark_output": counters,
            }
            print(f"{program} {label}: {num}/{den} = {result['value']:.4f}", flush=True)
            record(os.path.join(outdir, name + ".json"), program, args.machine, result, [r[0] for r in runs])


# Each case is written as soon as it is counted, into the file's list in the suite's order, so
# cases counted by separate runs (the long ones in parallel) end up in one file.
def record(path, program, machine, result, order):
    with open(os.path.join(tempfile.gettempdir(), "count_instructions.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        doc = {"runs": []}
        if os.path.exists(path):
            with open(path) as f:
                doc = json.load(f)
        runs = [r for r in doc.get("runs", []) if r.get("case") != result["case"]] + [result]
        runs.sort(key=lambda r: order.index(r["case"]) if r["case"] in order else len(order))
        doc = {"program": program, "machine": machine, "cores": os.cpu_count(), "cpu": cpu_model(), "runs": runs}
        with open(path, "w") as f:
            json.dump(doc, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
