"""The quaternion tables MI_Q and MI_LQ (and their batches) checked
independently of the library's code, as a client sees them:

1. every bit, from the steps docs/quaternions.md writes out, replayed here in
   Python's doubles (each operation one IEEE rounding) and numpy's float32;
2. the error of every result against the exact value, in rational
   arithmetic (fractions) where the operation is rational, and to 60 decimal
   digits (decimal) where it takes a square root, sine or cosine, held to
   the bounds the page states;
3. the rotation identities the page states, within their bounds.

The entries are reached through their table words (word 11 + k of MI_<table>),
with the C types of include/plumb/registry.h, on random and special inputs.
"""
import ctypes
import decimal
import math
import os
import random
import struct
from fractions import Fraction

import numpy as np
import pytest

# ---- the tables -----------------------------------------------------------------

_dir = os.environ.get("PLUMB_LIBRARY_DIR")
if not _dir:
    pytest.skip("PLUMB_LIBRARY_DIR names no build tree", allow_module_level=True)
ctypes.CDLL(os.path.join(_dir, "libplumb_platform.so"), mode=ctypes.RTLD_GLOBAL)
_lib = ctypes.CDLL(os.path.join(_dir, "libplumb.so"))
_WORD = ctypes.sizeof(ctypes.c_void_p)

ENTRIES = ["Identity", "FromAxisAngle", "FromRotation", "ToRotation", "Mul", "Conj", "Inv", "Dot", "Norm",
           "NormSqr", "Dir", "Rotate", "Slerp", "Nlerp", "ToRotation4x4", "FromRotation4x4"]
BATCH_ENTRIES = ["Mul", "Rotate", "Slerp", "ToRotation"]
# The records of each entry: (argument kinds, result size or "double"); a
# number is a record of that many elements, "s" a double scalar.
SHAPES = {"Identity": ((), 4), "FromAxisAngle": (("s", 3), 4), "FromRotation": ((9,), 4),
          "ToRotation": ((4,), 9), "Mul": ((4, 4), 4), "Conj": ((4,), 4), "Inv": ((4,), 4),
          "Dot": ((4, 4), "double"), "Norm": ((4,), "double"), "NormSqr": ((4,), "double"), "Dir": ((4,), 4),
          "Rotate": ((4, 3), 3), "Slerp": ((4, 4, "s"), 4), "Nlerp": ((4, 4, "s"), 4),
          "ToRotation4x4": ((4,), 16), "FromRotation4x4": ((16,), 4)}
FAULT_CODES = {"FromAxisAngle": 0x10, "FromRotation": 0x20, "ToRotation": 0x30, "Inv": 0x60, "Dir": 0xA0,
               "Rotate": 0xB0, "Nlerp": 0xD0, "ToRotation4x4": 0xE0, "FromRotation4x4": 0xF0}

# PLUMB_QUATERNION_SCALE=k runs k times the cases (for the figures of the
# page: the largest errors seen); the suite runs the default.
SCALE = int(os.environ.get("PLUMB_QUATERNION_SCALE", "1"))

_HOOK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int)
_faults = []


@_HOOK
def _hook(descriptor, code):
    _faults.append((ctypes.c_char_p.from_address(descriptor).value.decode(), code))


_lib.plumb_set_fault_hook.restype = ctypes.c_void_p
_lib.plumb_set_fault_hook.argtypes = [_HOOK]


@pytest.fixture(autouse=True)
def fault_hook():
    # A hook that records and returns, for this module's calls only.
    previous = _lib.plumb_set_fault_hook(_hook)
    yield
    _lib.plumb_set_fault_hook(_HOOK(previous) if previous else _HOOK())


def _function(table, k, restype, argtypes):
    base = ctypes.addressof(ctypes.c_char.in_dll(_lib, "MI_" + table))
    address = ctypes.c_void_p.from_address(base + (11 + k) * _WORD).value
    assert address, f"MI_{table} entry {k} is empty"
    return ctypes.CFUNCTYPE(restype, *argtypes)(address)


