#!/usr/bin/env python3
"""Runs the benchmarks that compare Kelmar with the system's own tools and writes their figures
into the README's table, between its two markers; nothing in that table is typed by hand.

    scripts/bench_figures.py                  # every compared bench, the README rewritten
    scripts/bench_figures.py --runs 25 find   # one bench, 25 paired runs a figure
    scripts/bench_figures.py --no-readme      # the table on standard output only

Each bench prints lines `figure | WHAT | MINE ms | ANCHOR COMMAND | ANCHOR ms | RATIO | goal G`
(a figure next to its anchor, medians of paired runs, the anchor run with LC_ALL=C; the ratio
may be followed by the lowest and the highest ratio of the pairs) and
`figure-value | WHAT | VALUE` (a figure of its own). The whole output of each bench is kept in
build/release/bench/figures-NAME.txt. Run it from a release build (cmake --preset release &&
cmake --build --preset release); the window's figures use SDL_VIDEODRIVER=dummy unless it is set.
"""

import argparse
import datetime
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEGIN = "<!-- figures: written by scripts/bench_figures.py from the benches' output -->"
END = "<!-- figures: end -->"
BENCHES = ["index", "find", "print", "sort", "startup", "terminal", "interchange", "journal"]


def run_bench(build, name, runs):
    program = build / "bench" / f"kelmar_{name}_bench"
    if not program.exists():
        sys.exit(f"{program} is missing: build the release preset first")
    environment = dict(os.environ, KELMAR_BENCH_RUNS=str(runs))
    environment.setdefault("SDL_VIDEODRIVER", "dummy")
    environment.setdefault("SDL_AUDIODRIVER", "dummy")
    print(f"running {program.name} ...", file=sys.stderr, flush=True)
    done = subprocess.run([str(program)], env=environment, capture_output=True, text=True)
    (build / "bench" / f"figures-{name}.txt").write_text(done.stdout + done.stderr)
    if done.returncode != 0:
        sys.exit(f"{program.name} failed:\n{done.stderr}")
    return done.stdout


def rows_of(output):
    rows = []
    for line in output.splitlines():
        fields = [field.strip() for field in line.split("|")]
        if fields[0] == "figure" and len(fields) == 7:
            _, what, mine, anchor, anchor_ms, ratio, goal = fields
            goal = goal.removeprefix("goal ").strip()
            if goal == "-":
                goal, met = "", ""
            else:
                # The ratio may be followed by the pairs' spread, "(LOWEST-HIGHEST)".
                met = "yes" if float(ratio.split()[0]) <= float(goal) else "**no**"
            rows.append(f"| {what} | {mine} | `{anchor}` | {anchor_ms} | {ratio} | {goal} | {met} |")
        elif fields[0] == "figure-value" and len(fields) == 3:
            rows.append(f"| {fields[1]} | {fields[2]} | | | | | |")
    return rows


def table(rows, runs):
    load = os.getloadavg()[0]
    taken = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    lines = [
        BEGIN,
        "",
        f"Taken {taken} on {os.cpu_count()} cores (load average {load:.1f}), release build; "
        f"each figure the median of {runs} paired runs, ours and the anchor's one after the other.",
        "",
        "| what | Kelmar | anchor (tools run with LC_ALL=C) | anchor | ratio | goal (ratio at most) | met |",
        "|---|---|---|---|---|---|---|",
        *rows,
        "",
        END,
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("benches", nargs="*", default=BENCHES, help="of " + ", ".join(BENCHES))
    parser.add_argument("--runs", type=int, default=15, help="paired runs a figure (15)")
    parser.add_argument("--build", type=pathlib.Path, default=ROOT / "build" / "release")
    parser.add_argument("--no-readme", action="store_true", help="print the table only")
    arguments = parser.parse_args()
    rows = []
    for name in arguments.benches:
        rows += rows_of(run_bench(arguments.build, name, arguments.runs))
    written = table(rows, arguments.runs)
    if arguments.no_readme:
        print(written)
        return
    readme = ROOT / "README.md"
    text = readme.read_text()
    if BEGIN not in text or END not in text:
        sys.exit("README.md has no figures markers")
    before, rest = text.split(BEGIN, 1)
    _, after = rest.split(END, 1)
    readme.write_text(before + written + after)
    print(written)


if __name__ == "__main__":
    main()
