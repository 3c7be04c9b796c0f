"""plumb for Python: every operation of the geometry library as a numpy gufunc.

    import numpy as np, plumb
    plumb.LR3.Dot(np.array([1., 2, 3]), np.array([4., 5, 6]))        # 32.0
    plumb.LR3.Dot(np.ones((2, 1, 3)), np.ones((5, 3))).shape          # (2, 5): broadcast
    plumb.R4x4.MapRow(points_k_by_4, m)                               # k points, one batch call

Interfaces are attributes named as in the reference (plumb.R3, plumb.LR4x4,
plumb.R3Extras, plumb.HLR3, ...), operations their attributes
(plumb.HLR3.PerspMap). Each operation is a generalised ufunc with the core
signature of its records (plumb.HLR3.MapPoint.signature is
"(4),(2,4,4)->(4)"): any leading axes broadcast, out= writes in place, any
strides and byte order are read. Single interfaces (R..., HR2, HR3) take
float32 records, double ones (LR..., HLR2, HLR3) float64 (float32 converts);
scalars are float64. Faults raise plumb.Fault naming the first faulting
element. help(plumb.LR4x4.Inv) tells precision and faults, from docs/.

Which library was loaded: plumb.library_path, plumb.platform_path and
plumb.found_by ("PLUMB_LIBRARY_DIR", "inside the package", "installed
beside the package" or "the system loader"); plumb.__version__ is the
library's version.
"""
import types as _types

from ._core import Fault, IndexFault, LibraryNotFound
from . import _core as _c
from . import _solve
from . import _source

__all__ = ["Fault", "IndexFault", "LibraryNotFound", "library_path", "platform_path", "found_by",
           "interfaces", "unavailable", "batch_entries", "__version__", "solve_with_condition"]

__version__ = _source.sources()[3]
_lib, found_by = _c.load()
library_path = _c._path_of(_lib, "MI_R3")
platform_path = _c._path_of(_lib, "plumb_fault_scope_begin")
_c.use_runtime(_lib)


class Interface(_types.ModuleType):
    """The operations of one interface table, as attributes (help() lists them)."""

    def __init__(self, name, table_name):
        super().__init__("plumb." + name, f"The interface {table_name} (table MI_{name}) of {library_path}.")
        self.table_name = table_name

    def __repr__(self):
        ops = ", ".join(k for k in vars(self) if k[:1].isupper() and k != "__doc__")
        return f"<plumb interface {self.__name__[6:]}: {ops}>"


def _build():
    ops, problems, pages = _c.bind(_lib)
    if problems:
        raise ImportError(f"plumb: {library_path} does not match the C header: " + "; ".join(problems))
    found, missing, batched = {}, {}, []
    batch_tables = {}
    for iface, by_name in ops.items():
        text = _c.ctypes.string_at(_c._word(_c._symbol(_lib, "MI_" + iface))).decode()
        ns = Interface(iface, text)
        for name, op in sorted(by_name.items(), key=lambda kv: kv[1].index):
            f = _c.make_function(op, pages)
            if f is None:
                missing[op.qualname] = op.unavailable
                continue
            setattr(ns, name, f)
            if op.batch is not None:
                batched.append(op.qualname)
                batch_tables.setdefault(op.module + "Batch", []).append(f)
        found[iface] = ns
    # The batch tables under their own names too: plumb.R4x4Batch.MapRow.
    for table, fs in batch_tables.items():
        text = _c.ctypes.string_at(_c._word(_c._symbol(_lib, "MI_" + table))).decode()
        ns = Interface(table, text)
        for f in fs:
            setattr(ns, f.operation.name, _c.BatchFunction(f, text))
        found[table] = ns
    for ns in found.values():
        ns.__all__ = [n for n in vars(ns) if n[:1].isupper()]  # what help() lists
    return found, missing, batched


interfaces, unavailable, batch_entries = _build()
solve_with_condition = _solve.bind(_lib, _c._word, _c._symbol)
globals().update(interfaces)
__all__ += sorted(interfaces)


def __repr__():
    return f"plumb {__version__} from {library_path} ({found_by})"
