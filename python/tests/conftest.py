"""Shared pieces of the package's tests: a direct ctypes caller of the C
entries, and the values the comparisons are made on.

The direct caller is independent of the package's own calling code: it finds
entry k of MI_<interface> by the header's entry order (word 11 + k), builds
ctypes arrays from the bytes of the arguments, and calls the plain C
function with the types that abi.h gives, inside a fault scope of its own.
"""
import ctypes

import numpy as np
import pytest

import plumb
from plumb import _abi, _source

WORD = ctypes.sizeof(ctypes.c_void_p)
_CT = {"double": ctypes.c_double, "int": ctypes.c_int, "uint8_t": ctypes.c_uint8, "void": None,
       "char*": ctypes.c_void_p, "float*": ctypes.POINTER(ctypes.c_float),
       "double*": ctypes.POINTER(ctypes.c_double)}

ABI = _abi.parse(_source.sources()[0])
TYPES = {iface: ttype for iface, ttype, _ in ABI["tables"]}


class FaultScope(ctypes.Structure):
    # plumb_FaultScope of plumb/runtime.h; test_boundary checks the layout
    _fields_ = [("count", ctypes.c_size_t), ("first", plumb._c._RuntimeFault), ("outer", ctypes.c_void_p)]


_rt = plumb._lib
for _name in ("plumb_fault_scope_begin", "plumb_fault_scope_end", "plumb_fault_scope_clear"):
    getattr(_rt, _name).argtypes = [ctypes.POINTER(FaultScope)]
_rt.plumb_fault_scope_query.argtypes = [ctypes.POINTER(FaultScope), ctypes.POINTER(plumb._c._RuntimeFault)]
_rt.plumb_fault_scope_query.restype = ctypes.c_size_t
_rt.plumb_free.argtypes = [ctypes.c_void_p]


def header_entries(iface):
    return _abi.table_entries(ABI, TYPES[iface])


def table_word(iface, k):
    base = ctypes.addressof(ctypes.c_char.in_dll(plumb._lib, "MI_" + iface))
    return ctypes.c_void_p.from_address(base + (11 + k) * WORD).value


def raw_call(iface, name, args, out_shape_dtype):
    """Calls iface.name straight through its table word, in a fault scope.
    args: numpy arrays (copied into ctypes buffers), floats, ints, in the
    entry's order without the result. Returns (scalar result, result array
    or None, the argument buffers after the call, (module, code) of the
    first fault reported or None)."""
    k, (op, result, params) = next((k, e) for k, e in enumerate(header_entries(iface)) if e[0] == name)
    fn = ctypes.CFUNCTYPE(_CT[result], *[_CT[p[0].replace("const ", "")] for p in params])(table_word(iface, k))
    cargs, bufs = [], []
    for (t, *_), a in zip(params, args):
        if isinstance(a, np.ndarray):
            c = (ctypes.c_float if a.dtype == np.float32 else ctypes.c_double) * a.size
            buf = c.from_buffer_copy(a.tobytes())
            bufs.append((buf, a.dtype, a.shape))
            cargs.append(ctypes.cast(buf, _CT[t.replace("const ", "")]))
        else:
            cargs.append(a)
    out = None
    if out_shape_dtype is not None:
        shape, dtype = out_shape_dtype
        out = np.full(shape, np.nan, dtype)
        c = (ctypes.c_float if dtype == np.float32 else ctypes.c_double) * out.size
        obuf = c.from_buffer(out)
        cargs.append(ctypes.cast(obuf, _CT[params[-1][0]]))
    scope, first = FaultScope(), plumb._c._RuntimeFault()
    _rt.plumb_fault_scope_begin(ctypes.byref(scope))
    try:
        r = fn(*cargs)
        fault = None
        if _rt.plumb_fault_scope_query(ctypes.byref(scope), ctypes.byref(first)):
            fault = (first.module_name.decode(), first.code)
    finally:
        _rt.plumb_fault_scope_end(ctypes.byref(scope))
    if result == "char*":
        text = ctypes.string_at(r).decode()
        _rt.plumb_free(r)
        r = text
    back = [np.frombuffer(bytes(b), dtype=d).reshape(s) for b, d, s in bufs]
    return r, out, back, fault


def specials(dtype):
    f = np.finfo(dtype)
    return np.array([0.0, -0.0, np.inf, -np.inf, np.nan, f.tiny / 4, -f.tiny / 8, f.tiny, f.max, -f.max,
                     f.eps, 1.0, -1.0, 0.5, 3.0], dtype=dtype)


def values(rng, dtype, shape, special=0.25):
    """Random values of a wide range of magnitudes, with special ones mixed in."""
    with np.errstate(all="ignore"):
        x = (rng.standard_normal(shape) * 10.0 ** rng.integers(-3, 4, shape)).astype(dtype)
    pick = rng.random(shape) < special
    x[pick] = rng.choice(specials(dtype), size=int(pick.sum()))
    return x


def bits(x):
    """The bit patterns of x, every NaN folded into one: the sign and payload of
    a NaN are not part of the library's contract (as in the C++ battery);
    -0 and +0, NaN and numbers stay apart."""
    x = np.asarray(x)
    if x.dtype.kind != "f":
        return x
    x = np.where(np.isnan(x), np.array(np.nan, x.dtype), x)
    return x.view(np.uint32 if x.dtype == np.float32 else np.uint64)


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return a.shape == b.shape and a.dtype == b.dtype and np.array_equal(bits(a), bits(b))


@pytest.fixture
def rng():
    return np.random.default_rng(20261221)


@pytest.fixture(autouse=True)
def quiet_floating_point():
    # The entries raise the IEEE flags their steps raise, and numpy warns of
    # them as of its own; the special values here raise most of them.
    with np.errstate(all="ignore"):
        yield


def is_batch_table(iface):
    return iface.endswith("Batch")


def operations(batch_tables=False):
    """(interface, name, function) of every operation the package offers:
    the single interfaces' (with their batch axis), or the batch tables'."""
    return [(i, n, getattr(ns, n)) for i, ns in sorted(plumb.interfaces.items())
            if is_batch_table(i) == batch_tables for n in vars(ns) if n[:1].isupper()]


def arguments(rng, op, lead=None, special=0.25):
    """Random arguments of op: records with leading axes lead (None: one record),
    scalars and indices (some outside the record)."""
    out = []
    for p in op.inputs:
        if p.kind in ("in", "inout"):
            shape = p.shape if lead is None else tuple(lead) + p.shape
            out.append(values(rng, p.dtype, shape, special))
        elif p.kind == "scalar":
            out.append(float(values(rng, np.float64, (1,))[0]))
        else:
            n = next(q.shape[0] for q in op.params if q.kind in ("in", "inout", "out"))
            out.append(int(rng.integers(0, n + 1)))
    return out
