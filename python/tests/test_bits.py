"""Every operation through the package gives the bits of its C entry called
directly, on random and special values (+-0, inf, NaN, subnormals, the
extremes), one record at a time and over leading axes."""
import numpy as np
import pytest

import plumb
from conftest import arguments, operations, raw_call, same_bits, values

OPS = operations()


def reference(op, args, element=None):
    """The C entry on one element: (its value, the fault it reported or None)."""
    one = []
    for p, a in zip(op.inputs, args):
        if element is not None and isinstance(a, np.ndarray) and a.ndim > len(p.shape or ()):
            a = a[element]
        one.append(int(a) if p.kind == "index" else float(a) if p.kind == "scalar" else a)
    out = (op.output.shape, op.output.dtype) if op.output is not None else None
    r, res, back, fault = raw_call(op.iface, op.name, one, out)
    changed = [b for p, b in zip([p for p in op.inputs if p.kind in ("in", "inout")], back) if p.kind == "inout"]
    return (res if res is not None else changed[0] if changed else r), fault


def run(f, args):
    try:
        return f(*args), None
    except plumb.Fault as e:
        return e.result, e


def check_element(op, got, expect):
    if op.result == "char*":
        assert got == expect
    elif op.output is not None or op.inout >= 0:
        assert same_bits(got, expect)
    elif op.result == "double":
        assert same_bits(np.float64(got), np.float64(expect))
    else:
        assert got == expect and np.asarray(got).dtype == np.intc


@pytest.mark.parametrize("iface,name,f", OPS, ids=[f"{i}.{n}" for i, n, _ in OPS])
def test_single_records(rng, iface, name, f):
    op = f.operation
    for _ in range(25):
        args = arguments(rng, op)
        expect, fault = reference(op, args)
        if op.inout >= 0:
            target = args[op.inout].copy()
            got, err = run(f, args[:op.inout] + [target] + args[op.inout + 1:])
            assert err is not None or got is target  # changed in place, and returned
            got = target
        else:
            got, err = run(f, args)
        assert (err is None) == (fault is None), f"{iface}.{name}: fault {fault}, raised {err!r}"
        if err is not None:
            assert (err.module, err.code) == fault and err.index is None
            if op.output is not None:
                assert np.isnan(got).all()  # never what the storage held
                continue
        check_element(op, got, expect)


@pytest.mark.parametrize("iface,name,f", OPS, ids=[f"{i}.{n}" for i, n, _ in OPS])
def test_leading_axes(rng, iface, name, f):
    """(k,) and (2, 3) leading axes on every record; with a fault, the first
    faulting element in C order is named and every other one is computed."""
    op = f.operation
    if not any(p.kind in ("in", "inout") for p in op.inputs):
        pytest.skip("no record argument to carry the axes")
    for lead in ((0,), (1,), (7,), (40,), (2, 3)):
        args = arguments(rng, op, lead)
        got, err = run(f, args)
        assert np.shape(got)[:len(lead)] == lead
        faulted = []
        for i in np.ndindex(*lead):
            expect, fault = reference(op, args, i)
            if fault is not None:
                faulted.append(i)
                if op.output is not None:
                    assert np.isnan(got[i]).all()
            else:
                check_element(op, got[i], expect)
        if faulted:
            assert err is not None and err.multi_index == faulted[0] and err.count == len(faulted)
            assert err.index == int(np.ravel_multi_index(faulted[0], lead))
        else:
            assert err is None


def test_one_record_with_a_batch_is_used_for_every_element(rng):
    pts = values(rng, np.float64, (5, 4))
    m = values(rng, np.float64, (4, 4), special=0)
    got = plumb.LR4x4.MapRow(pts, m)
    for i in range(5):
        assert same_bits(got[i], plumb.LR4x4.MapRow(pts[i], m))
    a = values(rng, np.float32, (3,), special=0)
    b = values(rng, np.float32, (6, 3), special=0)
    got = plumb.R3.Dot(a, b)
    assert got.dtype == np.float64 and got.shape == (6,)
    assert all(same_bits(got[i], np.float64(plumb.R3.Dot(a, b[i]))) for i in range(6))


def test_results_as_documented():
    # a few values straight from the reference pages
    assert plumb.R3.Get(np.array([0.1, 0, 0], np.float32), 0) == 0.100000001490116119384765625
    assert same_bits(plumb.R3Extras.Cross(np.array([1, 0, 0], np.float32), np.array([0, 1, 0], np.float32)),
                     np.array([0, -0.0, 1], np.float32))
    assert plumb.HLR3.Dist(np.array([1., 0, 0, 0]), np.array([2., 6, 8, 24])) == 13
    d = plumb.HLR3.PerspMap(np.array([1., 0, 0, 10]), np.array([1., 0, 0, 0]), np.array([1., 0, 1, 0]))
    expect = np.eye(4)
    expect[3, 0] = -1 / 10
    assert d.shape == (2, 4, 4) and np.array_equal(d[0], expect)
    assert plumb.LR3.ToText(np.array([1, 2.5, -0.0])) == "(1, 2.5, -0)"
    assert plumb.HR2.Orient(*(np.array(p, np.float32) for p in ((1, 0, 0), (1, 1, 0), (1, 0, 1)))) == 1


BATCH = operations(batch_tables=True)


@pytest.mark.parametrize("iface,name,f", BATCH, ids=[f"{i}.{n}" for i, n, _ in BATCH])
def test_batch_tables_give_the_single_entries_bits(rng, iface, name, f):
    op = f.operation
    for k in (1, 3, 17):
        args = [a if not isinstance(a, np.ndarray) or each else a[0]
                for a, each in zip(arguments(rng, op, (k,)), op.batch.per_element)]
        got, err = run(f, args)
        for i in range(k):
            expect, fault = reference(op, args, (i,))
            if fault is not None:
                assert np.isnan(got[i]).all()
            else:
                check_element(op, got[i], expect)
