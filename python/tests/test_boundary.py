"""The package finds every entry by name in the descriptors' procedure lists;
what it found agrees with the header's entry order and C types, and with the
library's table words."""
import ast
import ctypes
import os
import re
import shutil
import subprocess

import pytest

import plumb
from conftest import ABI, TYPES, header_entries, is_batch_table, operations, table_word
from plumb import _abi

# Entries a module fills, per table family: the counts the reference gives.
COUNTS = {"vector": 32, "vector extras": 2, "matrix": 16, "matrix extras": 1, "plane": 11, "space": 21,
          "matrix ops": 4, "plane maps": 7, "space maps": 7, "exact plane": 2, "exact space": 2,
          "exact homogeneous plane": 2, "exact homogeneous space": 2, "quaternion": 16}


def test_the_loaded_library_is_named():
    assert os.path.isfile(plumb.library_path) and "libplumb" in os.path.basename(plumb.library_path)
    assert os.path.isfile(plumb.platform_path) and "libplumb_platform" in os.path.basename(plumb.platform_path)
    if os.environ.get("PLUMB_LIBRARY_DIR"):
        assert plumb.found_by == "PLUMB_LIBRARY_DIR"
        assert os.path.dirname(plumb.library_path) == os.path.abspath(os.environ["PLUMB_LIBRARY_DIR"])
    assert plumb.library_path in plumb.R3.__doc__


@pytest.mark.parametrize("iface", sorted(i for i in plumb.interfaces if not is_batch_table(i)))
def test_entries_found_by_name_are_the_header_entries(iface):
    entries = header_entries(iface)
    ns = plumb.interfaces[iface]
    ops = {n: getattr(ns, n).operation for n in vars(ns) if n[:1].isupper()}
    ops.update({q.split(".")[1]: None for q in plumb.unavailable if q.startswith(iface + ".")})
    for k, (name, _, _) in enumerate(entries):
        word = table_word(iface, k)
        if name not in ops:
            assert not word, f"{iface}.{name} is in the table but not offered"
            continue
        op = ops[name]
        if op is not None:
            assert op.index == k and op.address == word and word, f"{iface}.{name}"
    family = next(iter(ops.values())).family if any(ops.values()) else None
    filled = sum(1 for k in range(len(entries)) if table_word(iface, k))
    assert filled == (10 if iface.endswith("6x6") else COUNTS[family])


def test_the_version_is_the_librarys():
    assert re.fullmatch(r"\d+\.\d+\.\d+", plumb.__version__)
    real = os.path.realpath(plumb.library_path)
    if re.search(r"\.so\.\d+\.\d+\.\d+$", real):  # a build tree's file names carry the version
        assert real.endswith(".so." + plumb.__version__)


def test_the_stubs_name_every_operation_with_its_shapes():
    path = os.path.join(os.path.dirname(plumb.__file__), "__init__.pyi")
    if not os.path.exists(path):
        pytest.skip("a package without stubs (built where the library cannot be loaded)")
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    classes = {c.name: c for c in tree.body if isinstance(c, ast.ClassDef)}
    for iface, ns in plumb.interfaces.items():
        methods = {m.name: ast.get_docstring(m) for m in classes["_" + iface].body if isinstance(m, ast.FunctionDef)}
        assert set(methods) == set(ns.__all__), iface
        for name in ns.__all__:
            op = getattr(ns, name).operation
            wanted = "str" if op.result == "char*" else op.result_dtype().name
            assert op.signature() in methods[name] and wanted in methods[name]


def test_table_names():
    for iface, _, text in ABI["tables"]:
        if iface in plumb.interfaces:
            assert plumb.interfaces[iface].table_name == text


def _compiler():
    cc = os.environ.get("PLUMB_C_COMPILER") or shutil.which("cc")
    include = os.environ.get("PLUMB_INCLUDE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..", "include")
    if not cc or not os.path.exists(os.path.join(include, "plumb", "abi.h")):
        pytest.skip("no C compiler or no include/plumb/abi.h (set PLUMB_C_COMPILER, PLUMB_INCLUDE_DIR)")
    return cc, include