class Tables:
    """call(name, *args): args are lists of floats (records) and floats
    (scalars); returns the result record as a list, or the double; None after
    a fault, which call records in .faults."""

    def __init__(self, precision):
        self.name = {"f": "Q", "d": "LQ"}[precision]
        self.ctype = ctypes.c_float if precision == "f" else ctypes.c_double
        self.dtype = np.float32 if precision == "f" else np.float64
        p = ctypes.POINTER(self.ctype)
        self.fns = {}
        for k, name in enumerate(ENTRIES):
            args, result = SHAPES[name]
            types = [ctypes.c_double if a == "s" else p for a in args]
            if result == "double":
                self.fns[name] = _function(self.name, k, ctypes.c_double, types)
            else:
                self.fns[name] = _function(self.name, k, None, types + [p])
        self.batch = {}
        for k, name in enumerate(BATCH_ENTRIES):
            args, _ = SHAPES[name]
            types = [ctypes.c_double if a == "s" else p for a in args] + [ctypes.c_size_t, p]
            self.batch[name] = _function(self.name + "Batch", k, None, types)

    def record(self, values):
        return (self.ctype * len(values))(*values)

    def call(self, name, *args):
        _faults.clear()
        args_, result = SHAPES[name]
        c = [a if kind == "s" else self.record(a) for kind, a in zip(args_, args)]
        if result == "double":
            r = self.fns[name](*c)
        else:
            out = self.record([math.nan] * result)
            self.fns[name](*c, out)
            r = list(out)
        return None if _faults else r

    def call_batch(self, name, shared, records, scalar=None):
        """The batch entry over records (lists of argument records); shared
        is the one quaternion of Rotate."""
        _faults.clear()
        n = len(records)
        size = SHAPES[name][1]
        flat = [self.record([x for rec in records for x in rec[j]]) for j in range(len(records[0]))] if n else []
        out = self.record([0.0] * (size * n))
        if name == "Rotate":
            self.batch[name](self.record(shared), flat[0], n, out)
        elif name == "Slerp":
            self.batch[name](flat[0], flat[1], scalar, n, out)
        else:
            self.batch[name](*flat, n, out)
        return [list(out[size * i:size * (i + 1)]) for i in range(n)]


LQ = Tables("d")
Q = Tables("f")
BOTH = [Q, LQ]


# ---- the documented steps, replayed -------------------------------------------------

def f32(x):
    return float(np.float32(x))


def bits(values, single):
    fmt = "<f" if single else "<d"
    return [struct.pack(fmt, v) if not math.isnan(v) else b"nan" for v in values]


