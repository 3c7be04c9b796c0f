"""Writes the package's type stubs from the operations it offers.

    python3 -m plumb._stubs OUT.pyi

Each interface is a class of its operations, each operation a method whose
docstring gives its core signature, the shapes and dtypes of its arguments
and of its result; the package's own names follow. The build runs it on the
package it has just built (setup.py, CMake), so the stubs list exactly what
that library offers.
"""
import sys

import plumb

_HEAD = '''"""Type stubs of plumb, written by plumb._stubs when the package was built."""
from typing import Any

import numpy as np
from numpy.typing import ArrayLike, NDArray

__version__: str
library_path: str
platform_path: str | None
found_by: str
interfaces: dict[str, Any]
unavailable: dict[str, str]
batch_entries: list[str]

class LibraryNotFound(ImportError): ...

class Fault(Exception):
    operation: str
    module: str
    code: int
    site: int
    kind: int
    reason: str
    index: int | None
    multi_index: tuple[int, ...] | None
    count: int
    size: int | tuple[int, ...] | None
    result: Any

class IndexFault(Fault, IndexError): ...

_Out = NDArray[Any] | tuple[NDArray[Any]] | None
'''

_RESULT = {"r": "NDArray[np.{t}]", "s": "NDArray[np.{t}]", "d": "np.float64 | NDArray[np.float64]",
           "i": "np.int32 | NDArray[np.int32]", "t": "str | NDArray[np.object_]"}
_ARG = {"in": "ArrayLike", "inout": "NDArray[np.{t}]", "scalar": "float | ArrayLike", "index": "int | ArrayLike"}


def _method(f):
    e = f.operation
    kind = e.result_spec()[0]
    t = e.result_dtype().name
    args = ", ".join(f"{p.name}: {_ARG[p.kind].format(t=p.dtype.name)}" for p in e.inputs)
    keywords = [k for k in ("out: _Out = ...", "axes: list[tuple[int, ...]] | None = ...",
                            "axis: int | None = ...", "keepdims: bool = ...")
                if k.split(":")[0] not in {p.name for p in e.inputs}]
    params = ", ".join(["self"] + ([args, "/"] if args else []) + ["*"] + keywords)
    described = []
    for p in e.inputs:
        if p.kind in ("in", "inout"):
            described.append(f"{p.name}: {p.dtype.name} {tuple(p.shape)} records" +
                             (" (float32 converts)" if p.dtype.name == "float64" else "") +
                             (", changed in place unless out= is given" if p.kind == "inout" else ""))
        else:
            described.append(f"{p.name}: {'a float64 scalar' if p.kind == 'scalar' else 'an integer index'}")
    shape = e.result_spec()[2]
    returns = {"r": f"{t} {tuple(shape)} records", "s": f"the {t} {tuple(shape)} records, changed",
               "d": "float64 per element", "i": "int32 per element (-1, 0, +1)", "t": "str per element"}[kind]
    doc = [f"{e.qualname}: core signature {e.signature()}; any leading axes broadcast.", ""] + described + \
        [f"returns {returns}"] + (["", "Through the batch entry, in runs of packed records."] if e.batch else [])
    body = [f'        """{doc[0]}'] + [("        " + d).rstrip() for d in doc[1:]] + ['        """']
    return [f"    def {e.name}({params}) -> {_RESULT[kind].format(t=t)}:"] + body + ["        ..."]


def stubs():
    lines = [_HEAD]
    for iface, ns in sorted(plumb.interfaces.items()):
        lines.append(f"class _{iface}:")
        lines.append(f'    """The operations of the interface {ns.table_name}."""')
        for name in ns.__all__:
            lines += _method(getattr(ns, name))
        lines += ["", f"{iface}: _{iface}", ""]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 -m plumb._stubs OUT.pyi")
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(stubs())
