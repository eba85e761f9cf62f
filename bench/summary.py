#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the frame benchmarks of one run of knob_bench (its JSON output) as
tables: the median time of a frame per benchmark beside DoIt_Fast, the ratios
that the renderer's speed is judged by, and the sweep of picture sizes in
nanoseconds an output pixel.

    bench/summary.py build/bench/bench/knob_bench.json

Exits with 1 where a benchmark failed or none gave a result."""
import json
import sys

# The rows always shown, in this order; any other benchmark of a frame
# follows them.
ROWS = [
    "DoIt_Reference",
    "DoIt_Fast",
    "DoIt_Fast_QuarterTurns",
    "DoIt_Fast128",
    "DoIt_Fast128_QuarterTurns",
    "Peer_Qt5_QPainter_Smooth",
    "Peer_Qt5_QPainter_Smooth_Premultiplied",
    "Peer_pixman_Bilinear",
    "Peer_cairo_Good",
    "Peer_OpenCV_warpAffine_Linear",
    "Limit_Qt5_QPainter_Nearest",
    "Limit_OneReadAPixel",
    "Limit_WriteTheFrame",
]
FAST = "DoIt_Fast"
REFERENCE = "DoIt_Reference"
QT_FASTEST = "Peer_Qt5_QPainter_Smooth_Premultiplied"
PREFIXES = ("DoIt", "Library_", "Peer_", "Limit_")
SWEEPS = ("Sweep_DoIt", "Sweep_Qt5")
MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load(path):
    with open(path) as f:
        results = json.load(f)
    medians, spreads, errors, order = {}, {}, {}, []
    for entry in results.get("benchmarks", []):
        name = entry.get("run_name", entry.get("name"))
        if name not in order:
            order.append(name)
        if entry.get("error_occurred"):
            errors[name] = entry.get("error_message", "error")
        elif entry.get("aggregate_name") == "median":
            medians[name] = entry
        elif entry.get("run_type") == "iteration" and name not in medians:
            medians[name] = entry  # a run without repetitions: its one result
        elif entry.get("aggregate_name") == "cv":
            spreads[name] = entry["real_time"] * 100
    return medians, spreads, errors, order


def main():
    medians, spreads, errors, order = load(sys.argv[1])

    def us(name):
        entry = medians[name]
        return entry["real_time"] * MICROSECONDS[entry["time_unit"]]

    def slowest(*names):
        found = [medians[n]["slowest_us"] for n in names if n in medians and "slowest_us" in medians[n]]
        return max(found) if found else None

    rows = ROWS + [n for n in order if n not in ROWS and n.startswith(PREFIXES)]
    fast = us(FAST) if FAST in medians else None
    width = max(len(n) for n in rows)
    print(f"{'benchmark':<{width}}  {'median us/frame':>15}  {'fast/row':>8}  {'spread':>6}  per angle: median, slowest")
    for name in rows:
        if name in medians:
            ratio = f"{fast / us(name):8.3f}" if fast is not None else f"{'-':>8}"
            spread = f"{spreads[name]:5.1f}%" if name in spreads else f"{'-':>6}"
            e = medians[name]
            angles = f"  {e['median_us']:.1f}, {e['slowest_us']:.1f}" if "slowest_us" in e else ""
            print(f"{name:<{width}}  {us(name):15.1f}  {ratio}  {spread}{angles}")
        elif name in errors:
            print(f"{name:<{width}}  {'failed':>15}  {'-':>8}  {'-':>6}  {errors[name]}")
        else:
            print(f"{name:<{width}}  {'missing':>15}  {'-':>8}  {'-':>6}")
    print(f"fast/row: the median of {FAST} divided by the row's (below 1: {FAST} takes less time);")
    print("spread: the repetitions' standard deviation over their mean; per angle: each angle timed on its own")
    print("in 15 passes, the median of the passes, then the median and the slowest of the angles.")

    print()
    if fast is not None and REFERENCE in medians:
        print(f"{FAST} is {us(REFERENCE) / fast:.1f} times as fast as {REFERENCE}.")
    if QT_FASTEST in medians:
        qt = us(QT_FASTEST)
        if fast is not None:
            print(f"{FAST} / {QT_FASTEST}: {fast / qt:.2f}")
        worst = slowest(FAST, "DoIt_Fast_QuarterTurns")
        if worst is not None:
            print(f"{FAST}'s slowest angle (quarter turns included) / {QT_FASTEST}: {worst / qt:.2f}")
        if "DoIt_Fast128" in medians:
            print(f"DoIt_Fast128 / {QT_FASTEST}: {us('DoIt_Fast128') / qt:.2f}", end="")
            worst = slowest("DoIt_Fast128", "DoIt_Fast128_QuarterTurns")
            print(f"; its slowest angle / {QT_FASTEST}: {worst / qt:.2f}" if worst is not None else "")
    if fast is not None and "Library_Knob" in medians:
        print(f"Library_Knob (the same frame through the C interface) / {FAST}: {us('Library_Knob') / fast:.2f}")
    for limit in ("Limit_Qt5_QPainter_Nearest", "Limit_OneReadAPixel"):
        if fast is not None and limit in medians:
            print(f"{FAST} / {limit} (a limit, not a peer): {fast / us(limit):.2f}")

    # The sweep: ns an output pixel, ours and Qt's, per picture side.
    sides = {}
    for name, entry in medians.items():
        base, _, arg = name.partition("/")
        if base in SWEEPS and arg.isdigit() and "frame_pixels" in entry:
            sides.setdefault(int(arg), {})[base] = us(name) * 1e3 / entry["frame_pixels"]
    if sides:
        print()
        print(f"{'picture':>11}  {'frame':>11}  {'DoIt ns/px':>10}  {'Qt ns/px':>9}  {'DoIt/Qt':>7}")
        for side in sorted(sides):
            ours, qt = sides[side].get("Sweep_DoIt"), sides[side].get("Sweep_Qt5")
            frame = int(round(medians[f"Sweep_DoIt/{side}"]["frame_pixels"] ** 0.5)) if ours is not None else 0
            text = lambda v, w: f"{v:{w}.3f}" if v is not None else f"{'-':>{w}}"
            ratio = f"{ours / qt:7.2f}" if ours is not None and qt is not None else f"{'-':>7}"
            print(f"{side:>5} x {side:<5}  {frame:>5} x {frame:<5}  {text(ours, 10)}  {text(qt, 9)}  {ratio}")
        if 111 in sides and 2048 in sides and "Sweep_DoIt" in sides[111] and "Sweep_DoIt" in sides[2048]:
            print(f"DoIt's cost an output pixel at 2048 x 2048 / at 111 x 111: "
                  f"{sides[2048]['Sweep_DoIt'] / sides[111]['Sweep_DoIt']:.2f}")

    for name, message in errors.items():
        print(f"error: {name}: {message}", file=sys.stderr)
    if errors:
        return 1
    if not medians:
        print("error: no benchmark gave a median", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
