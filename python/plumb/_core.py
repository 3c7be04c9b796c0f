"""Loads the libraries, finds every entry by name and wraps it for numpy.

The libraries export data only. For every module descriptor MM_<module>
the package walks the procedure list (triples: entry point, operation name,
table word it fills) and finds the table and the entry each triple names:
entry k = (slot - table base) / word - 11. The C types of the entry come
from the entry lists of plumb/abi.h (module _abi), the record shapes from the
reference pages' record layouts (below), the docstrings from docs/ (_docs).
"""
import ctypes
import inspect
import numbers
import operator
import os
import re
import textwrap
import threading

import numpy as np

from . import _abi, _docs, _source

WORD = ctypes.sizeof(ctypes.c_void_p)
HEADER = 11
_DTYPES = {"float": np.dtype(np.float32), "double": np.dtype(np.float64)}
_HOOK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int)


class LibraryNotFound(ImportError):
    """The libraries could not be found or loaded; the message says where the package looked."""


class Fault(Exception):
    """A check of an operation failed (the library's fault report).

    Attributes: operation ("HR3.ToCartesian"), module ("HR3"), code (16 x site
    + kind), site, kind (0 failed check, 1 index out of range), reason (words
    from docs/), index (the first element that faulted in a batch, else None),
    count (how many elements faulted) and result (what the call computed: the
    faulting elements are NaN, the others are computed).
    """

    def __init__(self, operation, module, code, reason, index=None, count=1, size=None, result=None):
        self.operation, self.module, self.code, self.reason = operation, module, code, reason
        self.site, self.kind = code >> 4, code & 15
        self.index, self.count, self.result = index, count, result
        where = "" if index is None else f" at element {index} of {size} ({count} faulted)"
        super().__init__(f"{operation}: {reason}{where} (fault code 0x{code:X} from module {module})")


class IndexFault(Fault, IndexError):
    """An index outside 0 .. n-1 reached Axis, Get or Set."""


# ---- finding and loading the libraries -----------------------------------

def _installed_libdir():
    try:
        from . import _install
    except ImportError:
        return None
    return os.path.normpath(os.path.join(_source.HERE, _install.LIBDIR))


def _load_from(directory):
    for name in ("libplumb.so.1", "libplumb.so"):
        path = os.path.join(directory, name)
        if os.path.exists(path):
            platform = os.path.join(directory, name.replace("libplumb", "libplumb_platform"))
            try:
                if os.path.exists(platform):
                    ctypes.CDLL(platform, mode=ctypes.RTLD_GLOBAL)
                return ctypes.CDLL(path)
            except OSError as e:
                raise LibraryNotFound(f"plumb: cannot load {path}: {e}") from None
    return None


def _path_of(lib, symbol):
    """The file the dynamic loader took a symbol from (dladdr)."""

    class DlInfo(ctypes.Structure):
        _fields_ = [("fname", ctypes.c_char_p), ("fbase", ctypes.c_void_p),
                    ("sname", ctypes.c_char_p), ("saddr", ctypes.c_void_p)]

    libc = ctypes.CDLL(None)
    info = DlInfo()
    address = ctypes.cast(getattr(lib, symbol), ctypes.c_void_p).value if callable(getattr(lib, symbol, None)) \
        else ctypes.addressof(ctypes.c_char.in_dll(lib, symbol))
    if not libc.dladdr(ctypes.c_void_p(address), ctypes.byref(info)) or not info.fname:
        return None
    return os.path.abspath(info.fname.decode())


def load():
    """(library, how it was found). PLUMB_LIBRARY_DIR, then beside the package, then the system loader."""
    env = os.environ.get("PLUMB_LIBRARY_DIR")
    if env:
        lib = _load_from(env)
        if lib is None:
            raise LibraryNotFound(f"plumb: PLUMB_LIBRARY_DIR={env} holds no libplumb.so.1 or libplumb.so")
        return lib, "PLUMB_LIBRARY_DIR"
    looked = []
    installed = _installed_libdir()
    if installed:
        lib = _load_from(installed)
        if lib is not None:
            return lib, "installed beside the package"
        looked.append(installed)
    try:
        ctypes.CDLL("libplumb_platform.so.1", mode=ctypes.RTLD_GLOBAL)
        return ctypes.CDLL("libplumb.so.1"), "the system loader"
    except OSError as e:
        looked.append(f"the system loader ({e})")
    raise LibraryNotFound("plumb: libplumb.so.1 not found; looked in " + "; ".join(looked) +
                          ". Set PLUMB_LIBRARY_DIR to the directory that holds it (a build tree), "
                          "or install the library (cmake --install, then ldconfig)")


