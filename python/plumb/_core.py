"""Loads the libraries, finds every entry by name and makes it a gufunc.

The libraries export data only. For every module descriptor MM_<module>
the package walks the procedure list (triples: entry point, operation name,
table word it fills) and finds the table and the entry each triple names:
entry k = (slot - table base) / word - 11. The C types of the entry come
from the entry lists of plumb/abi.h (module _abi), the record shapes from
module _shapes, the docstrings from docs/ (_docs). The extension module
_ufuncs makes each entry a numpy generalised ufunc and calls it.
"""
import ctypes
import inspect
import os
import re
import textwrap

import numpy as np

from . import _abi, _calls, _docs, _loader, _shapes, _source, _ufuncs

WORD = ctypes.sizeof(ctypes.c_void_p)
HEADER = 11
_DTYPES = {"float": np.dtype(np.float32), "double": np.dtype(np.float64)}
_FORMS = {code: k for k, code in enumerate(_ufuncs.forms)}


class LibraryNotFound(ImportError):
    """The libraries could not be found or loaded; the message says where the package looked."""


class Fault(Exception):
    """A check of an operation failed (the library's fault report).

    Attributes: operation ("HR3.ToCartesian"), module ("HR3"), code (16 x site
    + kind), site, kind (0 failed check, 1 index out of range), reason (the
    host runtime's words, or those of docs/), and for a call over many
    elements: index (the first element that faulted, counted in C order over
    the broadcast leading axes), multi_index (the same as a tuple of those
    axes), count (how many faulted), size (how many there were); else None.
    result: what the call computed (its out= array if it had one): the
    faulting elements are NaN, the others are computed.
    """

    def __init__(self, operation, module, code, reason, index=None, count=1, size=None, result=None,
                 multi_index=None):
        self.operation, self.module, self.code, self.reason = operation, module, code, reason
        self.site, self.kind = code >> 4, code & 15
        self.index, self.multi_index, self.count, self.size, self.result = index, multi_index, count, size, result
        where = ""
        if multi_index is not None and len(multi_index) > 1:
            where = f" at element {multi_index} of {size} ({count} faulted)"
        elif index is not None:
            where = f" at element {index} of {size} ({count} faulted)"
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


# The system's names, loader and file lookup: _loader.py.
_system = _loader.System()


def _path_of(lib, symbol):
    """The file the loader took a symbol from (the library's or the platform's)."""
    return _system.file_of(_system.address(symbol))


def load():
    """(library, how it was found): PLUMB_LIBRARY_DIR, then the libraries
    inside the package (a pip install), then those beside it (cmake
    --install), then the system loader."""
    name = _loader.names(_system.name)[0]
    env = os.environ.get("PLUMB_LIBRARY_DIR")
    if env:
        try:
            lib = _loader.load_from(env, _system)
        except OSError as e:
            raise LibraryNotFound(f"plumb: cannot load the library of {env}: {e}") from None
        if lib is None:
            raise LibraryNotFound(f"plumb: PLUMB_LIBRARY_DIR={env} holds no " +
                                  " or ".join(_loader.names(_system.name)))
        return lib, "PLUMB_LIBRARY_DIR"
    looked = []
    for directory, how in ((_source.HERE, "inside the package"), (_installed_libdir(), "installed beside the package")):
        if directory:
            try:
                lib = _loader.load_from(directory, _system)
            except OSError as e:
                raise LibraryNotFound(f"plumb: cannot load the library of {directory}: {e}") from None
            if lib is not None:
                return lib, how
            looked.append(directory)
    try:
        return _loader.load_by_name(_system), "the system loader"
    except OSError as e:
        looked.append(f"the system loader ({e})")
    raise LibraryNotFound(f"plumb: {name} not found; looked in " + "; ".join(looked) +
                          ". Set PLUMB_LIBRARY_DIR to the directory that holds it (a build tree), "
                          "or install the library (cmake --install, then ldconfig)")


# ---- faults ----------------------------------------------------------------

