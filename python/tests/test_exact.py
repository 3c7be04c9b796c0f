"""The exact predicates from Python: the Signs as defined, a batch as int array."""
import numpy as np

import plumb


def test_signs_and_batch():
    a, b, c = np.array([0.0, 0]), np.array([1.0, 0]), np.array([0.0, 1])
    assert plumb.LR2Exact.Orient(a, b, c) == 1 and plumb.LR2Exact.Orient(a, c, b) == -1
    assert plumb.LR2Exact.InCircle(a, b, c, np.array([1.0, 1])) == 0
    # Points 2^-53 off the line y = x, where a double determinant loses the sign.
    k = 1000
    p = np.zeros((k, 2))
    p[:, 0] = 0.5 + np.arange(k) * 2.0**-53
    p[:, 1] = 0.5
    q, r = np.full((k, 2), 12.0), np.full((k, 2), 24.0)
    signs = plumb.LR2Exact.Orient(p, q, r)
    assert signs.dtype == np.intc and signs.shape == (k,)
    assert signs[0] == 0 and (signs[1:] == -1).all()
    assert all(plumb.LR2Exact.Orient(p[i], q[i], r[i]) == signs[i] for i in range(0, k, 97))
    o = np.zeros(4, np.float32)
    o[0] = 1
    x, y, z = (np.eye(4, dtype=np.float32)[0] + np.eye(4, dtype=np.float32)[i] for i in (1, 2, 3))
    assert plumb.HR3Exact.Orient(o, x, y, z) == 1