# ---- faults ----------------------------------------------------------------

_tls = threading.local()
_previous_hook = None
_reasons = {}


def _module_name(descriptor):
    name = ctypes.c_char_p.from_address(descriptor).value if descriptor else None
    return name.decode().split(" => ")[0] if name else "?"


@_HOOK
def _record_fault(descriptor, code):
    # Called on the thread that made the call. A thread that never called
    # through this package gets the hook that was there before (by default:
    # report and abort).
    faults = getattr(_tls, "faults", None)
    if faults is None:
        if _previous_hook:
            _previous_hook(descriptor, code)
            return
        os.write(2, f"plumb: fault in module {_module_name(descriptor)}: code 0x{code:X}\n".encode())
        os.abort()
    faults.append((_module_name(descriptor), code, _describe(descriptor, code)))


class _RuntimeFault(ctypes.Structure):
    # plumb_Fault of plumb/runtime.h: a report in the host runtime's words
    _fields_ = [("module", ctypes.c_void_p), ("module_name", ctypes.c_char * 24),
                ("operation", ctypes.c_char_p), ("reason", ctypes.c_char_p), ("code", ctypes.c_int)]


_runtime_describe = None


def _describe(descriptor, code):
    """The runtime's words for a report, where the platform library has them."""
    if _runtime_describe is None:
        return None
    fault = _RuntimeFault()
    _runtime_describe(descriptor, code, ctypes.byref(fault))
    if not fault.reason or fault.operation in (None, b"?"):
        return None
    return fault.reason.decode(errors="replace")


def _faults():
    faults = getattr(_tls, "faults", None)
    if faults is None:
        faults = _tls.faults = []
    return faults


def _reason(module, code, words=None):
    if words:
        return words
    if code & 15 == 1:
        return f"index out of range (entry {code >> 4})"
    return _reasons.get((module, code), f"failed check at site {code >> 4}")


def _fault(qualname, report, **kw):
    module, code, words = report
    cls = IndexFault if code & 15 == 1 else Fault
    return cls(qualname, module, code, _reason(module, code, words), **kw)


