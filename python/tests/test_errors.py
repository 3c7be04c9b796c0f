"""Wrong arguments are refused with the expected form named; faults become
exceptions naming the operation, the reason and the element, on the thread
that made the call, whatever scope or hook the host has; nothing aborts."""
import ctypes
import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import plumb

f32, f64 = np.float32, np.float64


@pytest.mark.parametrize("call,kind,words", [
    (lambda: plumb.R3.Dot(np.zeros(3), np.zeros(3, f32)), TypeError, "a must be a float32 array, not a float64"),
    (lambda: plumb.R3.Dot(np.zeros(3, f32), np.zeros(3, np.float16) + 1), None, None),  # float16 casts safely
    (lambda: plumb.LR3.Dot(np.zeros(3, np.int64), np.zeros(3)), TypeError, "float64 array (float32 converts), not an int64"),
    (lambda: plumb.LR3.Dot(np.zeros(3, bool), np.zeros(3)), TypeError, "not a bool"),
    (lambda: plumb.LR3.Dot(np.zeros(3, complex), np.zeros(3)), TypeError, "not a complex128"),
    (lambda: plumb.LR3.Dot(np.zeros(3, object), np.zeros(3)), TypeError, "not an object"),
    (lambda: plumb.LR3.Dot(np.zeros(3, np.longdouble), np.zeros(3)), TypeError, "not a float128"),
    (lambda: plumb.LR3.Dot(np.zeros(4), np.zeros(3)), ValueError, "(size 4 is different from 3)"),
    (lambda: plumb.LR3.Dot(np.zeros((2, 3)), np.zeros((5, 3))), ValueError, "could not be broadcast"),
    (lambda: plumb.LR3.Dot(np.zeros(3)), TypeError, "LR3.Dot takes 2 arguments, not 1"),
    (lambda: plumb.LR3.Dot(np.zeros(3), np.zeros(3), where=True), TypeError, "where= is not taken"),
    (lambda: plumb.LR3.Dot(np.zeros(3), np.zeros(3), dtype=f32), TypeError, "no keyword argument 'dtype'"),
    (lambda: plumb.LR3.Dot(np.zeros(3), np.zeros(3), casting="unsafe"), TypeError, "no keyword argument 'casting'"),
    (lambda: plumb.LR3.Scale("2", np.zeros(3)), TypeError, "s must be a real number, not str"),
    (lambda: plumb.LR3.Scale(True, np.zeros(3)), TypeError, "s must be a real number, not bool"),
    (lambda: plumb.LR3.Scale(np.arange(2), np.zeros(3)), TypeError, "s must be a real number or a float64 array"),
    (lambda: plumb.LR3.Scale(np.longdouble(2), np.zeros(3)), TypeError, "s must be a real number, not numpy.float128"),
    (lambda: plumb.R3.Norm(np.float64(2)), TypeError, "a must be a float32 array, not numpy.float64"),
    (lambda: plumb.LR3.Get(np.zeros(3), 1.0), TypeError, "i must be an integer index, not float"),
    (lambda: plumb.LR3.Get(np.zeros(3), True), TypeError, "i must be an integer index, not bool"),
    (lambda: plumb.LR3.Get(np.zeros(3), np.array([0.0])), TypeError, "i must be an integer index, not a float64"),
    (lambda: plumb.LR3.Get(np.zeros(3), np.array([1], np.uint64)), TypeError, "not a uint64"),
    (lambda: plumb.LR3.Dot("abc", np.zeros(3)), TypeError, "not str"),
    (lambda: plumb.LR3.Dot([1, 2, True], np.zeros(3)), TypeError, "a list or tuple of real numbers only"),
    (lambda: plumb.LR3.Dot([1, 2, "3"], np.zeros(3)), TypeError, "a list or tuple of real numbers only"),
    (lambda: plumb.LR3.Set([0.0, 0, 0], 0, 1.0), TypeError, "changed in place"),  # a copy would lose the change
    (lambda: plumb.LR3.Set(np.zeros(3, f32), 0, 1.0), TypeError, "changed in place"),
    (lambda: plumb.LR3.Neg(np.zeros(3), out=np.zeros(3, f32)), TypeError, "out must be a float64 array"),
    (lambda: plumb.LR3.Neg(np.zeros(3), out=[0.0, 0, 0]), TypeError, "out must be a numpy array, not list"),
    (lambda: plumb.LR3.Neg(np.zeros(3), out=(np.zeros(3), np.zeros(3))), TypeError, "not a tuple of 2"),
    (lambda: plumb.LR3.Dot(np.zeros(3), np.zeros(3), out=np.zeros((), np.int64)), TypeError, "out must be a float"),
    (lambda: plumb.LR3.Neg(np.zeros((2, 3)), out=np.zeros(3)), ValueError, "output operand requires a reduction"),
])
def test_arguments_refused(call, kind, words):
    if kind is None:
        call()
        return
    with pytest.raises(kind) as e:
        call()
    assert words in str(e.value)