_reasons = {}
_runtime_describe = None


class _RuntimeFault(ctypes.Structure):
    # plumb_Fault of plumb/runtime.h: a report in the host runtime's words
    _fields_ = [("module", ctypes.c_void_p), ("module_name", ctypes.c_char * 24),
                ("operation", ctypes.c_char_p), ("reason", ctypes.c_char_p), ("code", ctypes.c_int)]


def use_runtime(lib):
    """Gives the extension the fault scopes of the platform library; the
    package keeps every report in a scope of its own around each call, and
    never installs a fault hook."""
    global _runtime_describe
    names = ("plumb_fault_scope_begin", "plumb_fault_scope_end", "plumb_fault_scope_query", "plumb_fault_scope_clear")
    try:
        addresses = [ctypes.cast(getattr(lib, n), ctypes.c_void_p).value for n in names]
    except AttributeError as e:
        raise ImportError(f"plumb: the platform library has no fault scopes ({e})") from None
    _ufuncs.runtime(*addresses)
    describe = getattr(lib, "plumb_fault_describe", None)
    if describe is not None:
        describe.restype, describe.argtypes = None, [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p]
        _runtime_describe = describe


def _module_name(descriptor):
    name = ctypes.c_char_p.from_address(descriptor).value if descriptor else None
    return name.decode().split(" => ")[0] if name else "?"


def _describe(descriptor, code):
    """The runtime's words for a report, where the platform library has them."""
    if _runtime_describe is None or not descriptor:
        return None
    fault = _RuntimeFault()
    _runtime_describe(descriptor, code, ctypes.byref(fault))
    if not fault.reason or fault.operation in (None, b"?"):
        return None
    return fault.reason.decode(errors="replace")


def _reason(module, code, words=None):
    if words:
        return words
    if code & 15 == 1:
        return f"index out of range (entry {code >> 4})"
    return _reasons.get((module, code), f"failed check at site {code >> 4}")


def _fault(qualname, descriptor, code, **kw):
    module = _module_name(descriptor)
    cls = IndexFault if code & 15 == 1 else Fault
    return cls(qualname, module, code, _reason(module, code, _describe(descriptor, code)), **kw)


def _loop_fault(qualname, descriptor, code, count):
    """The exception a gufunc called directly raises from its loop (no element named)."""
    return _fault(qualname, descriptor, code, count=count)


def _on_fault(f, args, kwargs, result):
    """A call of f in which elements faulted: their codes, element by element
    through the single entry, then plumb.Fault naming the first."""
    kw = {}
    if kwargs.get("axes") is not None:
        kw["axes"] = list(kwargs["axes"])[:len(args)]
    if kwargs.get("axis") is not None:
        kw["axis"] = kwargs["axis"]
    codes, modules = (np.asarray(x) for x in f.codes(*args, **kw))
    flat = codes.reshape(-1)
    faulted = np.flatnonzero(flat >= 0)
    if not faulted.size:
        raise RuntimeError(f"{f.__qualname__}: the batch entry reported a fault that no single call reports")
    first = int(faulted[0])
    where = {}
    if codes.ndim:
        where = dict(index=first, multi_index=tuple(int(i) for i in np.unravel_index(first, codes.shape)),
                     size=codes.shape if codes.ndim > 1 else codes.size)
    raise _fault(f.__qualname__, int(modules.reshape(-1)[first]), int(flat[first]), count=int(faulted.size),
                 result=result, **where)


# ---- one operation ------------------------------------------------------------

class Param:
    def __init__(self, name, ctype, kind, dtype=None, shape=None):
        self.name, self.ctype, self.kind, self.dtype, self.shape = name, ctype, kind, dtype, shape

    def core(self):
        return "(" + ",".join(map(str, self.shape or ())) + ")"

    def form(self):
        base = ", ".join(map(str, self.shape))
        one = base + ("," if len(self.shape) == 1 else "")
        return f"{self.dtype.name} ({one})"