class Steps:
    """The page's steps in Python doubles (each +, −, ·, / and sqrt one IEEE
    rounding); `store` rounds a result element to the element type."""

    def __init__(self, single):
        self.single = single
        self.store = f32 if single else float

    # SS and dot products, summed from the first term, left to right
    @staticmethod
    def ss(v):
        return ((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) + v[3] * v[3]

    @staticmethod
    def dot(a, b):
        return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3]

    @staticmethod
    def max_(x, y):
        return x if (x > y or math.isnan(x) or math.isnan(y)) else y

    def unit(self, v):
        """(u, ok): the length step of Dir and Nlerp."""
        if self.single:
            top, N = list(v), math.sqrt(self.ss(v))
        else:
            m = self.max_(self.max_(self.max_(abs(v[0]), abs(v[1])), self.max_(abs(v[2]), abs(v[3]))), 1.0)
            top = [x / m for x in v]
            N = math.sqrt(self.ss(top))
        if N == 0.0:
            return None
        return [x / N for x in top]

    def norm(self, a):
        if self.single:
            return math.sqrt(self.ss(a))
        m = self.max_(self.max_(self.max_(abs(a[0]), abs(a[1])), self.max_(abs(a[2]), abs(a[3]))), 1.0)
        return math.sqrt(self.ss([x / m for x in a])) * m

    def mul(self, a, b):
        aw, ax, ay, az = a
        bw, bx, by, bz = b
        return [self.store(v) for v in (((aw * bw - ax * bx) - ay * by) - az * bz,
                                        ((aw * bx + ax * bw) + ay * bz) - az * by,
                                        ((aw * by + ay * bw) + az * bx) - ax * bz,
                                        ((aw * bz + ax * by) + az * bw) - ay * bx)]

    def inv(self, a):
        s = self.ss(a)
        if s == 0.0:
            return None
        return [self.store(a[0] / s), self.store(-a[1] / s), self.store(-a[2] / s), self.store(-a[3] / s)]

    def rotation(self, a):
        s = self.ss(a)
        if s == 0.0:
            return None
        k = 2.0 / s
        w, x, y, z = a
        kx, ky, kz = k * x, k * y, k * z
        xx, yy, zz = kx * x, ky * y, kz * z
        xy, xz, yz = kx * y, kx * z, ky * z
        wx, wy, wz = kx * w, ky * w, kz * w
        return [self.store(v) for v in (1.0 - (yy + zz), xy + wz, xz - wy,
                                        xy - wz, 1.0 - (xx + zz), yz + wx,
                                        xz + wy, yz - wx, 1.0 - (xx + yy))]

    def rotate(self, a, v):
        s = self.ss(a)
        if s == 0.0:
            return None
        k = 2.0 / s
        w, x, y, z = a
        c = [y * v[2] - z * v[1], z * v[0] - x * v[2], x * v[1] - y * v[0]]
        d = [y * c[2] - z * c[1], z * c[0] - x * c[2], x * c[1] - y * c[0]]
        t = [w * c[i] + d[i] for i in range(3)]
        return [self.store(v[i] + k * t[i]) for i in range(3)]

    @staticmethod
    def short_arc(a, b):
        d = Steps.dot(a, b)
        if d < 0.0:
            return [-x for x in b], -d
        return list(b), d

    @staticmethod
    def arc_ratio(u, y):
        uu = u * u
        p = 1.0
        for i in range(54, 0, -1):
            c = (1.0 / (i * (2 * i + 1))) * uu - (i / (2 * i + 1))
            p = 1.0 + (c * y) * p
        return u * p

    def slerp(self, a, b, t):
        q, d = self.short_arc(a, b)
        x = 1.0 if d > 1.0 else d
        y = x - 1.0
        sa, sb = self.arc_ratio(1.0 - t, y), self.arc_ratio(t, y)
        return [self.store(sa * a[i] + sb * q[i]) for i in range(4)]

    def nlerp(self, a, b, t):
        q, _ = self.short_arc(a, b)
        s = 1.0 - t
        u = self.unit([s * a[i] + t * q[i] for i in range(4)])
        return None if u is None else [self.store(x) for x in u]

    def dir(self, a):
        u = self.unit(a)
        return None if u is None else [self.store(x) for x in u]

    @staticmethod
    def is_rotation(m):
        def g(i, j):
            return (m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1]) + m[3 * i + 2] * m[3 * j + 2]

        ok = all(abs(e) <= 1e-4 for e in (g(0, 0) - 1.0, g(1, 1) - 1.0, g(2, 2) - 1.0, g(0, 1), g(0, 2), g(1, 2)))
        ab01 = m[0] * m[4] - m[1] * m[3]
        ab02 = m[0] * m[5] - m[2] * m[3]
        ab12 = m[1] * m[5] - m[2] * m[4]
        det = (ab01 * m[8] - ab02 * m[7]) + ab12 * m[6]
        return ok and det > 0.0

    @staticmethod
    def branch(m):
        m00, m11, m22 = m[0], m[4], m[8]
        t = (m00 + m11) + m22
        if t >= m00 and t >= m11 and t >= m22:
            return 0, t
        if m00 >= m11 and m00 >= m22:
            return 1, t
        return (2, t) if m11 >= m22 else (3, t)

    def from_rotation(self, m):
        if not self.is_rotation(m):
            return None
        m00, m01, m02, m10, m11, m12, m20, m21, m22 = m
        which, t = self.branch(m)
        if which == 0:
            h = math.sqrt(1.0 + t)
            d = h + h
            q = [0.5 * h, (m12 - m21) / d, (m20 - m02) / d, (m01 - m10) / d]
        elif which == 1:
            h = math.sqrt(((1.0 + m00) - m11) - m22)
            d = h + h
            q = [(m12 - m21) / d, 0.5 * h, (m01 + m10) / d, (m02 + m20) / d]
        elif which == 2:
            h = math.sqrt(((1.0 - m00) + m11) - m22)
            d = h + h
            q = [(m20 - m02) / d, (m01 + m10) / d, 0.5 * h, (m12 + m21) / d]
        else:
            h = math.sqrt(((1.0 - m00) - m11) + m22)
            d = h + h
            q = [(m01 - m10) / d, (m02 + m20) / d, (m12 + m21) / d, 0.5 * h]
        if q[0] < 0.0:
            q = [-x for x in q]
        return [self.store(x) for x in q]

    def from_axis_angle(self, angle, axis):
        L = cr(lambda: exact_hypot(cr(lambda: exact_hypot(axis[0], axis[1])), axis[2]))
        if L == 0.0:
            return None
        u = [a / L for a in axis]
        h = angle * 0.5
        c, s = cr(lambda: dec_cos(h)), cr(lambda: dec_sin(h))
        return [self.store(c), self.store(s * u[0]), self.store(s * u[1]), self.store(s * u[2])]


