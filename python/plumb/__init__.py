"""plumb for Python: every operation of the geometry library on numpy arrays.

    import numpy as np, plumb
    plumb.LR3.Dot(np.array([1., 2, 3]), np.array([4., 5, 6]))        # 32.0
    plumb.R4x4.MapRow(points_k_by_4, m)                               # k points, one call

Interfaces are attributes named as in the reference (plumb.R3, plumb.LR4x4,
plumb.R3Extras, plumb.HLR3, ...), operations their attributes
(plumb.HLR3.PerspMap). Single interfaces (R..., HR2, HR3) take and return
float32 arrays, double ones (LR..., HLR2, HLR3) float64; scalars are floats.
A record is an array of its shape, (n,), (n, n), or with a leading batch axis
(k, n), (k, n, n). Faults raise plumb.Fault. help(plumb.LR4x4.Inv) tells
precision and faults, from docs/.

Which library was loaded: plumb.library_path, plumb.platform_path and
plumb.found_by ("PLUMB_LIBRARY_DIR", "installed beside the package" or
"the system loader").
"""
import types as _types

from ._core import Fault, IndexFault, LibraryNotFound
from . import _core as _c
from . import _solve

__all__ = ["Fault", "IndexFault", "LibraryNotFound", "library_path", "platform_path", "found_by",
           "interfaces", "unavailable", "batch_entries", "solve_with_condition"]

_lib, found_by = _c.load()
library_path = _c._path_of(_lib, "MI_R3")
platform_path = _c._path_of(_lib, "plumb_set_fault_hook")
_c.install_hook(_lib)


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
                batch_tables.setdefault(op.module + "Batch", []).append(op)
        found[iface] = ns
    # The batch tables under their own names too: plumb.R4x4Batch.MapRow.
    for table, bops in batch_tables.items():
        text = _c.ctypes.string_at(_c._word(_c._symbol(_lib, "MI_" + table))).decode()
        ns = Interface(table, text)
        for op in bops:
            setattr(ns, op.name, _c.make_batch_function(op, text))
        found[table] = ns
    for ns in found.values():
        ns.__all__ = [n for n in vars(ns) if n[:1].isupper()]  # what help() lists
    return found, missing, batched


interfaces, unavailable, batch_entries = _build()
solve_with_condition = _solve.bind(_lib, _c._word, _c._symbol)
globals().update(interfaces)
__all__ += sorted(interfaces)


def __repr__():
    return f"plumb from {library_path} ({found_by})"
