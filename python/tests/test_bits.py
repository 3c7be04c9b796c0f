"""Every operation through the package gives the bits of its C entry called
directly, on random and special values (+-0, inf, NaN, subnormals, the
extremes), one record at a time and with a batch axis."""
import numpy as np
import pytest

import plumb
from conftest import operations, raw_call, same_bits, values

OPS = operations()


def arguments(rng, op, k=None):
    out = []
    for p in op.inputs:
        if p.dtype is not None:
            shape = p.shape if k is None else (k,) + p.shape
            out.append(values(rng, p.dtype, shape))
        elif p.kind == "scalar":
            out.append(float(values(rng, np.float64, (1,))[0]))
        else:
            n = next(q.shape[0] for q in op.params if q.dtype is not None)
            out.append(int(rng.integers(0, n)))
    return out


def reference(op, args, element=None):
    """The C entry on one element: (its value, the fault it reported or None)."""
    faults = plumb._c._faults()
    faults.clear()
    one = [a[element] if element is not None and isinstance(a, np.ndarray) and a.ndim > len(p.shape) else a
           for p, a in zip(op.inputs, args)]
    out = (op.output.shape, op.output.dtype) if op.output is not None else None
    r, res, back = raw_call(op.iface, op.name, one, out)
    fault = faults[0][:2] if faults else None
    faults.clear()
    changed = [b for p, b in zip([p for p in op.inputs if p.dtype is not None], back) if p.kind == "inout"]
    return (res if res is not None else changed[0] if changed else r), fault


def run(f, args):
    try:
        return f(*args), None
    except plumb.Fault as e:
        return e.result, e


@pytest.mark.parametrize("iface,name,f", OPS, ids=[f"{i}.{n}" for i, n, _ in OPS])
def test_single_records(rng, iface, name, f):
    op = f.operation
    for _ in range(25):
        args = arguments(rng, op)
        expect, fault = reference(op, args)
        if any(p.kind == "inout" for p in op.inputs):
            target = args[0].copy()
            got, err = run(f, [target] + args[1:])
            got = target
        else:
            got, err = run(f, args)
        assert (err is None) == (fault is None), f"{iface}.{name}: fault {fault}, raised {err!r}"
        if err is not None:
            assert (err.module, err.code) == fault
        if isinstance(expect, str):
            assert got == expect
        elif isinstance(expect, np.ndarray):
            assert same_bits(got, expect), f"{iface}.{name}{args}: {got} != {expect}"
        else:
            assert same_bits(np.float64(got), np.float64(expect)) if op.result == "double" else got == expect


BATCHED = [o for o in OPS if any(p.dtype is not None for p in o[2].operation.inputs)
           and (o[2].operation.output is not None or o[2].operation.result in ("double", "int", "char*"))]


@pytest.mark.parametrize("iface,name,f", BATCHED, ids=[f"{i}.{n}" for i, n, _ in BATCHED])
def test_batch_axis(rng, iface, name, f):
    op = f.operation
    for k in (0, 1, 7, 40):
        args = arguments(rng, op, k)
        got, err = run(f, args)
        assert len(got) == k
        faulted = []
        for i in range(k):
            expect, fault = reference(op, args, i)
            if fault is not None:
                faulted.append(i)
                assert np.isnan(got[i]).all()
            elif op.output is not None:
                assert same_bits(got[i], expect), f"element {i}"
            elif op.result == "double":
                # a scalar result: doubles, or the Signs (int) of the exact predicates
                assert same_bits(got[i], np.asarray(expect, got.dtype)), f"element {i}"
            elif op.result == "char*":
                assert got[i] == expect
            else:
                assert got[i] == expect, f"element {i}"
        if faulted:
            assert err is not None and err.index == faulted[0] and err.count == len(faulted)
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
                for a, each in zip(arguments(rng, op, k), op.batch.per_element)]
        got, err = run(f, args)
        for i in range(k):
            expect, fault = reference(op, args, i)
            if fault is not None:
                assert np.isnan(got[i]).all()
            elif op.output is not None:
                assert same_bits(got[i], expect), f"element {i}"
            else:
                # a scalar result: doubles, or the Signs (int) of the exact predicates
                assert same_bits(got[i], np.asarray(expect, got.dtype)), f"element {i}"
