"""How the gufuncs use the batch entries: whole runs of packed records in
one call, other layouts a chunk of packed copies at a time, per-element
arguments the entry takes once element by element through the single entry.
The batch entry here is the library's own, behind a counter compiled here."""
import ctypes
import os
import subprocess

import numpy as np
import pytest

import plumb
from plumb import _core
from conftest import same_bits, values
from test_boundary import _compiler

SOURCE = r"""
#include <stddef.h>
#include "plumb/abi.h"
size_t calls, records;
void MapRow(const double* a, const double* m, size_t count, double* r) {
  calls++; records += count;
  MI_LR4x4Batch.MapRow(a, m, count, r);
}
void Dot(const float* a, const float* b, size_t count, double* r) {
  calls++; records += count;
  MI_R3Batch.Dot(a, b, count, r);
}
void ToCartesian(const double* p, size_t count, double* r) {
  calls++; records += count;
  MI_HLR3Batch.ToCartesian(p, count, r);
}
"""


@pytest.fixture(scope="module")
def counted(tmp_path_factory):
    cc, include = _compiler()
    d = tmp_path_factory.mktemp("batch")
    (d / "batch.c").write_text(SOURCE)
    libdir = os.path.dirname(plumb.library_path)
    out = subprocess.run([cc, "-shared", "-fPIC", "-o", str(d / "libbatch.so"), str(d / "batch.c"),
                          "-I", include, "-L", libdir, "-l:" + os.path.basename(plumb.library_path)],
                         capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    return ctypes.CDLL(str(d / "libbatch.so"))


class Counted:
    def __init__(self, lib, f, name):
        entry = f.operation
        address = ctypes.cast(getattr(lib, name), ctypes.c_void_p).value
        self.f = _core.make_operation(entry, "", _core.BatchEntry(entry, address, entry.batch.form))
        self.f.__qualname__ = f.__qualname__
        self.calls = ctypes.c_size_t.in_dll(lib, "calls")
        self.records = ctypes.c_size_t.in_dll(lib, "records")

    def __call__(self, *args, **kw):
        self.calls.value = self.records.value = 0
        return self.f(*args, **kw)

    @property
    def counts(self):
        return self.calls.value, self.records.value


def test_packed_runs_in_one_call_other_layouts_in_chunks(rng, counted):
    f = Counted(counted, plumb.LR4x4.MapRow, "MapRow")
    pts, m = values(rng, np.float64, (5001, 4)), values(rng, np.float64, (4, 4))
    expect = plumb.LR4x4.MapRow(pts, m)
    assert same_bits(f(pts, m), expect) and f.counts == (1, 5001)
    # a strided batch: the same bits, in chunks of packed copies
    wide = np.zeros((5001, 8))
    wide[:, ::2] = pts
    assert same_bits(f(wide[:, ::2], m), expect)
    calls, records = f.counts
    assert records == 5001 and 1 < calls < 50
    # the shared matrix transposed in memory (a copy for the entry), the
    # points in reverse order, the result into a strided out=
    out = np.zeros((5001, 4, 2))
    f(pts[::-1], np.ascontiguousarray(m.T).T, out=out[:, :, 1])
    assert same_bits(out[::-1, :, 1], expect) and not out[:, :, 0].any()
    # over two leading axes that do not make one run: a run per row
    got = f(pts[:1000].reshape(10, 100, 4)[:, :50], m)
    assert got.shape == (10, 50, 4) and same_bits(got, expect[:1000].reshape(10, 100, 4)[:, :50])
    assert f.counts == (10, 500)
    # a matrix per element is no batch entry's form: the single entry
    ms = values(rng, np.float64, (5001, 4, 4))
    got = f(pts, ms)
    assert f.counts == (0, 0) and same_bits(got[7], plumb.LR4x4.MapRow(pts[7], ms[7]))
    assert f(pts[:0], m).shape == (0, 4) and f.counts[1] == 0


def test_a_record_given_once_is_repeated_for_a_per_element_argument(rng, counted):
    f = Counted(counted, plumb.R3.Dot, "Dot")
    a, b = values(rng, np.float32, (50, 3)), values(rng, np.float32, (3,))
    got = f(a, b)
    assert f.counts[1] == 50 and got.dtype == np.float64
    assert all(same_bits(got[i], np.float64(plumb.R3.Dot(a[i], b))) for i in range(50))


def test_a_fault_in_the_batch_is_named_by_its_first_element(counted):
    f = Counted(counted, plumb.HLR3.ToCartesian, "ToCartesian")
    p = np.array([[1., 1, 2, 3], [2, 2, 2, 2], [0, 1, 1, 1], [1, 0, 0, 0], [-0.0, 5, 5, 5]])
    with pytest.raises(plumb.Fault) as e:
        f(p)
    err = e.value
    assert f.counts == (1, 5)
    assert (err.operation, err.module, err.code, err.index, err.count) == ("HLR3.ToCartesian", "HLR3", 0x120, 2, 2)
    assert np.array_equal(err.result[[0, 1, 3]], [[1, 2, 3], [1, 1, 1], [0, 0, 0]]) and np.isnan(err.result[[2, 4]]).all()


def test_the_batch_entry_under_its_own_name(rng):
    f = plumb.LR4x4Batch.MapRow
    assert f.__qualname__ == "LR4x4Batch.MapRow" and "bit for bit" in f.__doc__
    pts, m = values(rng, np.float64, (9, 4)), values(rng, np.float64, (4, 4))
    assert same_bits(f(pts, m), plumb.LR4x4.MapRow(pts, m))
    with pytest.raises(ValueError, match="m is one record for the whole batch"):
        f(pts, np.stack([m] * 9))
    with pytest.raises(ValueError, match="no argument has a batch axis"):
        f(pts[0], m)