# Correct rounding of sin, cos and hypot (the library's own, correctly
# rounded), from 60 digits.
CTX = decimal.Context(prec=60)


def cr(f):
    with decimal.localcontext(CTX):
        return float(f())


def dec(x):
    return decimal.Decimal(x)


def dec_pi():
    with decimal.localcontext(CTX):
        decimal.getcontext().prec += 5
        # Machin: pi = 16 atan(1/5) - 4 atan(1/239)
        def atan_inv(n):
            x, n2, term, total, k = dec(1) / n, n * n, dec(1) / n, dec(1) / n, 1
            while True:
                term /= -n2
                k += 2
                nxt = total + term / k
                if nxt == total:
                    return total
                total = nxt
        return 16 * atan_inv(5) - 4 * atan_inv(239)


PI = dec_pi()


def _reduce(x):
    x = dec(x)
    n = (x / (PI / 2)).to_integral_value(rounding=decimal.ROUND_HALF_EVEN)
    return x - n * (PI / 2), int(n) % 4


def _series(r, start):
    total, term, k = dec(0), dec(1) if start == 0 else r, start
    while True:
        nxt = total + term
        if nxt == total:
            return total
        total = nxt
        term = -term * r * r / ((k + 1) * (k + 2))
        k += 2


def dec_sin(x):
    if x == 0:
        return dec(x)
    with decimal.localcontext(CTX) as c:
        c.prec += 40
        r, n = _reduce(x)
        s, co = _series(r, 1), _series(r, 0)
        return [s, co, -s, -co][n]


def dec_cos(x):
    with decimal.localcontext(CTX) as c:
        c.prec += 40
        r, n = _reduce(x)
        s, co = _series(r, 1), _series(r, 0)
        return [co, -s, -co, s][n]


def exact_hypot(x, y):
    if math.isinf(x) or math.isinf(y):
        return dec(math.inf)
    if math.isnan(x) or math.isnan(y):
        return dec(math.nan)
    return (dec(x) * dec(x) + dec(y) * dec(y)).sqrt()


# ---- inputs ---------------------------------------------------------------------------

def rng(seed):
    return random.Random(seed)


def unit_quaternion(r, single):
    while True:
        q = [r.gauss(0, 1) for _ in range(4)]
        n = math.sqrt(sum(x * x for x in q))
        if n > 1e-3:
            q = [x / n for x in q]
            return [f32(x) for x in q] if single else q


def any_quaternion(r, single):
    scale = 10.0 ** r.randint(-3, 3)
    q = [r.gauss(0, 1) * scale for _ in range(4)]
    if r.random() < 0.2:
        q[r.randrange(4)] = r.choice([0.0, -0.0, 1.0, -1.0])
    return [f32(x) for x in q] if single else q


