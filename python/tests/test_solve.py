"""The solve with a condition estimate, from Python: the same bits as the
library's order-N Solve (checked through the C++ tests), the status in words."""
import numpy as np
import pytest

import plumb


def test_hilbert_and_singular():
    h = np.array([[1.0 / (i + j + 1) for j in range(12)] for i in range(12)])
    x, rcond, status = plumb.solve_with_condition(h, np.ones(12))
    assert status == "numerically singular matrix" and 0 < rcond < 12 * 2.0**-53 and x.shape == (12,)
    x, rcond, status = plumb.solve_with_condition(h[:4, :4].copy(), np.ones((4, 2)))
    assert status == "solved" and 1e-5 < rcond < 1e-4 and x.shape == (4, 2)
    assert np.allclose(h[:4, :4] @ x, 1)
    x, rcond, status = plumb.solve_with_condition(np.zeros((3, 3), np.float32), np.ones(3, np.float32))
    assert status == "singular matrix" and rcond == 0 and np.isnan(x).all() and x.dtype == np.float32
    _, rcond, status = plumb.solve_with_condition(np.eye(3))
    assert rcond == 1 and status == "solved"


def test_wrong_arguments():
    with pytest.raises(TypeError):
        plumb.solve_with_condition(np.eye(3, dtype=np.int64), None)
    with pytest.raises(TypeError):
        plumb.solve_with_condition(np.eye(3), np.ones(3, np.float32))
