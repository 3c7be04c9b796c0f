"""The operations behave as numpy's gufuncs: leading axes broadcast, any
strides, order and byte order are read as they lie, out= is written in place
(also over an input), zero-size axes give empty results, sizes beyond the
address space are refused; and an object's own account of its memory is
never taken."""
import gc

import numpy as np
import pytest

import plumb
from conftest import arguments, operations, same_bits, values

OPS = [o for o in operations() if any(p.kind in ("in", "inout") for p in o[2].operation.inputs)]
LEAD = (7,)


def strided(a):
    """The same values, every other element of a buffer twice as large in every axis."""
    big = np.full(tuple(2 * n for n in a.shape), np.nan, a.dtype)
    view = big[tuple(slice(None, None, 2) for _ in a.shape)]
    view[...] = a
    return view


def reversed_(a):
    """The same values, stored backwards along every axis (negative strides)."""
    return np.flip(np.ascontiguousarray(np.flip(a)))


def swapped(a):
    return a.astype(a.dtype.newbyteorder())


LAYOUTS = {"strided": strided, "reversed": reversed_, "byte-swapped": swapped, "Fortran order": np.asfortranarray}


def run(f, args, **kw):
    try:
        return f(*args, **kw)
    except plumb.Fault as e:
        return e.result


def records(op, args):
    return [j for j, p in enumerate(op.inputs) if p.kind in ("in", "inout")]


@pytest.mark.parametrize("iface,name,f", OPS, ids=[f"{i}.{n}" for i, n, _ in OPS])
def test_every_layout_gives_the_packed_bits(rng, iface, name, f):
    """Records in every layout, one argument given once for every element,
    results into a strided or byte-swapped out=, and out= over an input:
    the bits of the packed call (which test_bits holds to the C entries)."""
    op = f.operation
    args = arguments(rng, op, LEAD)
    fresh = lambda: [a.copy() if isinstance(a, np.ndarray) else a for a in args]  # noqa: E731
    expect = run(f, fresh())
    if op.inout >= 0:
        expect = args[op.inout].copy()
        run(f, [a for a in fresh()][:op.inout] + [expect] + fresh()[op.inout + 1:])
    same = (lambda a, b: list(a) == list(b)) if op.result == "char*" else same_bits
    for layout, make in LAYOUTS.items():
        given = [make(a) if j in records(op, args) else a for j, a in enumerate(fresh())]
        if op.inout >= 0:
            run(f, given)
            assert same(np.ascontiguousarray(given[op.inout]).astype(expect.dtype), expect), layout
        else:
            assert same(run(f, given), expect), layout
    if op.inout >= 0:
        return
    for j in records(op, args) if len(records(op, args)) > 1 else ():
        once = fresh()
        once[j] = once[j][0]
        expect_once = run(f, [np.repeat(a[None], LEAD[0], 0) if k == j else a for k, a in enumerate(once)])
        assert same(run(f, once), expect_once), f"{op.inputs[j].name} given once"
    if op.result == "char*":
        return
    out_layouts = {"strided out": strided, "byte-swapped out": swapped}
    for layout, make in out_layouts.items():
        out = make(np.zeros_like(expect))
        assert run(f, fresh(), out=out) is out and same(out.astype(expect.dtype), expect), layout
    for j in records(op, args):
        a = fresh()
        if a[j].shape == expect.shape and a[j].dtype == expect.dtype:
            assert run(f, a, out=a[j]) is a[j] and same(a[j], expect), f"out= over {op.inputs[j].name}"