def _classify(entry, family, n):
    """Params of an entry, or the reason it is not offered."""
    op, result, params = entry
    out = []
    for i, (ctype, name, *record) in enumerate(params):
        bare = ctype.replace("const ", "")
        if bare in ("float*", "double*"):
            shape = _shapes.shape_of(record[0] if record else None, n)
            if shape is None:
                return None, "its records' shapes are not known to this package"
            last = i == len(params) - 1 and not ctype.startswith("const") and result == "void"
            kind = "out" if last else ("in" if ctype.startswith("const") else "inout")
            out.append(Param(name, ctype, kind, _DTYPES[bare[:-1]], shape))
        elif ctype == "double":
            out.append(Param(name, ctype, "scalar", np.dtype(np.float64)))
        elif ctype == "uint8_t":
            out.append(Param(name, ctype, "index", np.dtype(np.intp)))
        else:
            return None, f"takes a {ctype} ({name}), which Python cannot make"
    if result not in ("void", "double", "int", "char*"):
        return None, f"returns {result}"
    if result == "void" and not any(p.kind in ("out", "inout") for p in out):
        return None, "gives no result"
    if _calls.code_of(result, params) not in _FORMS:
        return None, f"its C form {_calls.code_of(result, params)} is not in this build of plumb._ufuncs"
    return out, None


class Entry:
    """One entry of a table: its parameters, its C entry point, and the batch
    entry of the same operation where the library has one."""

    def __init__(self, iface, module, entry, address, family, n, index, element):
        self.iface, self.module, self.name, self.family, self.index = iface, module, entry[0], family, index
        self.element = element
        self.qualname = f"{iface}.{entry[0]}"
        self.result = entry[1]
        self.form = _calls.code_of(entry[1], entry[2])
        self.params, self.unavailable = _classify(entry, family, n)
        self.address, self.batch = address, None
        if self.params is None:
            return
        self.inputs = [p for p in self.params if p.kind != "out"]
        self.output = next((p for p in self.params if p.kind == "out"), None)
        self.inout = next((i for i, p in enumerate(self.inputs) if p.kind == "inout"), -1)

    def result_spec(self):
        """(kind, numpy type, shape) of the gufunc's output."""
        if self.output is not None:
            return ("r", self.output.dtype.num, self.output.shape)
        if self.inout >= 0:
            p = self.inputs[self.inout]
            return ("s", p.dtype.num, p.shape)
        return {"double": ("d", np.dtype(np.float64).num, ()), "int": ("i", np.dtype(np.intc).num, ()),
                "char*": ("t", np.dtype(object).num, ())}[self.result]

    def result_dtype(self):
        kind, num, _ = self.result_spec()
        return np.dtype(object) if kind == "t" else np.dtype({np.dtype(t).num: t for t in
                                                              (np.float32, np.float64, np.intc)}[num])

    def signature(self):
        kind, _, shape = self.result_spec()
        return ",".join(p.core() for p in self.inputs) + "->(" + ",".join(map(str, shape)) + ")"


class BatchEntry:
    """A batch entry: the single entry's arguments, each per-element one a
    pointer to count records, shared ones (scalars, the matrix or map of the
    Map operations) as in the single entry; then size_t count; the result
    array last (double* for scalar results)."""

    def __init__(self, single, address, form):
        self.single, self.address, self.form = single, address, form
        self.per_element = [p.kind in ("in", "inout") and (single.name, p.name) not in _shapes.SHARED
                            for p in single.inputs]


def make_operation(entry, doc, batch=None):
    """The gufunc-backed callable of an entry (batch: a BatchEntry, the entry's own by default)."""
    batch = entry.batch if batch is None else batch
    inputs = [(p.name, {"in": "r", "inout": "r", "scalar": "s", "index": "x"}[p.kind], p.dtype.num,
               tuple(p.shape or ()), not each)
              for p, each in zip(entry.inputs, batch.per_element if batch else [True] * len(entry.inputs))]
    return _ufuncs.operation(entry.qualname, doc, entry.address, _FORMS[entry.form],
                             batch.address if batch else 0, _FORMS.get(batch.form, -1) if batch else -1,
                             inputs, entry.result_spec(), entry.inout, _loop_fault, _on_fault)


