#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints one run of knob_strip_bench (its JSON outputs) as tables: the
median time of a strip of 128 frames per benchmark, with the library's time
as a ratio of the fastest Qt 5 row and of the fastest ImageMagick row; then
knobstrip as a whole and its parts.

    bench/strip_summary.py STRIPS.json [TOOL.json]

Exits with 1 where a benchmark failed or none gave a result."""
import sys

from summary import load  # the medians, spreads and errors of one run

LIBRARY = "Strip_Knob_Premultiplied"
MILLISECONDS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def ms(entry):
    return entry["real_time"] * MILLISECONDS[entry.get("time_unit", "ns")]


def table(medians, spreads, errors, order, per_frame):
    width = max(len(n) for n in order)
    print(f"{'benchmark':<{width}}  {'ms':>9}  {'us a frame' if per_frame else 'bytes':>10}  {'spread':>7}")
    for name in order:
        if name in errors:
            print(f"{name:<{width}}  failed: {errors[name]}")
            continue
        if name not in medians:
            continue
        e = medians[name]
        extra = f"{ms(e) * 1000 / 128:>10.1f}" if per_frame else f"{e.get('png_bytes', 0):>10.0f}"
        spread = f"{spreads[name]:>6.1f}%" if name in spreads else ""
        print(f"{name:<{width}}  {ms(e):>9.2f}  {extra}  {spread:>7}")


def main():
    medians, spreads, errors, order = load(sys.argv[1])
    table(medians, spreads, errors, order, True)
    ok = LIBRARY in medians and not errors
    if LIBRARY in medians:
        for peer, prefix in (("Qt 5", "Peer_Qt5_"), ("ImageMagick", "Peer_ImageMagick_")):
            rows = [n for n in medians if n.startswith(prefix)]
            if not rows:
                print(f"no {peer} row")
                continue
            best = min(rows, key=lambda n: ms(medians[n]))
            print(f"library / fastest {peer} ({best}): {ms(medians[LIBRARY]) / ms(medians[best]):.3f}")
    if len(sys.argv) > 2:
        print()
        medians, spreads, errors, order = load(sys.argv[2])
        table(medians, spreads, errors, order, False)
        ok = ok and not errors and bool(medians)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