def vector3(r, single):
    v = [r.gauss(0, 1) * 10.0 ** r.randint(-2, 2) for _ in range(3)]
    return [f32(x) for x in v] if single else v


SPECIAL_QUATERNIONS = [[1.0, 0.0, 0.0, 0.0], [-1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 0.0, -1.0],
                       [-0.0, 0.0, -0.0, 1.0], [0.5, 0.5, 0.5, 0.5], [0.5, -0.5, 0.5, -0.5],
                       [1e-30, 0.0, 0.0, 1e-30], [3e30, 4e30, 0.0, 0.0], [math.inf, 0.0, 0.0, 0.0],
                       [math.nan, 1.0, 0.0, 0.0], [0.0, 0.0, 0.0, 0.0], [-0.0, -0.0, -0.0, -0.0]]


def same_bits(got, want, single):
    return got is None and want is None or (
        got is not None and want is not None and bits(got, single) == bits(want, single))


# ---- 1. every bit from the page -------------------------------------------------------

def _cases(tables, n, seed):
    r = rng(seed)
    single = tables is Q
    qs = [unit_quaternion(r, single) for _ in range(n)] + [any_quaternion(r, single) for _ in range(n)]
    qs += [[f32(x) for x in q] if single else q for q in SPECIAL_QUATERNIONS]
    return r, qs


@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_every_bit_follows_the_documented_steps(tables):
    single = tables is Q
    steps = Steps(single)
    r, qs = _cases(tables, 300 * SCALE, 1)
    for a in qs:
        b = qs[r.randrange(len(qs))]
        v = vector3(r, single)
        t = r.choice([0.0, 1.0, 0.5, r.random(), r.uniform(-0.5, 1.5)])
        assert same_bits(tables.call("Mul", a, b), steps.mul(a, b), single), (a, b)
        assert same_bits(tables.call("Inv", a), steps.inv(a), single), a
        assert same_bits(tables.call("ToRotation", a), steps.rotation(a), single), a
        assert same_bits(tables.call("Rotate", a, v), steps.rotate(a, v), single), (a, v)
        assert same_bits(tables.call("Slerp", a, b, t), steps.slerp(a, b, t), single), (a, b, t)
        assert same_bits(tables.call("Nlerp", a, b, t), steps.nlerp(a, b, t), single), (a, b, t)
        assert same_bits(tables.call("Dir", a), steps.dir(a), single), a
        assert same_bits([tables.call("Dot", a, b)], [steps.dot(a, b)], False)
        assert same_bits([tables.call("NormSqr", a)], [steps.ss(a)], False)
        assert same_bits([tables.call("Norm", a)], [steps.norm(a)], False)
        assert same_bits(tables.call("Conj", a), [a[0], -a[1], -a[2], -a[3]], single)
        m = tables.call("ToRotation", a)
        if m is not None and all(math.isfinite(x) for x in m):
            assert same_bits(tables.call("FromRotation", m), steps.from_rotation(m), single), m
        angle = r.choice([0.0, -0.0, math.pi, 1e-300, r.uniform(-10, 10), r.uniform(-1e6, 1e6)])
        axis = v if r.random() < 0.9 else [0.0, -0.0, 0.0]
        assert same_bits(tables.call("FromAxisAngle", angle, axis), steps.from_axis_angle(angle, axis), single)


@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_the_4x4_forms_are_the_3x3_with_the_weight_first(tables):
    single = tables is Q
    r, qs = _cases(tables, 50, 2)
    for a in qs:
        m = tables.call("ToRotation", a)
        m4 = tables.call("ToRotation4x4", a)
        if m is None:
            assert m4 is None and _faults == [(tables.name + " => Quaternion", 0xE0)]
            continue
        want = [1.0, 0.0, 0.0, 0.0] + [x for i in range(3) for x in [0.0] + m[3 * i:3 * i + 3]]
        assert same_bits(m4, want, single)
        if all(math.isfinite(x) for x in m):
            assert same_bits(tables.call("FromRotation4x4", m4), tables.call("FromRotation", m), single)


