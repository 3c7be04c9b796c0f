#!/usr/bin/env python3
"""Draws the benchmark's ratios as an SVG bar chart, and prints its table.

    chart.py run.json docs/bench.svg [--markdown]

run.json is the benchmark's own output (--benchmark_out=run.json
--benchmark_out_format=json); with repetitions, the medians are used. Each
bar is the library's time divided by the faster peer's time (both peers
built with the library's arithmetic rules, -O2 -ffp-contract=off): below 1
the library is faster. For the batches a second bar gives the stream loop's
time divided by the library's (the fraction of the memory speed reached).
--markdown prints the README tables. The calls that do nothing are drawn
as their time over the plain indirect call's, the small batches as a batch's
time over as many single calls' (both lower is better).
"""
import json
import sys
from collections import defaultdict

SINGLE_OPS = ["Mul4x4", "Inv4x4", "Det4x4", "MapRow4x4", "Dot3", "Cross3", "Dir3", "Neg3"]
BATCH_OPS = ["MapRow4x4", "MapPoint3", "Norm3", "Dir3", "Dot3", "Cross3"]
LABEL = {"Mul4x4": "4x4 Mul", "Inv4x4": "4x4 Inv", "Det4x4": "4x4 Det", "MapRow4x4": "4x4 MapRow",
         "Dot3": "3-vector Dot", "Cross3": "3-vector Cross", "Dir3": "3-vector Dir", "Norm3": "3-vector Norm",
         "MapPoint3": "HR3 MapPoint",
         "Neg3": "3-vector Neg (a call alone)"}


def per_item_ns(path):
    """name -> ns per item, the median of the repetitions when there are any."""
    runs = json.load(open(path))["benchmarks"]
    medians = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}
    chosen = medians if medians else {r["name"]: r for r in runs if r.get("run_type") == "iteration"}
    return {name: 1e9 / r["items_per_second"] for name, r in chosen.items() if r.get("items_per_second")}, \
        json.load(open(path)).get("context", {})


def rows(ns):
    out = []
    for kind, ops in (("single", SINGLE_OPS), ("batch", BATCH_OPS)):
        for op in ops:
            for p in ("f", "d"):
                base = "%s/%s/%s/" % (kind, op, p)
                get = lambda c: ns.get(base + c)
                plumb, eigen, glm = get("plumb"), get("eigen"), get("glm")
                if None in (plumb, eigen, glm):
                    continue
                out.append({
                    "kind": kind, "op": op, "p": p, "plumb": plumb, "eigen": eigen, "glm": glm,
                    "eigen_n": get("eigen_native"), "glm_n": get("glm_native"), "stream": get("stream"),
                    "ratio": plumb / min(eigen, glm),
                })
    return out


CALLS = [("indirect", "a plain indirect call (the floor)"), ("entry", "the library's entry wrapper"),
         ("entry_flush", "the same, caller with FTZ and DAZ"),
         ("entry_flush_scope", "the same, inside a floating-point scope"),
         ("entry_one_read_flush", "the switch as it was, flags dropped, caller with FTZ and DAZ"),
         ("register", "candidate: read MXCSR every call (the former guard)"),
         ("probe_sse41", "candidate: the SSE4.1 probe alone"), ("probe_avx512", "candidate: the AVX-512 probe alone"),
         ("thread_flag", "candidate: a thread-local flag (misses changes)"),
         ("fegetround", "candidate: fegetround")]
FRONT_OPS = [("Neg3", "-a"), ("Add3", "a + b"), ("Scale3", "a * 0.5"), ("Cross3", "Cross(a, b)"),
             ("MapRow4x4", "row * m (4x4)"), ("Mul4x4", "m * n (4x4)"), ("Expression3", "(a + b) * 0.5 - c")]
SMALL_OPS = ["MapRow4x4", "Dot3"]
SMALL_COUNTS = [1, 4, 16, 64]


def call_rows(ns):
    floor = ns.get("call/Nothing/-/indirect")
    out = []
    for key, label in CALLS:
        t = ns.get("call/Nothing/-/" + key)
        if t is not None and floor:
            out.append((label, t, t / floor))
    return out


def front_rows(ns):
    out = []
    for op, label in FRONT_OPS:
        for p in ("f", "d"):
            base = "front/%s/%s/" % (op, p)
            f, t = ns.get(base + "front"), ns.get(base + "table")
            if f and t:
                out.append((op, label, p, f, t))
    return out


def small_rows(ns):
    out = []
    for op in SMALL_OPS:
        for p in ("f", "d"):
            for n in SMALL_COUNTS:
                base = "small/%s/%s/" % (op, p)
                b, s = ns.get(base + "batch_%d" % n), ns.get(base + "single_%d" % n)
                if b and s:
                    out.append((op, p, n, b, s, b / s))
    return out


def markdown_calls(ns):
    print("| a call that does nothing | ns | / plain indirect call |")
    print("|---|---|---|")
    for label, t, r in call_rows(ns):
        print("| %s | %.2f | %.2f |" % (label, t, r))
    print()
    print("| front operator, 3-vectors (single / double precision) | front ns | the table calls it makes ns | front - table ns |")
    print("|---|---|---|---|")
    byf = defaultdict(dict)
    for op, label, p, f, t in front_rows(ns):
        byf[label][p] = (f, t)
    for label, d in byf.items():
        if "f" in d and "d" in d:
            print("| `%s` | %.2f / %.2f | %.2f / %.2f | %+.2f / %+.2f |" % (
                label, d["f"][0], d["d"][0], d["f"][1], d["d"][1], d["f"][0] - d["f"][1], d["d"][0] - d["d"][1]))
    print()
    print("| small batch (single / double precision) | records | batch ns per record | single calls ns | batch / single calls |")
    print("|---|---|---|---|---|")
    by = defaultdict(dict)
    for op, p, n, b, s, r in small_rows(ns):
        by[(op, n)][p] = (b, s, r)
    for (op, n), d in by.items():
        if "f" in d and "d" in d:
            print("| %s | %d | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f |" % (
                LABEL[op], n, d["f"][0], d["d"][0], d["f"][1], d["d"][1], d["f"][2], d["d"][2]))