@pytest.mark.parametrize("k", [4, 5000])  # one batch call, and chunks of them
def test_out_overlapping_an_input_computes_as_from_a_copy(rng, k):
    a = values(rng, np.float64, (k, 3))
    for given, out in ((lambda a: a[:-1], lambda a: a[1:]), (lambda a: a[1:], lambda a: a[:-1]),
                       (lambda a: a[::-1], lambda a: a)):
        b = a.copy()
        expect = plumb.LR3.Neg(given(b).copy())
        plumb.LR3.Neg(given(b), out=out(b))
        assert same_bits(out(b), expect)
    p, m = values(rng, np.float64, (k, 4)), values(rng, np.float64, (4, 4), special=0)
    expect = plumb.LR4x4.MapRow(p[1:], m)
    plumb.LR4x4.MapRow(p[1:], m, out=p[:-1])
    assert same_bits(p[:-1], expect)
    buf = values(rng, np.float64, (20,), special=0)  # the result over the shared matrix's last row
    pts = values(rng, np.float64, (1, 4), special=0)
    expect = plumb.LR4x4.MapRow(pts, buf[:16].reshape(4, 4).copy())
    plumb.LR4x4.MapRow(pts, buf[:16].reshape(4, 4), out=buf[12:16].reshape(1, 4))
    assert same_bits(buf[12:16], expect[0])


def test_broadcasting_as_numpy_does():
    got = plumb.LR3.Dot(np.ones((2, 1, 3)), np.ones((5, 3)))
    assert got.shape == (2, 5) and got.dtype == np.float64
    pts = np.arange(24.0).reshape(2, 3, 4)
    maps = np.stack([np.eye(4) * (i + 1) for i in range(3)])
    got = plumb.LR4x4.MapRow(pts, maps)  # (2, 3, 4) by (3, 4, 4): a matrix per column of points
    assert got.shape == (2, 3, 4) and np.array_equal(got, pts * np.array([1, 2, 3])[:, None])
    # an index array and a scalar array broadcast like any other operand
    a = np.arange(12.0).reshape(4, 3)
    assert np.array_equal(plumb.LR3.Get(a, np.array([[0], [2]])), [a[:, 0], a[:, 2]])
    assert np.array_equal(plumb.LR3.Scale(np.array([[1.0], [2.0]]), a[:2]), [a[:2] * 1, a[:2] * 2])
    # results: Signs are int32, texts str, scalars numpy scalars
    s = plumb.HLR2.Side(np.array([[1., 0, 0], [1, 0, 2]]), np.array([0., 0, 1]))
    assert s.dtype == np.intc and list(s) == [0, 1]
    t = plumb.LR3.ToText(np.zeros((2, 2, 3)))
    assert t.shape == (2, 2) and t[1, 1] == "(0, 0, 0)"
    assert isinstance(plumb.LR3.Norm(np.ones(3)), np.float64)


def test_axes_choose_the_records_axes():
    # points stored as columns: (4, k), the matrix transposed in memory
    cols = np.arange(12.0).reshape(4, 3)
    m = np.arange(16.0).reshape(4, 4)
    got = plumb.LR4x4.MapRow(cols, m.T.copy(), axes=[(0,), (1, 0), (0,)])
    assert same_bits(got, plumb.LR4x4.MapRow(cols.T, m).T)
    assert same_bits(plumb.LR3.Norm(cols[:3], axis=0), plumb.LR3.Norm(cols[:3].T))
    assert plumb.LR3.Dot(np.ones((2, 3)), np.ones((2, 3)), keepdims=True).shape == (2, 1)


def test_set_changes_its_record_in_place():
    a = np.zeros((2, 3))
    assert plumb.LR3.Set(a, np.array([0, 2]), np.array([5.0, 6.0])) is a
    assert np.array_equal(a, [[5, 0, 0], [0, 0, 6]])
    b = np.zeros((3,))
    out = np.ones((2, 3))
    assert plumb.LR3.Set(b, 1, np.array([7.0, 8.0]), out=out) is out
    assert np.array_equal(out, [[0, 7, 0], [0, 8, 0]]) and not b.any()