# ---- 2. against exact arithmetic -------------------------------------------------------

U = 2.0 ** -53  # the unit roundoff of double


def F(x):
    return Fraction(x)


def exact_mul(a, b):
    aw, ax, ay, az = map(F, a)
    bw, bx, by, bz = map(F, b)
    terms = [[aw * bw, -ax * bx, -ay * by, -az * bz], [aw * bx, ax * bw, ay * bz, -az * by],
             [aw * by, -ax * bz, ay * bw, az * bx], [aw * bz, ax * by, -ay * bx, az * bw]]
    return [sum(t) for t in terms], [sum(abs(x) for x in t) for t in terms]


def rounding(single, value):
    """Half a unit in the last place of single around value, else 0 (the
    one rounding of a single result element)."""
    return abs(float(value)) * 2.0 ** -24 if single else 0.0


def check(got, exact, bound, what):
    err = abs(F(got) - exact)
    assert err <= F(bound), f"{what}: error {float(err):.3g} above the bound {bound:.3g}"
    return float(err)


@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_rational_operations_within_their_bounds(tables):
    single = tables is Q
    r, qs = _cases(tables, 300 * SCALE, 3)
    qs = [q for q in qs if all(math.isfinite(x) for x in q) and max(map(abs, q)) < 1e100]
    worst = {}
    for a in qs:
        b = qs[r.randrange(len(qs))]
        # Mul: 4u times the sum of the products' magnitudes, then the rounding to single
        exact, size = exact_mul(a, b)
        for got, e, s in zip(tables.call("Mul", a, b), exact, size):
            worst["Mul"] = max(worst.get("Mul", 0), check(got, e, 4 * U * float(s) * 1.000001 + rounding(single, e),
                                                        "Mul") / max(float(s), 1e-300))
        # Dot and NormSqr: the four-term sum
        e = sum(F(x) * F(y) for x, y in zip(a, b))
        check(tables.call("Dot", a, b), e, 4 * U * float(sum(abs(F(x) * F(y)) for x, y in zip(a, b))) * 1.000001,
              "Dot")
        s = sum(F(x) ** 2 for x in a)
        check(tables.call("NormSqr", a), s, 4 * U * float(s) * 1.000001, "NormSqr")
        if s == 0:
            continue
        # Inv: conj(a) / s, 5u relative
        for got, x in zip(tables.call("Inv", a), [F(a[0]), -F(a[1]), -F(a[2]), -F(a[3])]):
            e = x / s
            check(got, e, 5.000001 * U * abs(float(e)) + rounding(single, e), "Inv")
        # Rotate: the turn of v by a / |a|, exactly: v + (2/s) (w c + u x c)
        v = vector3(r, single)
        w, x, y, z = map(F, a)
        V = list(map(F, v))
        c = [y * V[2] - z * V[1], z * V[0] - x * V[2], x * V[1] - y * V[0]]
        d = [y * c[2] - z * c[1], z * c[0] - x * c[2], x * c[1] - y * c[0]]
        exact = [V[i] + 2 * (w * c[i] + d[i]) / s for i in range(3)]
        length = math.sqrt(float(sum(t * t for t in V)))
        for got, e in zip(tables.call("Rotate", a, v), exact):
            err = check(got, e, 30 * U * length + rounding(single, e), "Rotate")
            worst["Rotate"] = max(worst.get("Rotate", 0), err / length)
        # ToRotation: the exact matrix of a / |a|
        k = 2 / s
        ex = [1 - k * (y * y + z * z), k * (x * y + w * z), k * (x * z - w * y),
              k * (x * y - w * z), 1 - k * (x * x + z * z), k * (y * z + w * x),
              k * (x * z + w * y), k * (y * z - w * x), 1 - k * (x * x + y * y)]
        for k_, (got, e) in enumerate(zip(tables.call("ToRotation", a), ex)):
            bound = (17 if k_ in (0, 4, 8) else 8) * U  # the diagonal, and off it
            err = check(got, e, bound + rounding(single, e), "ToRotation")
            worst["ToRotation"] = max(worst.get("ToRotation", 0), err)
    print(tables.name, {k: v / U for k, v in worst.items()})


