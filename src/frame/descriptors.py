#!/usr/bin/env python3
"""Writes the module descriptors of the library and its export lists out of the registry.

The registry (include/plumb/registry.h) lists the families with their entries,
the interface tables and the modules. From it this script writes, for each
subsystem, src/<subsystem>/descriptors.inc: for every module its descriptor
type, the instance its bodies are made for, and the descriptor itself as one
constant initialiser, every word spelled out; and the lists of exported
names for the linkers that take one (cmake/plumb.def for Windows,
cmake/plumb.exported_symbols for macOS).

The output is checked in, so that a build needs no Python and a reader sees
the descriptors as they are. `descriptors.py --check` (a test of the suite)
fails when the checked-in files differ from what the registry gives.

A descriptor, in order (the host runtime relies on this layout):
  1. the header: word 0 the module name, word 5 the procedure list, the other
     nine words null;
  2. the procedure table: every entry point, grouped by interface in
     definition order (extras first), each group in entry order;
  3. the module's constants, if it has any;
  4. the operation names, one NUL-terminated string per procedure;
  5. the procedure list: (entry point, name, table word) for every procedure,
     in the reverse of the definition order, ended by a null triple;
  6. the module name.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
REGISTRY = ROOT / "include" / "plumb" / "registry.h"
ELEMENT = {"f": "float", "d": "double"}


def macro_bodies(text):
    """Every #define of the header, its name mapped to its joined body."""
    macros = {}
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        m = re.match(r"#define (\w+)(\([^)]*\))?\s*(.*)", lines[i])
        if not m:
            i += 1
            continue
        body = [m.group(3)]
        while body[-1].endswith("\\"):
            body[-1] = body[-1][:-1]
            i += 1
            body.append(lines[i])
        macros[m.group(1)] = " ".join(body)
        i += 1
    return macros


def calls(body):
    """The arguments of every X(...) in a list macro, split at top-level commas."""
    result = []
    i = 0
    while True:
        i = body.find("X(", i)
        if i < 0:
            return result
        depth, j, args, start = 0, i + 1, [], i + 2
        while True:
            c = body[j]
            if c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
                if depth == 0:
                    args.append(body[start:j].strip())
                    break
            elif c == "," and depth == 1:
                args.append(body[start:j].strip())
                start = j + 1
            j += 1
        result.append(args)
        i = j


def read_registry():
    macros = macro_bodies(REGISTRY.read_text())
    families = {}
    for name, body in macros.items():
        if name.startswith("PLUMB_ENTRIES_"):
            families[name[len("PLUMB_ENTRIES_"):]] = [args[0] for args in calls(body)]
    tables = {}
    texts = {}
    for interface, family, precision, text in calls(macros["PLUMB_TABLES"]):
        tables[interface] = (family, precision)
        texts[interface] = text
    modules = []
    for args in calls(macros["PLUMB_MODULES"]):
        name, text, element, n, constants = args[:5]
        groups = []
        for group in args[5:]:
            parts = [p.strip() for p in group.strip("()").split(",")]
            interface, body = parts[0], parts[1]
            without = parts[2].split()[1:] if len(parts) > 2 else []
            family, precision = tables[interface]
            assert ELEMENT[precision] == element, (name, interface)
            entries = [e for e in families[family] if e not in without]
            assert len(entries) + len(without) == len(families[family]), (name, without)
            groups.append((interface, "plumb_%sTable_%s" % (family, precision), body, entries))
        modules.append((name, text.strip('"'), element, n, constants, groups))
    filled = {group[0] for module in modules for group in module[5]}
    unfilled = [(i, "plumb_%sTable_%s" % tables[i], texts[i]) for i in tables if i not in filled]
    return modules, {i: texts[i] for i in tables}, unfilled


def subsystem(module):
    return module[5][0][2].split("::")[0]


def table_definition(interface, table_type, text, entries):
    """The definition of an interface table, constant-initialised to its entries."""
    out = ["constinit const %s MI_%s = {" % (table_type, interface),
           "    .name = plumb_own_MI_%s.name_text," % interface,
           "    .reserved = {},"]
    for entry, proc in entries:
        out.append("    .%s = %s," % (entry, proc))
    out += ["    .name_text = %s," % text, "};", own_alias(table_type, "MI_" + interface), ""]
    return out


def own_alias(type_name, symbol):
    """The library's own name of an exported object (frame/own.h): bound
    inside this copy of the library whatever the loader binds the exported
    name to."""
    return 'extern const %s plumb_own_%s PLUMB_OWN_ALIAS("%s");' % (
        type_name, symbol, symbol)


def entry_point(table, body, module, entry):
    """The entry point of an operation: its body wrapped in the library's
    floating-point environment (src/arith/environment.h). Tables, procedure tables
    and procedure lists all hold this same function. The batch modules' entry
    points put themselves in that environment (src/batch/batch.h), and are the
    variant the loader picked for the processor: they are used as they are."""
    if body == "batch::Entries":
        return "&plumb::batch::Entries<plumb::modules::%s>::%s" % (module, entry)
    return "&plumb::Entry<decltype(%s::%s), &plumb::%s<plumb::modules::%s>::%s>::call" % (
        table, entry, body, module, entry)


