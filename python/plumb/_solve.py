"""The platform's solve with a condition estimate (MI_RNxNCond, MI_LRNxNCond)."""
import ctypes

import numpy as np

# The statuses of plumb/solve.h, in words.
STATUS = {0: "solved", 1: "singular matrix", 2: "infinite or NaN element in the input", 3: "result overflows",
          4: "null address or impossible order", 5: "no memory for the working copy",
          6: "numerically singular matrix"}


def bind(lib, word, symbol):
    """solve_with_condition over the library's tables."""
    proto = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t,
                             ctypes.c_void_p, ctypes.POINTER(ctypes.c_double))
    entries = {}
    for dtype, name in ((np.dtype(np.float32), "MI_RNxNCond"), (np.dtype(np.float64), "MI_LRNxNCond")):
        base = symbol(lib, name)
        if base is not None:
            entries[dtype] = proto(word(base + 11 * ctypes.sizeof(ctypes.c_void_p)))

    def solve_with_condition(m, b=None):
        """solve_with_condition(m, b=None) -> (x, rcond, status)

        x with m x = b as the order-N Solve gives it, bit for bit (m of shape
        (n, n), b of shape (n,) or (n, cols), both float32 or both float64,
        C-contiguous; computed in double, rounded once per element); rcond an
        estimate of 1 / (||m||_1 ||m^-1||_1) from the factors; status in words:
        "solved", "numerically singular matrix" (rcond below n * 2^-53; x is
        computed all the same), "singular matrix" (rcond 0, x NaN), "infinite
        or NaN element in the input" (rcond NaN, x NaN), "result overflows".
        With b None, the estimate alone (x None). docs/services.md gives every step.
        """
        m = np.asarray(m)
        if m.dtype not in entries or m.ndim != 2 or m.shape[0] != m.shape[1] or not m.flags.c_contiguous:
            raise TypeError("solve_with_condition: m must be a C-contiguous float32 or float64 array of shape (n, n)")
        n = m.shape[0]
        if b is not None:
            b = np.asarray(b)
            if b.dtype != m.dtype or b.shape[:1] != (n,) or b.ndim not in (1, 2) or not b.flags.c_contiguous:
                raise TypeError(f"solve_with_condition: b must be a C-contiguous {m.dtype} array of shape (n,) or (n, cols)")
        cols = 0 if b is None else (1 if b.ndim == 1 else b.shape[1])
        x = None if b is None else np.full(b.shape, np.nan, m.dtype)
        rcond = ctypes.c_double(np.nan)
        status = entries[m.dtype](m.ctypes.data, n, None if b is None else b.ctypes.data, cols,
                                  None if x is None else x.ctypes.data, ctypes.byref(rcond))
        if status == 4:
            raise ValueError("solve_with_condition: " + STATUS[4])
        return x, rcond.value, STATUS.get(status, f"status {status}")

    return solve_with_condition
