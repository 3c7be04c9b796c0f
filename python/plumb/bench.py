"""python3 -m plumb.bench: the package's calls beside numpy's own, in one run.

For each operation, in both precisions, on one record, on 10 and on 10^6:
the median time of a call of the package and of numpy's equivalent
expression on the same arrays, measured alternately, and their ratio
(the package's time over numpy's: below 1 the package is faster). The aims:
a call on one record within 2 us, on 10 records within 1.5 times numpy's,
on 10^6 records ahead of numpy. numpy computes in the arrays' own precision
and in its own order; the package gives the library's bits.

    python3 -m plumb.bench [--repeat N] [--markdown] [--quick]

--quick measures once, briefly, on 10^4 records instead of 10^6: a smoke
run, no claim on the times.
"""
import argparse
import os
import platform
import statistics
import sys
import time

import numpy as np

import plumb

AIMS = {1: ("<= 2 us", lambda us, ratio: us <= 2.0), 10: ("<= 1.5x", lambda us, ratio: ratio <= 1.5),
        "many": ("< 1x", lambda us, ratio: ratio < 1.0)}


def cases(rng, dtype, k):
    """(name, plumb call, numpy call) over k records (None: one record, no leading axis)."""
    p = "" if dtype == np.float32 else "L"
    lead = () if k is None else (k,)
    pts = rng.standard_normal(lead + (4,)).astype(dtype)
    m = rng.standard_normal((4, 4)).astype(dtype)
    view = np.stack([m, np.linalg.inv(m)]).astype(dtype)
    a, b = (rng.standard_normal(lead + (3,)).astype(dtype) for _ in range(2))
    ns = {n: getattr(plumb, p + n) for n in ("R3", "R3Extras", "R4x4")}
    hmap = getattr(plumb, "H" + p + "R3").MapPoint
    dir_ = view[0]
    return [
        (f"H{p}R3.MapPoint", lambda: hmap(pts, view), lambda: pts @ dir_),
        (f"{p}R4x4.MapRow", lambda: ns["R4x4"].MapRow(pts, m), lambda: pts @ m),
        (f"{p}R3.Dot", lambda: ns["R3"].Dot(a, b), lambda: np.einsum("...i,...i->...", a, b)),
        (f"{p}R3Extras.Cross", lambda: ns["R3Extras"].Cross(a, b), lambda: np.cross(a, b)),
        (f"{p}R3.Norm", lambda: ns["R3"].Norm(a), lambda: np.linalg.norm(a, axis=-1)),
        (f"{p}R3.Dir", lambda: ns["R3"].Dir(a), lambda: a / np.linalg.norm(a, axis=-1, keepdims=True)),
    ]


def per_call(f, number):
    start = time.perf_counter()
    for _ in range(number):
        f()
    return (time.perf_counter() - start) / number


def measure(ours, theirs, repeat, budget):
    """Medians (seconds per call) of ours and theirs, timed alternately."""
    with np.errstate(all="ignore"):
        ours(), theirs()  # warm up: first touches, the library's first batch call
        one = max(per_call(ours, 1), per_call(theirs, 1), 1e-7)
        number = max(1, int(budget / one))
        a, b = [], []
        for _ in range(repeat):
            a.append(per_call(ours, number))
            b.append(per_call(theirs, number))
    return statistics.median(a), statistics.median(b)


def table(repeat, many, budget):
    rng = np.random.default_rng(1)
    rows = []
    for dtype in (np.float32, np.float64):
        for k in (None, 10, many):
            for name, ours, theirs in cases(rng, dtype, k):
                us, them = (t * 1e6 for t in measure(ours, theirs, repeat, budget))
                aim, met = AIMS[1 if k is None else 10 if k == 10 else "many"]
                rows.append((name, 1 if k is None else k, us, them, us / them, aim, met(us, us / them)))
    return rows


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--repeat", type=int, default=5, help="measurements per row (median)")
    ap.add_argument("--markdown", action="store_true", help="a Markdown table")
    ap.add_argument("--quick", action="store_true", help="a smoke run: once, briefly, 10^4 records")
    args = ap.parse_args(argv)
    repeat, many, budget = (1, 10 ** 4, 1e-3) if args.quick else (args.repeat, 10 ** 6, 0.05)
    print(f"plumb {plumb.__version__} ({plumb.library_path}), numpy {np.__version__}, Python "
          f"{platform.python_version()}, {platform.machine()}, {os.cpu_count()} cores, "
          f"PLUMB_VARIANT={os.environ.get('PLUMB_VARIANT', '(unset)')}; median of {repeat}, "
          f"microseconds per call")
    rows = table(repeat, many, budget)
    head = ("operation", "records", "plumb us", "numpy us", "ratio", "aim", "met")
    shown = lambda us: f"{us:.3g}" if us < 1000 else f"{us:,.0f}"  # noqa: E731
    cells = [(n, f"{k:,}", shown(us), shown(them), f"{r:.2f}", aim, "yes" if ok else "NO")
             for n, k, us, them, r, aim, ok in rows]
    if args.markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for c in cells:
            print("| " + " | ".join(c) + " |")
    else:
        widths = [max(len(h), *(len(c[i]) for c in cells)) for i, h in enumerate(head)]
        for line in [head] + cells:
            print("  ".join(s.rjust(w) if i in (1, 2, 3, 4) else s.ljust(w) for i, (s, w) in enumerate(zip(line, widths))))
    missed = sum(not r[-1] for r in rows)
    print(f"{len(rows) - missed} of {len(rows)} rows meet their aim")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