def descriptor(module, texts):
    name, text, element, n, constants, groups = module
    t = "plumb_%sModule" % name
    procs = [(interface, table, body, entry) for interface, table, body, entries in groups for entry in entries]
    names = "".join(entry + "\0" for _, _, _, entry in procs)
    offset = {}
    at = 0
    for interface, _, _, entry in procs:
        offset[interface, entry] = at
        at += len(entry) + 1
    out = []
    w = out.append
    w("// ---- %s " % name + "-" * (72 - len(name)))
    w("")
    w("struct %s {" % t)
    w("  const char* name;")
    w("  const void* reserved_1_4[4];")
    w("  const void* procedures;")
    w("  const void* reserved_6_10[5];")
    for interface, table, _, entries in groups:
        w("  struct {")
        for entry in entries:
            w("    decltype(%s::%s) %s;" % (table, entry, entry))
        w("  } procedures_%s;" % interface)
    if constants != "none":
        w("  plumb::%s<%s, %s> constants;" % (constants, element, n))
    w("  char operation_names[%d];" % len(names))
    w("  struct {")
    for interface, table, _, entry in reversed(procs):
        w("    plumb::frame::Triple<decltype(%s::%s)> %s_%s;" % (table, entry, interface, entry))
    w("    plumb::frame::EndTriple end;")
    w("  } procedure_list;")
    w("  char module_name[%d];" % (len(text) + 1))
    w("};")
    w("")
    w("namespace plumb::modules {")
    w("struct %s {" % name)
    w("  using E = %s;" % element)
    w("  static constexpr int n = %s;" % n)
    w("  static constexpr const %s& descriptor() { return MM_%s; }" % (t, name))
    w("};")
    w("}  // namespace plumb::modules")
    w("")
    w("// The interface tables the module fills, each entry holding its procedure")
    w("// from the start; the binder checks them against the procedure list.")
    for interface, table_type, body, entries in groups:
        out += table_definition(interface, table_type, texts[interface],
                     [(e, entry_point(table_type, body, name, e)) for e in entries])
    w("constinit const %s MM_%s = {" % (t, name))
    w("    .name = plumb_own_MM_%s.module_name," % name)
    w("    .reserved_1_4 = {},")
    # Every word that points into a table or descriptor names this copy's
    # own object (frame/own.h), whatever the exported name binds to.
    w("    .procedures = &plumb_own_MM_%s.procedure_list," % name)
    w("    .reserved_6_10 = {},")
    for interface, table, body, entries in groups:
        w("    .procedures_%s = {" % interface)
        for entry in entries:
            w("        .%s = %s," % (entry, entry_point(table, body, name, entry)))
        w("    },")
    if constants != "none":
        w("    .constants = {},")
    w('    .operation_names = "%s",' % names[:-1].replace("\0", "\\0"))
    w("    .procedure_list = {")
    for interface, table, body, entry in reversed(procs):
        w("        .%s_%s = {%s, plumb_own_MM_%s.operation_names + %d, &plumb_own_MI_%s.%s},"
          % (interface, entry, entry_point(table, body, name, entry), name, offset[interface, entry], interface, entry))
    w("        .end = {nullptr, nullptr, nullptr},")
    w("    },")
    w('    .module_name = "%s",' % text)
    w("};")
    w(own_alias(t, "MM_" + name))
    w("")
    return out


def generated():
    modules, texts, unfilled = read_registry()
    files = {}
    for module in modules:
        sub = subsystem(module)
        files.setdefault(sub, []).append(module)
    result = {}
    for sub, sub_modules in files.items():
        out = [
            "// Written by src/frame/descriptors.py from include/plumb/registry.h: do not",
            "// edit; change the registry and run the script again.",
            "//",
            "// The descriptors of the %s modules, each one constant initialiser." % sub,
            "",
            "#pragma GCC diagnostic push",
            "#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"",
            'extern "C" {',
            "",
        ]
        for module in sub_modules:
            out += descriptor(module, texts)
        out += ['}  // extern "C"', "#pragma GCC diagnostic pop", ""]
        result[ROOT / "src" / sub / "descriptors.inc"] = "\n".join(out)
    out = [
        "// Written by src/frame/descriptors.py from include/plumb/registry.h: do not",
        "// edit; change the registry and run the script again.",
        "//",
        "// The interface tables that no module fills: a header and no entries.",
        "",
        'extern "C" {',
        "",
    ]
    for interface, table_type, text in unfilled:
        out += table_definition(interface, table_type, text, [])
    out += ['}  // extern "C"', ""]
    result[ROOT / "src" / "frame" / "tables.inc"] = "\n".join(out)
    result.update(export_lists([name for name, *_ in modules], texts))
    return result


def export_lists(module_names, texts):
    """The names the shared library exports where the linker takes a list of
    them: every table and every descriptor, in registry order, as data. The
    ELF version script (cmake/plumb.map) says the same with patterns."""
    names = ["MI_" + interface for interface in texts] + ["MM_" + name for name in module_names]
    head = "written by src/frame/descriptors.py from include/plumb/registry.h: do not edit"
    def_file = ["; The exports of the Windows DLL, " + head, "EXPORTS"]
    def_file += ["    %s DATA" % name for name in names]
    # Mach-O names carry a leading underscore.
    apple = ["# The exported symbols of the macOS library, " + head]
    apple += ["_" + name for name in names]
    return {ROOT / "cmake" / "plumb.def": "\n".join(def_file) + "\n",
            ROOT / "cmake" / "plumb.exported_symbols": "\n".join(apple) + "\n"}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in generated().items():
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(str(path.relative_to(ROOT)))
        else:
            path.write_text(text)
    if stale:
        print("out of date with the registry (run src/frame/descriptors.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
