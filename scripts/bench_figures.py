#!/usr/bin/env python3
"""Runs the benchmarks that compare Kelmar with the system's own tools and writes their figures
into the README's table, between its two markers; nothing in that table is typed by hand.

    scripts/bench_figures.py                  # every compared bench, the README rewritten
    scripts/bench_figures.py --runs 25 find   # one bench, 25 paired runs a figure
    scripts/bench_figures.py --no-readme      # the table on standard output only

Each bench prints lines
`figure | WHAT | MINE ms | ANCHOR COMMAND | ANCHOR ms | RATIO | LOWEST to HIGHEST | goal G` (a
figure next to its anchor, medians of paired runs, the ratio the median of the pairs' ratios with
the lowest and the highest of them, the anchor run with LC_ALL=C) and `figure-value | WHAT |
VALUE` (a figure of its own). The load average of the machine is read at the start and at the
end of each bench and shown beside its figures; before each bench the script waits (three minutes
at most) for the load to fall below 1, and a bench that starts at a load of 1 or more is marked as
taken under load. The load at the end counts the bench's own threads. The whole output of each bench is kept in build/release/bench/figures-NAME.txt.
Run it from a release build (cmake --preset release && cmake --build --preset release), on a
machine that does nothing else; the window's figures use SDL_VIDEODRIVER=dummy unless it is set.
"""

import argparse
import datetime
import os
import pathlib
import subprocess
import sys
import time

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


# A load average from which a figure counts as taken while the machine did other work.
BUSY_LOAD = 1.0
LONGEST_WAIT_FOR_QUIET_S = 180


def load_after_waiting_for_quiet():
    """The load average once it is below BUSY_LOAD, or after the longest wait."""
    waited = 0
    while os.getloadavg()[0] >= BUSY_LOAD and waited < LONGEST_WAIT_FOR_QUIET_S:
        time.sleep(5)
        waited += 5
    return os.getloadavg()[0]


def load_text(loads):
    start, end = loads
    text = f"{start:.1f} to {end:.1f}"
    return text + " (under load)" if start >= BUSY_LOAD else text


def rows_of(output, loads):
    rows = []
    load = load_text(loads)
    for line in output.splitlines():
        fields = [field.strip() for field in line.split("|")]
        if fields[0] == "figure" and len(fields) in (7, 8):
            what, mine, anchor, anchor_ms, ratio = fields[1:6]
            spread = fields[6] if len(fields) == 8 else "-"
            # A bench of its own may give the spread after the ratio, "RATIO (LOWEST-HIGHEST)".
            if " " in ratio:
                ratio, spread = ratio.split(" ", 1)
                spread = spread.strip("()").replace("-", " to ")
            goal = fields[-1].removeprefix("goal ").strip()
            if goal == "-":
                goal, met = "", ""
            else:
                met = "yes" if float(ratio) <= float(goal) else "**no**"
            spread = "" if spread == "-" else spread
            rows.append(
                f"| {what} | {mine} | `{anchor}` | {anchor_ms} | {ratio} | {spread} | {goal} | {met} "
                f"| {load} |"
            )
        elif fields[0] == "figure-value" and len(fields) == 3:
            rows.append(f"| {fields[1]} | {fields[2]} | | | | | | | {load} |")
    return rows


def table(rows, runs, highest_load):
    taken = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    busy = (
        f" Some benches started while the machine did other work (a load average up to "
        f"{highest_load:.1f}): their figures move from run to run and are marked so."
        if highest_load >= BUSY_LOAD
        else ""
    )
    lines = [
        BEGIN,
        "",
        f"Taken {taken} on {os.cpu_count()} cores, release build; each figure the median of "
        f"{runs} paired runs, ours and the anchor's one right after the other, the order taking "
        f"turns; the ratio is the median of the pairs' ratios, shown with the lowest and the "
        f"highest of them, and the load is the machine's load average (1 minute) at the start "
        f"of the bench (after waiting up to {LONGEST_WAIT_FOR_QUIET_S // 60} minutes for it to "
        f"fall below {BUSY_LOAD:.0f}) and at its end, which counts the bench's own threads."
        f"{busy}",
        "",
        "| what | Kelmar | anchor (tools run with LC_ALL=C) | anchor | ratio | the pairs' ratios "
        "| goal (ratio at most) | met | load |",
        "|---|---|---|---|---|---|---|---|---|",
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
    highest_load = 0.0
    for name in arguments.benches:
        before = load_after_waiting_for_quiet()
        output = run_bench(arguments.build, name, arguments.runs)
        loads = [before, os.getloadavg()[0]]
        highest_load = max(highest_load, before)
        rows += rows_of(output, loads)
    written = table(rows, arguments.runs, highest_load)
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