def markdown(table):
    print("| operation (single / double precision) | plumb ns | Eigen ns | GLM ns | plumb / faster peer | "
          "Eigen, GLM at -O3 -march=native ns | batch: plumb, Eigen, GLM, Eigen and GLM native as % of the stream loop |")
    print("|---|---|---|---|---|---|---|")
    by = defaultdict(dict)
    for r in table:
        by[(r["kind"], r["op"])][r["p"]] = r
    f2 = lambda x: "%.2f" % x if x is not None else "–"
    pct = lambda r, c: "%.0f" % (100 * r["stream"] / r[c]) if r["stream"] and r[c] else "–"
    for (kind, op), d in by.items():
        f, dd = d.get("f"), d.get("d")
        if not f or not dd:
            continue
        name = ("batch of 10^6: " if kind == "batch" else "") + LABEL[op]
        cell = lambda c: "%s / %s" % (f2(f[c]), f2(dd[c]))
        streams = ("%s, %s, %s, %s, %s / %s, %s, %s, %s, %s" % tuple(
            [pct(f, c) for c in ("plumb", "eigen", "glm", "eigen_n", "glm_n")] +
            [pct(dd, c) for c in ("plumb", "eigen", "glm", "eigen_n", "glm_n")])) if kind == "batch" else ""
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            name, cell("plumb"), cell("eigen"), cell("glm"), "%.2f / %.2f" % (f["ratio"], dd["ratio"]),
            "%s, %s / %s, %s" % (f2(f["eigen_n"]), f2(f["glm_n"]), f2(dd["eigen_n"]), f2(dd["glm_n"])), streams))


def svg(table, path, context, ns):
    bar_h, gap, left, width = 14, 6, 330, 560
    scale_max = max(2.0, min(8.0, max(r["ratio"] for r in table) * 1.05))
    x_of = lambda v: left + width * min(v, scale_max) / scale_max
    entries = []
    for label, _, r in call_rows(ns):
        entries.append(("call: " + label, r, "#a8743b"))
    for op, label, p, f, t in front_rows(ns):
        entries.append(("front %s (%s) / its table calls" % (label, "single" if p == "f" else "double"), f / t,
                        "#c0504d"))
    for op, p, n, _, _, r in small_rows(ns):
        if n in (1, 4):
            entries.append(("%s (%s), batch of %d / %d single calls" % (
                LABEL[op], "single" if p == "f" else "double", n, n), r, "#7b5ea7"))
    for r in table:
        label = ("batch " if r["kind"] == "batch" else "") + LABEL[r["op"]] + (" (single)" if r["p"] == "f" else " (double)")
        entries.append((label, r["ratio"], "#3b6ea8"))
        if r["kind"] == "batch" and r["stream"]:
            entries.append(("  of the stream loop", r["stream"] / r["plumb"], "#6aa84f"))
    # (wide enough for the longest label, at about 6.5 pixels a character)
    left = max(left, 12 + int(6.5 * max(len(e[0]) for e in entries)))
    height = 76 + len(entries) * (bar_h + gap) + 40
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" font-size="11">'
           % (left + width + 220, height),
           '<rect width="100%" height="100%" fill="white"/>',
           '<text x="10" y="18" font-size="13" font-weight="bold">a do-nothing call / a plain indirect call (brown); '
           'a front operator / its table calls (red); a small batch / as many single calls (purple);</text>',
           '<text x="10" y="34" font-size="13" font-weight="bold">plumb time / faster peer\'s time (blue); all lower '
           'is better; stream loop time / plumb batch time (green, higher is better)</text>',
           '<text x="10" y="50">%s</text>' % escape("median of repetitions; %s, %s CPUs; peers -O2 -ffp-contract=off" % (
               context.get("date", ""), context.get("num_cpus", "?")))]
    y = 66
    for label, v, colour in entries:
        out.append('<text x="%d" y="%d" text-anchor="end">%s</text>' % (left - 6, y + bar_h - 3, escape(label)))
        out.append('<rect x="%d" y="%d" width="%.1f" height="%d" fill="%s"/>' % (left, y, x_of(v) - left, bar_h, colour))
        out.append('<text x="%.1f" y="%d">%.2f</text>' % (x_of(v) + 4, y + bar_h - 3, v))
        y += bar_h + gap
    for mark, text in ((1.0, "1"), (1.3, "1.3")):
        x = x_of(mark)
        out.append('<line x1="%.1f" y1="60" x2="%.1f" y2="%d" stroke="#999" stroke-dasharray="3,3"/>' % (x, x, y))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>' % (x, y + 14, text))
    out.append("</svg>")
    open(path, "w").write("\n".join(out) + "\n")


def escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    ns, context = per_item_ns(sys.argv[1])
    table = rows(ns)
    svg(table, sys.argv[2], context, ns)
    if "--markdown" in sys.argv[3:]:
        markdown(table)
        print()
        markdown_calls(ns)
    return 0


if __name__ == "__main__":
    sys.exit(main())