def dsqrt(x):
    with decimal.localcontext(CTX):
        return dec(x).sqrt() if not isinstance(x, Fraction) else (dec(x.numerator) / dec(x.denominator)).sqrt()


def D(x):
    """A Fraction as a 60-digit Decimal."""
    with decimal.localcontext(CTX):
        return dec(x.numerator) / dec(x.denominator)


def check_dec(got, exact, bound, what):
    with decimal.localcontext(CTX):
        err = abs(dec(got) - exact)
        assert err <= dec(bound), f"{what}: error {float(err):.3g} above the bound {bound:.3g}"
        return float(err)


@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_roots_sines_and_cosines_within_their_bounds(tables):
    single = tables is Q
    r, qs = _cases(tables, 300 * SCALE, 4)
    qs = [q for q in qs if all(math.isfinite(x) for x in q) and 0 < max(map(abs, q)) < 1e100]
    worst = {}

    def note(name, value):
        worst[name] = max(worst.get(name, 0.0), value)

    for a in qs:
        length = dsqrt(sum(F(x) ** 2 for x in a))
        # Norm: 2.5u (Q) and 5u (LQ) of the length
        note("Norm", check_dec(tables.call("Norm", a), length, (2.5 if single else 5) * U * float(length),
                               "Norm") / float(length))
        # Dir: each component within 3.5u (Q) or 6u (LQ) of its value, before the rounding to single
        for got, x in zip(tables.call("Dir", a), a):
            e = dec(x) / length
            note("Dir", check_dec(got, e, (3.5 if single else 6) * U + rounding(single, e), "Dir"))
    for _ in range(600 * SCALE):
        angle = r.choice([r.uniform(-10, 10), r.uniform(-1e3, 1e3), 0.0, math.pi, -math.pi / 2])
        axis = vector3(r, single)
        with decimal.localcontext(CTX):
            L = sum(dec(x) * dec(x) for x in axis).sqrt()
            h = dec(angle) / 2
            exact = [dec_cos(h)] + [dec_sin(h) * dec(x) / L for x in axis]
        got = tables.call("FromAxisAngle", angle, axis)
        note("FromAxisAngle w", check_dec(got[0], exact[0], U * abs(float(exact[0])) + rounding(single, exact[0]),
                                          "FromAxisAngle w"))
        for g, e in zip(got[1:], exact[1:]):
            note("FromAxisAngle xyz", check_dec(g, e, 5 * U * abs(float(e)) + rounding(single, e), "FromAxisAngle"))
    print(tables.name, {k: v / U for k, v in worst.items()})


def exact_slerp(a, b, t):
    """The slerp of unit a and b along the shorter arc, from the exact dot product."""
    d = sum(F(x) * F(y) for x, y in zip(a, b))
    sign = -1 if d < 0 else 1
    d = min(abs(d), Fraction(1))
    with decimal.localcontext(CTX) as c:
        c.prec = 60
        x = D(d)
        # theta = 2 atan2(sqrt(1 - x), sqrt(1 + x)), by the series of atan
        sn, cs = (1 - x).sqrt(), (1 + x).sqrt()
        theta = 2 * _atan2(sn, cs)
        if theta == 0:
            fa, fb = 1 - dec(t), dec(t)
        else:
            st = dec_sin_d(theta)
            fa, fb = dec_sin_d((1 - dec(t)) * theta) / st, dec_sin_d(dec(t) * theta) / st
        return [fa * dec(p) + fb * sign * dec(q) for p, q in zip(a, b)]


def _atan2(y, x):
    # y, x >= 0, the angle in [0, pi/2]: atan of the smaller ratio, by halving the argument twice
    if y > x:
        return PI / 2 - _atan2(x, y)
    z = y / x
    for _ in range(3):
        z = z / (1 + (1 + z * z).sqrt())
    total, term, k = dec(0), z, 1
    while True:
        nxt = total + term / k
        if nxt == total:
            return 8 * total
        total = nxt
        term = -term * z * z
        k += 2