# ---- the tables and descriptors -----------------------------------------------

def _word(address):
    return ctypes.c_void_p.from_address(address).value or 0


class Table:
    def __init__(self, iface, base, entries, family=None, n=None, element=None):
        self.iface, self.base, self.entries, self.family, self.n = iface, base, entries, family, n
        self.element = element  # the interface's element type, float32 or float64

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
    """({interface: {op name: Entry}}, problems, reference pages) from the descriptors' procedure lists."""
    abi_h, pages, _, _ = _source.sources()
    abi = _abi.parse(abi_h)
    _shapes.learn(abi)
    _reasons.update(_docs.fault_reasons(pages))
    tables = {}
    for iface, ttype, _text in abi["tables"]:
        base = _symbol(lib, "MI_" + iface)
        if base is not None:
            fam, _ = _shapes.family_of(abi["types"][ttype][0])
            n = abi["shapes"].get(iface)
            element = _DTYPES.get(abi["types"][ttype][1])
            tables[iface] = Table(iface, base, _abi.table_entries(abi, ttype), fam, n, element)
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
            op = Entry(table.iface, module, entry, _word(slot), table.family, table.n, k, table.element)
            interfaces.setdefault(table.iface, {})[name] = op
            by_module.setdefault(module, {})[name] = op
    # Batch modules: MM_<module>Batch fills MI_<module>Batch, entries named like the single ones.
    for module, ops in by_module.items():
        table = tables.get(module + "Batch")
        descriptor = _symbol(lib, f"MM_{module}Batch")
        if table is None or descriptor is None:
            continue
        forms = {e[0]: _calls.code_of(e[1], e[2]) for e in table.entries}
        for proc, name, slot in _procedures(descriptor):
            if table.index_of(slot) is not None and name in ops and ops[name].params is not None \
                    and forms.get(name) in _FORMS:
                ops[name].batch = BatchEntry(ops[name], _word(slot) or proc, forms[name])
    return interfaces, problems, pages


# ---- what help() shows ---------------------------------------------------------

def _returns(entry):
    kind, _, shape = entry.result_spec()
    dtype = entry.result_dtype().name
    one = {"r": f"a new {dtype} array of shape {tuple(shape)}", "s": f"the record changed in place ({dtype} {tuple(shape)})",
           "d": "a float64 scalar", "i": "an int32 scalar (-1, 0 or +1)", "t": "a str"}[kind]
    return one + (" (leading axes broadcast: an array of them)" if kind in ("d", "i", "t") else
                  ", with the broadcast leading axes in front")


def docstring(entry, pages, how):
    """The help() text of an entry: its forms, then what docs/ says of it."""
    precision = "single: float32 arrays" if entry.element == np.float32 else "double: float64 arrays"
    if pages is None:
        said, faults = entry.described
    else:
        said, faults = entry.described = _docs.describe(pages, entry.family, entry.iface, entry.module, entry.name)
    ins = ", ".join(p.name for p in entry.inputs)
    lines = [f"{entry.qualname}({ins}, /, *, out=None, axes=None, axis=None, keepdims=False)", "",
             f"A generalised ufunc of core signature {entry.signature()}; returns {_returns(entry)}.", "",
             textwrap.fill(f"Precision: {precision} for records (float32 converts to float64, nothing else "
                           "converts); every scalar argument is a float64 and every scalar result a float64. "
                           "Each step rounds as the reference says (docs/precision.md): no fused multiply-add.", 78)]
    for p in entry.inputs:
        if p.kind in ("in", "inout"):
            lines.append(f"  {p.name}: {p.form()}, or any leading axes before it" +
                         (" (changed in place unless out= is given)" if p.kind == "inout" else ""))
        elif p.kind == "scalar":
            lines.append(f"  {p.name}: a real number (or a float array that broadcasts)")
        else:
            lines.append(f"  {p.name}: an integer index (or an integer array that broadcasts)")
    lines += ["", "From docs/:"] + [textwrap.fill(s, 76, initial_indent="  ", subsequent_indent="    ") for s in said]
    lines += ["", "Faults (raised as plumb.Fault naming the first faulting element; the interpreter never aborts):"]
    lines += [textwrap.fill(f, 76, initial_indent="  ", subsequent_indent="    ") for f in faults] or \
        ["  none: degenerate values give the IEEE results described above"]
    lines += ["", textwrap.fill(how, 78)]
    return "\n".join(lines)