def test_parsed_entry_lists_match_the_c_structures(tmp_path):
    """The C compiler checks every parsed entry: its place in the structure
    and its whole function type."""
    cc, include = _compiler()
    lines = ["#include <stddef.h>", "#include <stdint.h>", "#include \"plumb/abi.h\""]
    for ttype, (lst, e, f) in sorted(ABI["types"].items()):
        entries = _abi.table_entries(ABI, ttype)
        for k, (name, result, params) in enumerate(entries):
            args = ", ".join(p[0] for p in params) or "void"
            lines.append(f"_Static_assert(offsetof({ttype}, {name}) == (11 + {k}) * sizeof(void*), \"{ttype}.{name}\");")
            lines.append(f"_Static_assert(__builtin_types_compatible_p(__typeof__((({ttype}*)0)->{name}), "
                         f"{result} (*)({args})), \"{ttype}.{name} type\");")
        lines.append(f"_Static_assert(offsetof({ttype}, name_text) == (11 + {len(entries)}) * sizeof(void*), "
                     f"\"{ttype} has {len(entries)} entries\");")
    # every table type of the table list is checked, with its entries
    assert {t for _, t, _ in ABI["tables"]} <= set(ABI["types"])
    assert sum(1 for t in ABI["types"] if _abi.table_entries(ABI, t)) >= 18
    if os.path.exists(os.path.join(include, "plumb", "runtime.h")):
        # the report in words, as the package reads it (plumb._core._RuntimeFault)
        from plumb._core import _RuntimeFault as F
        lines.append("#include \"plumb/runtime.h\"")
        for name, _ in F._fields_:
            lines.append(f"_Static_assert(offsetof(plumb_Fault, {name}) == {getattr(F, name).offset}, \"{name}\");")
        lines.append(f"_Static_assert(sizeof(plumb_Fault) == {ctypes.sizeof(F)}, \"plumb_Fault\");")
        from conftest import FaultScope as S  # the tests' own scope, for the direct calls
        for name, _ in S._fields_:
            lines.append(f"_Static_assert(offsetof(plumb_FaultScope, {name}) == {getattr(S, name).offset}, \"{name}\");")
        lines.append(f"_Static_assert(sizeof(plumb_FaultScope) == {ctypes.sizeof(S)}, \"plumb_FaultScope\");")
    src = tmp_path / "layout.c"
    src.write_text("\n".join(lines) + "\nint main(void) { return 0; }\n")
    out = subprocess.run([cc, "-std=gnu11", "-fsyntax-only", "-I", include, str(src)], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr[-3000:]


def test_every_operation_has_its_reference_text():
    for iface, ns in plumb.interfaces.items():
        for name in (n for n in vars(ns) if n[:1].isupper()):
            doc = getattr(ns, name).__doc__
            said = doc.split("From docs/:\n", 1)[1].split("\n\n", 1)[0]
            assert said.strip(), f"{iface}.{name} has no text from docs/"


def test_help_says_precision_and_faults():
    inv = plumb.LR4x4.Inv.__doc__
    assert "double: float64" in inv and "expansion along row 3" in inv and "Faults" in inv
    assert "none: degenerate values" in inv
    assert "single: float32" in plumb.R4x4.Inv.__doc__
    assert "0x660" in plumb.R6x6.Inv.__doc__ and "0x660" not in inv
    persp = plumb.HLR3.PerspMap.__doc__
    assert "0x11A0" in persp and "0x11B0, 0x11C0, 0x11D0" not in persp
    assert "hypot" in plumb.LR3.Dir.__doc__ and "hypot" not in plumb.R3.Dir.__doc__.split("Faults")[0].split("From docs/:")[1].split("\n")[2]
    assert "index out of range" not in plumb.R3.Norm.__doc__ and "0x31" in plumb.R3.Get.__doc__


def test_reasons_from_the_reference_pages():
    # the words used where the platform library has none of its own
    reason = plumb._c._reason
    assert "focus point has a positive weight" in reason("HLR3", 0x11A0)
    assert "line of sight" in reason("HR3", 0x12D0)
    assert "weight zero" in reason("HR2", 0x110) and "every call" in reason("R6x6", 0x6E0)
    assert "index out of range" in reason("R3", 0x31)


BATCH = operations(batch_tables=True)


@pytest.mark.parametrize("iface,name,f", BATCH, ids=[f"{i}.{n}" for i, n, _ in BATCH])
def test_batch_entries_found_by_name(iface, name, f):
    # the table word of the batch table that the batch module's list names
    entry = f.operation.batch
    assert entry is not None and entry.address
    if iface in TYPES:
        k = next(k for k, e in enumerate(header_entries(iface)) if e[0] == name)
        assert table_word(iface, k) == entry.address
        params = header_entries(iface)[k][2]
        single = f.operation.params
        # the single entry's arguments, then the count, then the result array
        assert [p[1] for p in params[:-2]] == [p.name for p in single if p.kind != "out"]
        assert params[-2][0] == "size_t"


def test_batch_tables_are_used_when_present():
    assert all(f.operation.batch is not None for _, _, f in BATCH)
    names = {f"{f.operation.iface}.{n}" for _, n, f in BATCH}
    assert names == set(plumb.batch_entries)


def test_a_family_of_unknown_records_is_left_out():
    # never guessed shapes: a table of a family the package does not know is not offered
    from plumb import _core
    entry = ("Frob", "void", [("const float*", "a"), ("float*", "r")])
    params, why = _core._classify(entry, None, 3)
    assert params is None and "not known" in why
