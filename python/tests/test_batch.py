"""A batch of 10^6 points: one call, the bits of the single entry on every point."""
import numpy as np

import plumb
from conftest import raw_call, same_bits, values

K = 10 ** 6


def map_row_reference(a, m):
    """r_j = ((a0 m0j + a1 m1j) + a2 m2j) + a3 m3j in double, each step rounded
    (numpy's elementwise operations fuse nothing), then rounded once to the
    element type: docs/matrices.md, Products."""
    with np.errstate(all="ignore"):
        wa, wm = a.astype(np.float64), m.astype(np.float64)
        r = wa[:, :1] * wm[0]
        for i in range(1, 4):
            r = r + wa[:, i:i + 1] * wm[i]
        return r.astype(a.dtype)


def test_million_points_through_one_matrix(rng):
    for dtype, ns in ((np.float32, plumb.R4x4), (np.float64, plumb.LR4x4)):
        pts = values(rng, dtype, (K, 4), special=0.01)
        m = values(rng, dtype, (4, 4), special=0)
        got = ns.MapRow(pts, m)
        assert got.shape == (K, 4) and got.dtype == dtype
        assert same_bits(got, map_row_reference(pts, m))
        for i in (0, 1, K // 2, K - 1):
            _, expect, _, _ = raw_call(ns.MapRow.operation.iface, "MapRow", [pts[i], m], ((4,), dtype))
            assert same_bits(got[i], expect)


def test_million_homogeneous_points(rng):
    pts = values(rng, np.float64, (K, 4), special=0)
    pts[:, 0] = 1.0
    view = plumb.HLR3.PerspMap(np.array([1., 3, 4, 10]), np.array([1., 0, 0, 0]), np.array([0., 0, 0, 1]))
    img = plumb.HLR3.MapPoint(pts, view)
    assert same_bits(img, map_row_reference(pts, view[0]))