def _dress(f, entry, doc, name, qualname, module):
    f.__doc__ = doc  # an Operation makes it when it is first read
    f.__name__, f.__qualname__, f.__module__ = name, qualname, module
    f.__signature__ = inspect.Signature(
        [inspect.Parameter(p.name, inspect.Parameter.POSITIONAL_ONLY) for p in entry.inputs] +
        [inspect.Parameter(k, inspect.Parameter.KEYWORD_ONLY, default=d)
         for k, d in (("out", None), ("axes", None), ("axis", None), ("keepdims", False))
         if k not in {p.name for p in entry.inputs}])  # R3x3Extras.Rotation has an axis of its own
    f.operation = entry
    return f


def make_function(entry, pages):
    """The operation as the package offers it, with its docstring and signature."""
    if entry.params is None:
        return None
    how = ("Many records at once go through the library's batch entry, in runs of packed records "
           "(the arguments it takes once, one record for every element)." if entry.batch else
           "Many records at once go through the single entry, element by element (the library has no "
           "batch entry for it).")
    doc = lambda: docstring(entry, pages, how)  # noqa: E731
    return _dress(make_operation(entry, doc), entry, doc, entry.name, entry.qualname, "plumb." + entry.iface)


class BatchFunction:
    """<module>Batch.<op>: the batch entry of an operation only, with its reference
    text: the arguments the entry takes once must be one record, and some other
    must have leading axes."""

    def __init__(self, f, module_text):
        entry = self.operation = f.operation
        self._f, self._text = f, module_text
        self.__name__, self.__qualname__ = entry.name, f"{entry.module}Batch.{entry.name}"
        self.__module__ = f"plumb.{entry.module}Batch"
        self.__signature__ = f.__signature__
        pairs = list(zip(entry.inputs, entry.batch.per_element))
        self._shared = [p for p, each in pairs if not each and p.kind in ("in", "inout")]
        self._per_element = [p for p, each in pairs if each]

    @property
    def __doc__(self):
        entry = self.operation
        return (f"{self.__qualname__}: the batch entry of {entry.qualname} in {self._text}: one call for k "
                f"records;\nelement i of the result is {entry.qualname} of element i, bit for bit.\n\n" + self._f.__doc__)

    def __repr__(self):
        return f"<plumb batch entry {self.__qualname__} {self._f.signature}>"

    def __call__(self, *args, **kwargs):
        ndim = np.ndarray.ndim.__get__  # the array's own structure, not what a subclass says
        if len(args) == len(self.operation.inputs):
            given = dict(zip((p.name for p in self.operation.inputs), args))
            for p in self._shared:
                a = given[p.name]
                if isinstance(a, np.ndarray) and ndim(a) > len(p.shape):
                    raise ValueError(f"{self.__qualname__}: {p.name} is one record for the whole batch, {p.form()}")
            if not any(isinstance(given[p.name], np.ndarray) and ndim(given[p.name]) > len(p.shape)
                       for p in self._per_element):
                raise ValueError(f"{self.__qualname__}: no argument has a batch axis; " +
                                 ", ".join(f"{p.name} must be {p.dtype.name} (k, {', '.join(map(str, p.shape))})"
                                           for p in self._per_element))
        return self._f(*args, **kwargs)