def dec_sin_d(x):
    with decimal.localcontext(CTX) as c:
        c.prec += 20
        return _series(x, 1)


@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_interpolation_within_its_bounds(tables):
    single = tables is Q
    r = rng(5)
    worst = {}
    for k in range(800 * SCALE):
        a = unit_quaternion(r, single)
        if k % 4 == 0:
            # close neighbours: the small angles where a divided formula would fail
            b = [x + r.gauss(0, 1) * 10.0 ** -r.randint(3, 12) for x in a]
            n = math.sqrt(sum(x * x for x in b))
            b = [x / n for x in b]
            b = [f32(x) for x in b] if single else b
        else:
            b = unit_quaternion(r, single)
        t = r.choice([0.0, 1.0, 0.5, r.random()])
        exact = exact_slerp(a, b, t)
        for g, e in zip(tables.call("Slerp", a, b, t), exact):
            worst["Slerp"] = max(worst.get("Slerp", 0.0), check_dec(g, e, 12 * U + rounding(single, e), "Slerp"))
        with decimal.localcontext(CTX):
            q, d = Steps.short_arc(a, b)
            sign = -1 if sum(F(x) * F(y) for x, y in zip(a, b)) < 0 else 1
            lerp = [(1 - dec(t)) * dec(x) + dec(t) * sign * dec(y) for x, y in zip(a, b)]
            n = sum(x * x for x in lerp).sqrt()
            exact = [x / n for x in lerp]
        for g, e in zip(tables.call("Nlerp", a, b, t), exact):
            worst["Nlerp"] = max(worst.get("Nlerp", 0.0), check_dec(g, e, 12 * U + rounding(single, e), "Nlerp"))
    print(tables.name, {k: v / U for k, v in worst.items()})


# ---- 3. the rotation identities ------------------------------------------------------

@pytest.mark.parametrize("tables", BOTH, ids=lambda t: t.name)
def test_rotation_identities(tables):
    single = tables is Q
    r = rng(6)
    # in Q the bounds are relative to the single rounding: 2^-24 for each rounding of an element
    unit = 2.0 ** -24 if single else U
    worst = {}

    def note(name, value):
        worst[name] = max(worst.get(name, 0.0), value / unit)

    for k in range(2000 * SCALE):
        q = unit_quaternion(r, single)
        m = tables.call("ToRotation", q)
        back = tables.call("FromRotation", m)
        m2 = tables.call("ToRotation", back)
        note("ToRotation(FromRotation(m))", max(abs(x - y) for x, y in zip(m, m2)))
        assert max(abs(x - y) for x, y in zip(m, m2)) <= (8 if single else 48) * unit, (q, m, m2)
        # FromRotation gives +-q back: the sign that makes w >= 0
        sign = -1.0 if q[0] < 0 else 1.0
        note("FromRotation(ToRotation(q))", max(abs(x - sign * y) for x, y in zip(back, q)))
        assert max(abs(x - sign * y) for x, y in zip(back, q)) <= (6 if single else 32) * unit, (q, back)
        v = vector3(r, single)
        length = math.sqrt(sum(x * x for x in v))
        turned = tables.call("Rotate", q, v)
        by_matrix = [sum(F(v[i]) * F(m[3 * i + j]) for i in range(3)) for j in range(3)]
        gap = max(abs(F(x) - y) for x, y in zip(turned, by_matrix))
        note("Rotate(q, v) - v.ToRotation(q)", float(gap) / length)
        assert gap <= F((4 if single else 48) * unit * length), (q, v)
        # Slerp's ends, bit for bit where no zero is involved
        p = unit_quaternion(r, single)
        b_ = tables.call("Slerp", q, p, 0.0)
        e_ = tables.call("Slerp", q, p, 1.0)
        far = [-x for x in p] if Steps.dot(q, p) < 0 else p
        assert bits(b_, single) == bits(q, single) and bits(e_, single) == bits(far, single), (q, p)
    print(tables.name, worst)