def install_hook(lib):
    global _previous_hook
    setter = lib.plumb_set_fault_hook
    setter.restype, setter.argtypes = ctypes.c_void_p, [_HOOK]
    global _runtime_describe
    describe = getattr(lib, "plumb_fault_describe", None)
    if describe is not None:
        describe.restype, describe.argtypes = None, [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        _runtime_describe = describe
    previous = setter(_record_fault)
    _previous_hook = _HOOK(previous) if previous else None


# ---- record shapes ----------------------------------------------------------
# Vectors (n,); matrices (n, n), row-major; homogeneous records weight first:
# plane points and lines (3,), space points and planes (4,), space lines (6,)
# (k01 k02 k12 k03 k13 k23), a PMap (2, n, n): dir then inv.

_MAPS = ("MapRow", "MapCol")
_PLANE = {("FromCartesian", "c"): (2,), ("ToCartesian", "r"): (2,), ("Dir", "r"): (2,), ("Normal", "r"): (2,),
          ("MapPoint", "m"): "pmap", ("MapLine", "m"): "pmap", ("CompMap", "m"): "pmap",
          ("CompMap", "n"): "pmap", ("CompMap", "r"): "pmap"}
_SPACE = {("FromCartesian", "c"): (3,), ("ToCartesian", "r"): (3,), ("Dir", "r"): (3,), ("Normal", "r"): (3,),
          ("LineFromTwoPoints", "res"): (6,), ("LineFromTwoPlanes", "res"): (6,),
          ("PlaneFromLineAndPoint", "n"): (6,), ("PointFromLineAndPlane", "n"): (6,),
          ("CompMap", "m"): "pmap", ("CompMap", "n"): "pmap", ("CompMap", "r"): "pmap",
          ("InvMap", "m"): "pmap", ("InvMap", "r"): "pmap", ("PerspMap", "r"): "pmap"}
for _op in ("MapPoint", "InvMapPoint", "MapPlane", "InvMapPlane"):
    _SPACE[(_op, "m")] = "pmap"
# Batch entries take one of these for all elements: the matrix or map.
SHARED = {(op, "m") for op in _MAPS + ("MapPoint", "InvMapPoint", "MapPlane", "InvMapPlane", "MapLine")}


def family_of(list_name):
    """(family, n of the extras) of an entry list: PLUMB_VECTOR3_EXTRAS_ENTRIES or PLUMB_ENTRIES_Vector3Extras."""
    m = re.match(r"PLUMB_(?:ENTRIES_)?(VECTOR|MATRIX|Vector|Matrix)(\d)?(?:[xX]\d)?(_EXTRAS|Extras)?(?:_ENTRIES)?$", list_name)
    if m:
        return m.group(1).lower() + (" extras" if m.group(3) else ""), m.group(2)
    if list_name == "PLUMB_ENTRIES_MatrixOps":
        return "matrix ops", None
    m = re.match(r"PLUMB_ENTRIES_(H)?(?:Exact([23])|([23])Exact)$", list_name)
    if m:
        return "exact " + ("homogeneous " if m.group(1) else "") + {"2": "plane", "3": "space"}[m.group(2) or m.group(3)], None
    m = re.match(r"PLUMB_(?:ENTRIES_)?H([23])(Maps)?(?:_ENTRIES)?$", list_name)
    if m:
        return {"2": "plane", "3": "space"}[m.group(1)] + (" maps" if m.group(2) else ""), None
    return None, None


def shape_of(family, n, op, param):
    """The shape of a record argument; None where the family is not known here."""
    if family in ("vector", "vector extras"):
        return (n,)
    if family == "matrix":
        return (n,) if op in _MAPS and param in ("a", "r") else (n, n)
    if family == "matrix extras":
        return (3,) if param == "axis" else (n, n)
    if family == "matrix ops":
        return (n, n)
    if family in ("plane maps", "space maps"):
        # a PMap result; d, s, axis and c Cartesian; m a matrix, in InvMap a PMap
        d = 3 if family == "plane maps" else 4
        if param == "r" or (op, param) == ("InvMap", "m"):
            return (2, d, d)
        return (d, d) if param == "m" else (d - 1,)
    if family is not None and family.startswith("exact "):
        # Cartesian points (2,) or (3,); homogeneous records (3,) or (4,)
        return ((2,) if family.endswith("plane") else (3,)) if "homogeneous" not in family else \
            ((3,) if family.endswith("plane") else (4,))
    if family in ("plane", "space"):
        table, d = (_PLANE, 3) if family == "plane" else (_SPACE, 4)
        shape = table.get((op, param), (d,))
        return (2, d, d) if shape == "pmap" else shape
    return None


# ---- one operation ------------------------------------------------------------

class Param:
    def __init__(self, name, ctype, kind, dtype=None, shape=None):
        self.name, self.ctype, self.kind, self.dtype, self.shape = name, ctype, kind, dtype, shape

    def form(self):
        base = ", ".join(map(str, self.shape))
        one = base + ("," if len(self.shape) == 1 else "")
        return f"a C-contiguous {self.dtype.name} array of shape ({one}) or (k, {base})"


def _classify(entry, family, n):
    """Params of an entry, or the reason it is not offered."""
    op, result, params = entry
    out = []
    for i, (ctype, name) in enumerate(params):
        bare = ctype.replace("const ", "")
        if bare in ("float*", "double*"):
            if shape_of(family, n, op, name) is None:
                return None, "its records' shapes are not known to this package"
            last = i == len(params) - 1 and not ctype.startswith("const") and result == "void"
            kind = "out" if last else ("in" if ctype.startswith("const") else "inout")
            out.append(Param(name, ctype, kind, _DTYPES[bare[:-1]], shape_of(family, n, op, name)))
        elif ctype == "double":
            out.append(Param(name, ctype, "scalar"))
        elif ctype == "uint8_t":
            out.append(Param(name, ctype, "index"))
        else:
            return None, f"takes a {ctype} ({name}), which Python cannot make"
    if result not in ("void", "double", "int", "char*"):
        return None, f"returns {result}"
    return out, None


class Operation:
    """Everything needed to call one entry: the single entry and the batch entry if there is one."""

    def __init__(self, iface, module, entry, address, family, n, index):
        self.iface, self.module, self.name, self.family, self.index = iface, module, entry[0], family, index
        self.qualname = f"{iface}.{entry[0]}"
        self.result = entry[1]
        self.params, self.unavailable = _classify(entry, family, n)
        self.address, self.batch = address, None
        if self.params is None:
            return
        args = [ctypes.c_void_p if p.dtype is not None else
                (ctypes.c_double if p.kind == "scalar" else ctypes.c_uint8) for p in self.params]
        restype = {"void": None, "double": ctypes.c_double, "int": ctypes.c_int, "char*": ctypes.c_void_p}[self.result]
        self.cfunc = ctypes.CFUNCTYPE(restype, *args)(address)
        self.inputs = [p for p in self.params if p.kind != "out"]
        self.output = next((p for p in self.params if p.kind == "out"), None)

    # -- arguments
    def _record(self, p, value):
        if not isinstance(value, np.ndarray):
            if isinstance(value, (list, tuple)) and p.kind != "inout":
                # explicit conversion of a Python sequence to the element type
                value = np.array(value, dtype=p.dtype)
            else:
                raise TypeError(f"{self.qualname}: {p.name} must be {p.form()}, not {type(value).__name__}")
        if value.dtype != p.dtype:
            raise TypeError(f"{self.qualname}: {p.name} must be {p.form()}, not a {value.dtype} array "
                            f"(convert explicitly, e.g. x.astype(np.{p.dtype.name}))")
        nd = len(p.shape)
        if value.shape[value.ndim - nd:] != p.shape or value.ndim not in (nd, nd + 1):
            raise ValueError(f"{self.qualname}: {p.name} must be {p.form()}, not of shape {value.shape}")
        if not value.flags.c_contiguous or not value.flags.aligned:
            raise ValueError(f"{self.qualname}: {p.name} must be {p.form()}; this one is not C-contiguous "
                             f"and aligned (pass np.ascontiguousarray(x))")
        if p.kind == "inout" and not value.flags.writeable:
            raise ValueError(f"{self.qualname}: {p.name} is changed in place and must be writeable")
        return value

    def _scalar(self, p, value):
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise TypeError(f"{self.qualname}: {p.name} must be a real number, not {type(value).__name__}")
        return float(value)

    def _index(self, p, value):
        try:
            i = operator.index(value)
        except TypeError:
            raise TypeError(f"{self.qualname}: {p.name} must be an integer index, not {type(value).__name__}") from None
        if not 0 <= i <= 255:
            # beyond the C type uint8_t; 0 .. 255 go to the entry, which checks the range itself
            raise IndexError(f"{self.qualname}: {p.name} = {i} is outside the record")
        return i

    def prepare(self, args):
        if len(args) != len(self.inputs):
            names = ", ".join(p.name for p in self.inputs)
            raise TypeError(f"{self.qualname}({names}) takes {len(self.inputs)} arguments, not {len(args)}")
        values, k = [], None
        for p, a in zip(self.inputs, args):
            if p.dtype is not None:
                a = self._record(p, a)
                if a.ndim > len(p.shape):
                    if k is not None and a.shape[0] != k:
                        raise ValueError(f"{self.qualname}: batch sizes differ ({k} and {a.shape[0]} in {p.name})")
                    k = a.shape[0]
            else:
                a = self._scalar(p, a) if p.kind == "scalar" else self._index(p, a)
            values.append(a)
        return values, k

    # -- results
    def new_result(self, k):
        lead = () if k is None else (k,)
        # NaN until the entry writes it: what a fault leaves unwritten is NaN, never stale memory
        if self.output is not None:
            r = np.empty(lead + self.output.shape, self.output.dtype)
            r.fill(np.nan)
            return r
        if k is not None and self.result in ("double", "int", "char*"):
            return {"double": lambda: np.full(k, np.nan), "int": lambda: np.zeros(k, np.intc),
                    "char*": lambda: [None] * k}[self.result]()
        return None

    def finish(self, raw):
        if self.result == "char*":
            if not raw:
                raise MemoryError(f"{self.qualname}: no text returned")
            try:
                return ctypes.string_at(raw).decode()
            finally:
                _free(raw)
        return raw

    def call_single(self, values):
        faults = _faults()
        faults.clear()
        result = self.new_result(None)
        args = [v.ctypes.data if isinstance(v, np.ndarray) else v for v in values]
        if result is not None:
            args.append(result.ctypes.data)
        raw = self.cfunc(*args)
        if faults:
            report = faults[0]
            faults.clear()
            if result is not None:
                result.fill(np.nan)
            raise _fault(self.qualname, report, result=result if result is not None else raw)
        return result if result is not None else self.finish(raw)

    def loop(self, values, k, raise_fault=True):
        """Element by element through the single entry, as a batch entry does.
        Returns the result, or with raise_fault=False (result, first faulting
        element, how many faulted, (module, code) of the first, the faulted elements)."""
        faults = _faults()
        faults.clear()
        result = self.new_result(k)
        parts = []
        for p, v in zip(self.inputs, values):
            if isinstance(v, np.ndarray):
                step = v.strides[0] if v.ndim > len(p.shape) else 0
                parts.append((v.ctypes.data, step))
            else:
                parts.append((v, None))
        out = None
        if self.output is not None:
            out = (result.ctypes.data, result.strides[0])
        first, count, fault, faulted = None, 0, None, []
        f = self.cfunc
        for i in range(k):
            args = [a if s is None else a + i * s for a, s in parts]
            if out is not None:
                f(*args, out[0] + i * out[1])
            elif result is not None:
                result[i] = self.finish(f(*args))
            else:
                f(*args)
            if faults:
                if first is None:
                    first, fault = i, faults[0]
                count += 1
                faulted.append(i)
                faults.clear()
        if faulted and result is not None and not isinstance(result, list) and result.dtype.kind == "f":
            result[faulted] = np.nan
        if not raise_fault:
            return result, first, count, fault, faulted
        if fault is not None:
            raise _fault(self.qualname, fault, index=first, count=count, size=k, result=result)
        return result

    def __call__(self, *args):
        values, k = self.prepare(args)
        if k is None:
            return self.call_single(values)
        if self.batch is not None and self.batch.accepts(values):
            return self.batch.call(values, k)
        return self.loop(values, k)

    def call_batch_entry(self, name, args):
        """The batch entry itself (<module>Batch.<op>): its per-element
        arguments (k, ...) arrays, or one record used for every element; the
        shared ones (scalars, the matrix or map of a Map operation) once."""
        values, k = self.prepare(args)
        entry = self.batch
        for each, p, v in zip(entry.per_element, self.inputs, values):
            if not each and isinstance(v, np.ndarray) and v.ndim > len(p.shape):
                raise ValueError(f"{name}: {p.name} is one record for the whole batch, {p.form().split(' or ')[0]}")
        if k is None:
            raise ValueError(f"{name}: no argument has a batch axis; "
                             + ", ".join(f"{p.name} must be {p.form()}" for each, p in zip(entry.per_element, self.inputs) if each))
        return entry.call(values, k)


class BatchEntry:
    """A batch entry: the single entry's arguments, each per-element one a
    pointer to count records, shared ones (scalars, the matrix or map of the
    Map operations) as in the single entry; then size_t count; the result
    array last (double* for scalar results)."""

    def __init__(self, single, address):
        self.single, self.address = single, address
        self.per_element = [p.dtype is not None and (single.name, p.name) not in SHARED for p in single.inputs]
        args = [ctypes.c_void_p if p.dtype is not None else
                (ctypes.c_double if p.kind == "scalar" else ctypes.c_uint8) for p in single.inputs]
        self.cfunc = ctypes.CFUNCTYPE(None, *args, ctypes.c_size_t, ctypes.c_void_p)(address)

    def accepts(self, values):
        return all(each or not isinstance(v, np.ndarray) or v.ndim == len(p.shape)
                   for each, p, v in zip(self.per_element, self.single.inputs, values)) \
            and all(p.kind in ("in", "scalar") for p in self.single.inputs)

    def call(self, values, k):
        op = self.single
        faults = _faults()
        faults.clear()
        result = op.new_result(k)
        keep, args = [], []
        for each, p, v in zip(self.per_element, op.inputs, values):
            if isinstance(v, np.ndarray):
                if each and v.ndim == len(p.shape):
                    v = np.ascontiguousarray(np.broadcast_to(v, (k,) + p.shape))  # one record for every element
                keep.append(v)
                args.append(v.ctypes.data)
            else:
                args.append(v)
        if k:
            self.cfunc(*args, k, result.ctypes.data)
        if faults:
            faults.clear()
            # The batch reports once, for its module. The single entry, element
            # by element, tells which elements fault and why, in its own words.
            _, first, count, fault, faulted = op.loop(values, k, raise_fault=False)
            if fault is None:
                raise RuntimeError(f"{op.qualname}: the batch entry reported a fault that no single call reports")
            if result.dtype.kind == "f":
                result[faulted] = np.nan
            raise _fault(op.qualname, fault, index=first, count=count, size=k, result=result)
        return result


_libc = ctypes.CDLL(None)
_libc.free.argtypes = [ctypes.c_void_p]
_free = _libc.free


# ---- the tables and descriptors -----------------------------------------------

def _word(address):
    return ctypes.c_void_p.from_address(address).value or 0


class Table:
    def __init__(self, iface, base, entries, family=None, n=None):
        self.iface, self.base, self.entries, self.family, self.n = iface, base, entries, family, n

    def index_of(self, slot):
        k = (slot - self.base) // WORD - HEADER
        limit = len(self.entries) if self.entries is not None else 256
        return k if (slot - self.base) % WORD == 0 and 0 <= k < limit else None


def _procedures(descriptor):
    """(entry point, name, slot) triples of a descriptor's procedure list."""
    triples, at = [], _word(descriptor + 5 * WORD)
    while at and len(triples) < 4096:
        proc, name, slot = _word(at), _word(at + WORD), _word(at + 2 * WORD)
        if not proc:
            return triples
        triples.append((proc, ctypes.string_at(name).decode(), slot))
        at += 3 * WORD
    raise RuntimeError("plumb: a procedure list has no end")


def _symbol(lib, name):
    try:
        return ctypes.addressof(ctypes.c_char.in_dll(lib, name))
    except ValueError:
        return None


def bind(lib):
    """{interface: {op name: Operation}} from the descriptors' procedure lists."""
    abi_h, pages, _ = _source.sources()
    abi = _abi.parse(abi_h)
    _reasons.update(_docs.fault_reasons(pages))
    tables = {}
    for iface, ttype, _text in abi["tables"]:
        base = _symbol(lib, "MI_" + iface)
        if base is not None:
            fam, n = family_of(abi["types"][ttype][0])
            n = int(n or (re.search(r"\d", iface).group(0) if fam in ("vector", "matrix", "matrix ops") else 0))
            tables[iface] = Table(iface, base, _abi.table_entries(abi, ttype), fam, n)
    singles = [i for i in tables if not re.search(r"(Extras|Rep|Batch)$", i)]
    interfaces, problems = {}, []
    by_module = {}
    for module in singles:
        descriptor = _symbol(lib, "MM_" + module)
        if descriptor is None:
            continue
        for proc, name, slot in _procedures(descriptor):
            table = next((t for t in tables.values() if t.index_of(slot) is not None), None)
            if table is None:
                problems.append(f"MM_{module}: {name} fills no known table word")
                continue
            k = table.index_of(slot)
            entry = table.entries[k]
            if entry[0] != name:
                problems.append(f"MM_{module}: {name} fills entry {k} of MI_{table.iface}, which abi.h calls {entry[0]}")
                continue
            address = _word(slot)
            op = Operation(table.iface, module, entry, address, table.family, table.n, k)
            interfaces.setdefault(table.iface, {})[name] = op
            by_module.setdefault(module, {})[name] = op
    # Batch modules: MM_<module>Batch fills MI_<module>Batch, entries named like the single ones.
    for module, ops in by_module.items():
        batch = _symbol(lib, f"MI_{module}Batch")
        descriptor = _symbol(lib, f"MM_{module}Batch")
        if batch is None or descriptor is None:
            continue
        table = tables.get(module + "Batch") or Table(module + "Batch", batch, None)
        for proc, name, slot in _procedures(descriptor):
            if table.index_of(slot) is not None and name in ops and ops[name].params is not None:
                ops[name].batch = BatchEntry(ops[name], _word(slot) or proc)
    return interfaces, problems, pages


def make_batch_function(op, module_text):
    """<module>Batch.<op>: the batch entry of op, with op's reference text."""
    name = f"{op.module}Batch.{op.name}"

    def call(*args):
        return op.call_batch_entry(name, args)

    single = make_function(op, None)
    call.__doc__ = (f"{name}: the batch entry of {op.qualname} in {module_text}: one call for k records;\n"
                    f"element i of the result is {op.qualname} of element i, bit for bit.\n\n" + single.__doc__)
    call.__name__, call.__qualname__, call.__module__ = op.name, name, f"plumb.{op.module}Batch"
    call.__signature__ = single.__signature__
    call.operation = op
    return call


def make_function(op, pages):
    """A plain function for op, with its docstring and signature, as help() shows it."""
    if op.params is None:
        return None

    def call(*args):
        return op(*args)

    precision = "single: float32 arrays" if op.iface.startswith(("R", "HR")) else "double: float64 arrays"
    if pages is None:
        said, faults = op.described
    else:
        said, faults = op.described = _docs.describe(pages, op.family, op.iface, op.module, op.name)
    ins = ", ".join(p.name for p in op.inputs)
    if op.output is not None:
        returns = f"a new {op.output.dtype.name} array of shape {op.output.shape} ((k,) + that for a batch)"
    else:
        returns = {"double": "a float (float64 array (k,) for a batch)", "int": "an int, -1, 0 or +1 (int array (k,) for a batch)",
                   "char*": "a str (a list of str for a batch)", "void": "None"}[op.result]
    lines = [f"{op.qualname}({ins}) -> {returns}", "",
             textwrap.fill(f"Precision: {precision} for records; every scalar argument and result is a "
                           "float (double). Each step rounds as the reference says (docs/precision.md): "
                           "no fused multiply-add.", 78)]
    for p in op.inputs:
        if p.dtype is not None:
            lines.append(f"  {p.name}: {p.form()}" + (" (changed in place)" if p.kind == "inout" else ""))
        else:
            lines.append(f"  {p.name}: {'a real number' if p.kind == 'scalar' else 'an integer index'}")
    lines += ["", "From docs/:"] + [textwrap.fill(s, 76, initial_indent="  ", subsequent_indent="    ") for s in said]
    lines += ["", "Faults (raised as plumb.Fault, the interpreter never aborts):"]
    lines += [textwrap.fill(f, 76, initial_indent="  ", subsequent_indent="    ") for f in faults] or ["  none: degenerate values give the IEEE results described above"]
    lines += ["", textwrap.fill("A leading batch axis k on the record arguments computes k elements: "
                                + ("through the batch entry, in one call." if op.batch else
                                   "element by element through the single entry (this library has no batch "
                                   "entry for it)."), 78)]
    call.__doc__ = "\n".join(lines)
    call.__name__, call.__qualname__, call.__module__ = op.name, op.qualname, "plumb." + op.iface
    call.__signature__ = inspect.Signature(
        [inspect.Parameter(p.name, inspect.Parameter.POSITIONAL_ONLY) for p in op.inputs])
    call.operation = op
    return call