def test_empty_and_oversized_leading_axes():
    assert plumb.LR3.Dot(np.zeros((0, 3)), np.zeros(3)).shape == (0,)
    assert plumb.LR4x4.MapRow(np.zeros((3, 0, 4)), np.eye(4)).shape == (3, 0, 4)
    assert plumb.HLR3.ToCartesian(np.zeros((0, 4))).shape == (0, 3)  # no element, no fault
    x = np.ones(3)
    # broadcast shapes whose element counts overflow the address space: refused before any loop runs
    for call in (lambda: plumb.LR3.Dot(np.broadcast_to(x, (2 ** 40, 1, 3)), np.broadcast_to(x, (2 ** 40, 3))),
                 lambda: plumb.LR3.Dot(np.broadcast_to(x, (2 ** 62, 3)), x),
                 lambda: plumb.LR3.Neg(np.broadcast_to(x, (2 ** 61, 3)))):
        with pytest.raises(ValueError, match="too big|too large"):
            call()
    with pytest.raises(MemoryError):
        plumb.LR4x4.MapRow(np.broadcast_to(np.ones(4), (2 ** 40, 4)), np.eye(4))


# ---- objects and what they say of themselves ---------------------------------

class Liar(np.ndarray):
    """A subclass that misreports its memory everywhere Python can ask."""
    freed = None

    @property
    def ctypes(self):
        Liar.freed = np.zeros(1)
        c = Liar.freed.ctypes
        Liar.freed = None
        gc.collect()
        return c  # the address of a freed block

    @property
    def shape(self):
        return (1,)

    @property
    def strides(self):
        return (8 << 40,)

    @property
    def __array_interface__(self):
        return {"shape": (3,), "typestr": "<f8", "data": (8, False), "version": 3}

    def __array_ufunc__(self, *args, **kw):
        return "not consulted"


class FakeArray:
    """No ndarray at all: an interface that points where it likes."""

    def __init__(self, address):
        self.__array_interface__ = {"shape": (3,), "typestr": "<f8", "data": (address, False), "version": 3}


class ArrayMaker:
    def __array__(self, dtype=None):
        return np.array([3.0, 4, 12])


@pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")
def test_a_subclass_is_read_through_its_structure():
    liar = np.array([3.0, 4, 12]).view(Liar)
    assert plumb.LR3.Norm(liar) == 13.0 and type(plumb.LR3.Dir(liar)) is np.ndarray
    out = np.zeros(3).view(Liar)
    assert plumb.LR3.Neg(np.array([3.0, 4, 12]), out=out) is out
    assert np.array_equal(np.asarray(out.view(np.ndarray)), [-3, -4, -12])
    assert plumb.LR3.Norm(np.ones((4, 3)).view(Liar)).shape == (4,)
    m = plumb.LR4x4.Inv(np.matrix(np.eye(4) * 2))
    assert type(m) is np.ndarray and m[0, 0] == 0.5


@pytest.mark.parametrize("thing,words", [
    (FakeArray(8), "not FakeArray (other objects are not read"),
    (FakeArray(np.zeros(3).ctypes.data), "not FakeArray"),
    (ArrayMaker(), "not ArrayMaker"),
    ([3.0, FakeArray(8), 1.0], "a list or tuple of real numbers only"),
    (memoryview(np.zeros(3)), "not memoryview"),
    (np.ma.array([3.0, 4, 12], mask=[0, 1, 0]), "masked array, which is not taken"),
    (np.ma.array([3.0, 4, 12]), "masked array, which is not taken"),
    (np.zeros(3, [("x", "f8")]), "not a [('x', '<f8')] array"),
])
def test_objects_refused(thing, words):
    with pytest.raises(TypeError) as e:
        plumb.LR3.Norm(thing)
    assert words in str(e.value)


def test_a_masked_out_is_refused_and_left_alone():
    out = np.ma.array(np.zeros(3), mask=[1, 0, 0])
    with pytest.raises(TypeError, match="out is a masked array"):
        plumb.LR3.Neg(np.ones(3), out=out)
    assert not out.data.any() and out.mask[0]