def test_read_only_target_refused():
    a = np.zeros(3)
    a.setflags(write=False)
    with pytest.raises(ValueError, match="read-only"):
        plumb.LR3.Set(a, 0, 1.0)
    with pytest.raises(ValueError, match="read-only"):
        plumb.LR3.Neg(np.ones(3), out=a)
    assert not a.any()


def test_conversions_that_are_made():
    # a list is converted to the element type, rounding to single in a single interface
    assert plumb.R3.Get([0.1, 0, 0], 0) == float(np.float32(0.1))
    assert plumb.LR3.Dot([1, 2, 3], [4, 5, 6]) == 32.0
    # float32 records go to a double interface exactly (safe casting), and so do
    # 0-d arrays, numpy scalars and Python ints as scalars
    x = np.array([0.1, 0.2, 0.3], f32)
    assert plumb.LR3.Norm(x) == plumb.LR3.Norm(x.astype(f64))
    assert plumb.LR3.Scale(np.array(2.0), x).dtype == f64
    for s in (2, np.int32(2), np.float32(2), np.array(2.0, f32), 2.0):
        assert plumb.LR3.Scale(s, np.ones(3))[0] == 2.0
    # an index too large for any record reaches the entry as one outside it
    for i in (256, -1, 2 ** 70, np.int64(-5)):
        with pytest.raises(plumb.IndexFault):
            plumb.LR3.Get(np.zeros(3), i)


@pytest.mark.parametrize("call,operation,module,code,reason", [
    (lambda: plumb.HR3.ToCartesian(np.array([0, 1, 2, 3], f32)), "HR3.ToCartesian", "HR3", 0x120, "weight zero"),
    (lambda: plumb.HLR2.ToCartesian(np.array([-0.0, 1, 2])), "HLR2.ToCartesian", "HLR2", 0x110, "weight zero"),
    (lambda: plumb.HLR3.PerspMap(np.array([1., 0, 0, 5]), np.array([0., 0, 0, 1]), np.array([1., 0, 1, 0])),
     "HLR3.PerspMap", "HLR3", 0x11A0, "focus point"),
    (lambda: plumb.HR3.PerspMap(np.array([1, 0, 0, 5], f32), np.array([1, 0, 0, 0], f32), np.array([1, 0, 0, 9], f32)),
     "HR3.PerspMap", "HR3", 0x12D0, "line of sight"),
    (lambda: plumb.LR6x6.Inv(np.eye(6)), "LR6x6.Inv", "LR6x6", 0x660, "every call"),
    (lambda: plumb.R6x6.Adj(np.eye(6, dtype=f32)), "R6x6.Adj", "R6x6", 0x6E0, "every call"),
    (lambda: plumb.R3.Get(np.zeros(3, f32), 7), "R3.Get", "R3", 0x31, "index outside 0 .. 2"),
    (lambda: plumb.LR4x4.Set(np.zeros((4, 4)), 0, 4, 1.0), "LR4x4.Set", "LR4x4", 0x31, "index outside 0 .. 3"),
])
def test_faults_raise(call, operation, module, code, reason):
    with pytest.raises(plumb.Fault) as e:
        call()
    f = e.value
    assert (f.operation, f.module, f.code) == (operation, module, code)
    assert reason in f.reason and operation in str(f) and f"0x{code:X}" in str(f)
    assert isinstance(f, IndexError) == (code & 15 == 1)


def test_fault_leaves_the_target_alone():
    a = np.array([1.0, 2, 3])
    with pytest.raises(plumb.IndexFault):
        plumb.LR3.Set(a, 3, 9.0)
    assert list(a) == [1, 2, 3]


def test_batch_fault_names_the_first_element_and_computes_the_others():
    pts = np.array([[1, 2, 4], [2, 2, 4], [0, 1, 1], [4, 4, 8], [-0.0, 1, 1]])
    with pytest.raises(plumb.Fault) as e:
        plumb.HLR2.ToCartesian(pts)
    f = e.value
    assert f.index == 2 and f.count == 2 and f.size == 5 and "element 2 of 5" in str(f)
    assert (f.module, f.code) == ("HLR2", 0x110)  # the single entry's own words, not the batch's
    assert np.array_equal(f.result[[0, 1, 3]], [[2, 4], [1, 2], [1, 2]])
    assert np.isnan(f.result[[2, 4]]).all()
    # over two leading axes, and into out=: the fault's result is that array
    out = np.full((2, 2, 2), 7.0)
    with pytest.raises(plumb.Fault) as e:
        plumb.HLR2.ToCartesian(pts[1:].reshape(2, 2, 3), out=out)
    f = e.value
    assert f.multi_index == (0, 1) and f.index == 1 and f.size == (2, 2) and "element (0, 1) of (2, 2)" in str(f)
    assert f.result is out and np.isnan(out[0, 1]).all() and np.isnan(out[1, 1]).all()
    assert np.array_equal(out[0, 0], [1, 2]) and np.array_equal(out[1, 0], [1, 2])
    # an index array: the element whose index is outside the record
    with pytest.raises(plumb.IndexFault) as e:
        plumb.LR3.Get(np.zeros(3), np.array([[0, 1], [3, 2]]))
    assert e.value.multi_index == (1, 0) and e.value.count == 1


def test_the_gufunc_itself_raises_too():
    with pytest.raises(plumb.Fault) as e:
        plumb.HLR3.ToCartesian.ufunc(np.zeros((3, 4)))
    assert e.value.module == "HLR3Batch" and e.value.index is None
    with pytest.raises(TypeError, match="operand 0 must be a float64 array"):
        plumb.LR3.Dot.ufunc(np.zeros(3, int), np.zeros(3))
    with pytest.raises(TypeError, match="operand 0 must be a float32 array"):
        plumb.R3.Dot.ufunc(np.zeros(3), np.zeros(3, f32))
    codes, modules = plumb.HLR3.ToCartesian.codes(np.array([[1., 0, 0, 0], [0, 1, 1, 1]]))
    assert list(codes) == [-1, 0x120] and modules[0] == 0 and modules[1] != 0


def test_faults_are_kept_per_thread():
    # each thread sees its own faults only: a batch long enough for the loop
    # to run without the GIL faults at an element of its own in the even
    # threads, one record in the odd ones
    seen, barrier = {}, threading.Barrier(4)

    def work(i):
        pts = np.ones((1000, 4))
        if i % 2 == 0:
            pts[500 + i, 0] = 0.0
        one = np.array([float(i % 2 == 0), 1, 2, 3])
        barrier.wait()
        for _ in range(100):
            for call in (lambda: plumb.HLR3.ToCartesian(pts), lambda: plumb.HLR3.ToCartesian(one)):
                try:
                    call()
                except plumb.Fault as e:
                    seen.setdefault(i, set()).add((e.code, e.index))
    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert seen == {0: {(0x120, 500)}, 1: {(0x120, None)}, 2: {(0x120, 502)}, 3: {(0x120, None)}}


def test_the_interpreter_does_not_abort():
    # every kind of fault, then a normal exit
    code = ("import numpy as np, plumb\n"
            "for f in (lambda: plumb.LR6x6.Inv(np.eye(6)), lambda: plumb.R2.Axis(9),\n"
            "          lambda: plumb.HR2.ToCartesian(np.zeros(3, np.float32))):\n"
            "    try: f()\n"
            "    except plumb.Fault as e: print(e)\n"
            "print('done')\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ)
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines()[-1] == "done" and out.stdout.count("fault code") == 3


def test_missing_library_is_named():
    env = dict(os.environ, PLUMB_LIBRARY_DIR="/nonexistent/plumb")
    out = subprocess.run([sys.executable, "-c", "import plumb"], capture_output=True, text=True, env=env)
    assert out.returncode != 0 and "PLUMB_LIBRARY_DIR=/nonexistent/plumb holds no libplumb.so.1" in out.stderr


def test_the_process_wide_hook_is_left_alone():
    # A call of a table that is not the package's, with no scope open, gets
    # the default report and abort, as without the package.
    code = ("import ctypes, numpy as np, plumb\n"
            "plumb.HLR3.ToCartesian(np.ones(4)); plumb.LR3.Dot(np.ones(3), np.ones(3))\n"
            "from conftest import table_word\n"
            "get = ctypes.CFUNCTYPE(ctypes.c_double, ctypes.c_void_p, ctypes.c_uint8)(table_word('LR3', 3))\n"
            "get(np.zeros(3).ctypes.data, 7)\n"
            "print('not reached')\n")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert out.returncode != 0 and "not reached" not in out.stdout
    assert "plumb: fault in module LR3" in out.stderr and "0x31" in out.stderr


HOOK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int)


def test_a_hosts_hook_and_scope_see_nothing_of_the_package():
    lib = plumb._lib
    lib.plumb_set_fault_hook.restype, lib.plumb_set_fault_hook.argtypes = ctypes.c_void_p, [HOOK]
    from conftest import FaultScope
    seen = []
    hook = HOOK(lambda module, code: seen.append(code))
    previous = lib.plumb_set_fault_hook(hook)
    scope = FaultScope()
    lib.plumb_fault_scope_begin(ctypes.byref(scope))
    try:
        for call in (lambda: plumb.HLR3.ToCartesian(np.array([0.0, 1, 2, 3])),
                     lambda: plumb.HLR3.ToCartesian(np.zeros((9, 4))),
                     lambda: plumb.LR3.Get(np.zeros(3), 5)):
            with pytest.raises(plumb.Fault):
                call()
        assert lib.plumb_fault_scope_query(ctypes.byref(scope), None) == 0
    finally:
        lib.plumb_fault_scope_end(ctypes.byref(scope))
        back = lib.plumb_set_fault_hook(HOOK(previous) if previous else ctypes.cast(None, HOOK))
    assert seen == [] and back == ctypes.cast(hook, ctypes.c_void_p).value


def test_floating_point_flags_follow_numpys_settings():
    # the entries' IEEE flags are numpy's to report, as for its own ufuncs
    with np.errstate(invalid="raise"):
        with pytest.raises(FloatingPointError):
            plumb.LR3.Dir(np.zeros(3))
    with np.errstate(invalid="ignore"):
        assert np.isnan(plumb.LR3.Dir(np.zeros(3))).all()
