#!/usr/bin/env python3
"""Writes out of the registry everything of the library that lists modules.

The registry (include/plumb/registry.h) lists the families with their entries
and records, the interface tables and the modules. From it this script writes:

  src/<subsystem>/descriptors.inc
      for every module of the subsystem (the namespace of its first body:
      vectors, matrices, homogeneous, batch) its descriptor type and the
      descriptor itself as one constant initialiser, every word spelled out,
      and the interface tables it fills;
  src/frame/tables.inc
      the interface tables that no module fills;
  src/frame/modules.inc
      the traits of every module (plumb::modules::<module>: E, n and its
      descriptor), which its bodies are instantiated with;
  src/frame/variant_entries.inc
      every entry that has a procedure per instruction-set variant, with its
      C signature: the list that src/frame/dispatch.cpp makes the entry points
      of, seeing declarations only;
  src/batch/variants.inc
      the procedure of each such entry, compiled once per variant
      (src/batch/variant.cpp), after the bodies of its folder
      (src/<folder>/bodies.h, which includes every body header of the folder);
  src/frame/parts.cmake
      how many units each subsystem's modules and the variants are compiled
      in (every unit compiles in a few seconds);
  cmake/plumb.def, cmake/plumb.exported_symbols
      the names the shared library exports, for the linkers that take a list
      of them (Windows, macOS).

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

A group of a module is (interface, body[, without E ...][, variants E ...]):
  without  the entries left null;
  variants the entries that have a procedure per variant; `variants all`
           for every entry. A body of namespace batch is an entry body: it is
           instantiated over (module, instruction set) and puts itself in the
           library's floating-point environment, and all its entries are
           variants. Every other body is instantiated over the module's traits
           (for a variant: the traits in that variant, frame::InVariant) and
           wrapped in the environment by plumb::Entry.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
REGISTRY = ROOT / "include" / "plumb" / "registry.h"
ELEMENT = {"f": "float", "d": "double"}
FORMAT = {"f": "plumb_RealFmt", "d": "plumb_LongRealFmt"}
# What a parameter may point at: no record ("_", "count", "view"), or a record
# of the registry's PLUMB_RECORDS (read_registry adds them).
RECORDS = {"_", "count", "view"}
# What one unit may hold: procedures of plain modules, and variant procedures
# (inlined whole, so dearer), so that every unit compiles in a few seconds.
PART_PROCEDURES = 80
PART_VARIANTS = 45
HEADER = [
    "// Written by src/frame/descriptors.py from include/plumb/registry.h: do not",
    "// edit; change the registry and run the script again.",
]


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


class Entry:
    """One entry of a family: name, result, [(C type over E and F, name)], records."""

    def __init__(self, family, args):
        self.name, self.result = args[0], args[1]
        params = [p.strip() for p in args[2].strip()[1:-1].split(",") if p.strip()]
        self.params = []
        for p in params:
            m = re.match(r"(.*?)(\w+)$", p)
            self.params.append((re.sub(r"\s+", " ", m.group(1).replace(" *", "*")).strip(), m.group(2)))
        assert len(args) == 4, "%s.%s: X(name, result, (parameters), (records))" % (family, self.name)
        self.records = [r.strip() for r in args[3].strip()[1:-1].split(",")]
        assert len(self.records) == len(self.params), "%s.%s: a record for every parameter" % (family, self.name)
        for r in self.records:
            assert r in RECORDS, "%s.%s: no record %s (PLUMB_RECORDS of registry.h lists them)" % (family, self.name, r)

    def signature(self, precision):
        """(result, parameter list, argument list) with E and F put in."""
        def c(t):
            return " ".join({"E": ELEMENT[precision], "E*": ELEMENT[precision] + "*", "F": FORMAT[precision]}.get(w, w)
                            for w in t.split(" "))
        params = ", ".join("%s %s" % (c(t), n) for t, n in self.params)
        return c(self.result), "(%s)" % params, "(%s)" % ", ".join(n for _, n in self.params)


class Group:
    def __init__(self, text, tables, families):
        parts = [p.strip() for p in text.strip()[1:-1].split(",")]
        self.interface, self.body = parts[0], parts[1]
        options = {}
        for p in parts[2:]:
            words = p.split()
            options[words[0]] = words[1:]
        assert set(options) <= {"without", "variants"}, (self.interface, options)
        family, self.precision = tables[self.interface][:2]
        self.table_type = "plumb_%sTable_%s" % (family, self.precision)
        all_entries = families[family]
        names = [e.name for e in all_entries]
        without = options.get("without", [])
        assert set(without) <= set(names), (self.interface, without)
        self.entries = [e for e in all_entries if e.name not in without]
        self.entry_body = self.body.startswith("batch::")
        variants = options.get("variants", [])
        if variants == ["all"]:
            variants = [e.name for e in self.entries]
        assert set(variants) <= {e.name for e in self.entries}, (self.interface, variants)
        assert not self.entry_body or len(variants) == len(self.entries), \
            "%s: the entries of a batch body are all variants (variants all)" % self.interface
        self.variants = set(variants)


class Module:
    def __init__(self, args, tables, families):
        self.name, text, self.element, self.n, self.constants = args[:5]
        self.text = text.strip('"')
        self.groups = [Group(g, tables, families) for g in args[5:]]
        for g in self.groups:
            assert ELEMENT[g.precision] == self.element, (self.name, g.interface)
        self.subsystem = self.groups[0].body.split("::")[0]
        self.part = 1

    def procedures(self):
        return [(g, e) for g in self.groups for e in g.entries]


def read_registry():
    macros = macro_bodies(REGISTRY.read_text())
    for record, each in calls(macros["PLUMB_RECORDS"]):
        assert "PLUMB_RECORD_" + record in macros, "record %s: no PLUMB_RECORD_%s(n)" % (record, record)
        RECORDS.add(record)
    families = {}
    for name, body in macros.items():
        if name.startswith("PLUMB_ENTRIES_"):
            family = name[len("PLUMB_ENTRIES_"):]
            families[family] = [Entry(family, args) for args in calls(body)]
    tables = {}
    for interface, family, precision, n, text in calls(macros["PLUMB_TABLES"]):
        assert family in families, (interface, family)
        tables[interface] = (family, precision, int(n), text)
    modules = [Module(args, tables, families) for args in calls(macros["PLUMB_MODULES"])]
    filled = [g.interface for m in modules for g in m.groups]
    assert len(filled) == len(set(filled)), "a table is filled by one module only"
    for m in modules:
        for g in m.groups:
            assert tables[g.interface][2] == int(m.n), "%s: the shape of %s is the module's n" % (m.name, g.interface)
    unfilled = [(i, "plumb_%sTable_%s" % tables[i][:2], tables[i][3]) for i in tables if i not in set(filled)]
    return modules, {i: t[3] for i, t in tables.items()}, unfilled


def own(symbol):
    """The library's own name of one of its objects (frame/own.h)."""
    return "PLUMB_OWN(%s)" % symbol


def table_definition(interface, table_type, text, entries):
    """The definition of an interface table, constant-initialised to its entries."""
    out = ["constinit const %s MI_%s = {" % (table_type, interface),
           "    .name = %s.name_text," % own("MI_" + interface),
           "    .reserved = {},"]
    for entry, proc in entries:
        out.append("    .%s = %s," % (entry, proc))
    out += ["    .name_text = %s," % text, "};", "PLUMB_OWN_ALIAS(%s, MI_%s)" % (table_type, interface), ""]
    return out


def variant_name(group, entry):
    return "%s_%s" % (group.interface, entry.name)


def entry_point(module, group, entry):
    """The procedure of a table entry: the entry point of a variant entry
    (frame/variants.h), else the body's operation wrapped in the library's
    floating-point environment (src/arith/environment.h). Tables, procedure
    tables and procedure lists all hold this same function."""
    if entry.name in group.variants:
        return "&PLUMB_ENTRY_POINT(%s)" % variant_name(group, entry)
    return "&plumb::Entry<decltype(%s::%s), &plumb::%s<plumb::modules::%s>::%s>::call" % (
        group.table_type, entry.name, group.body, module.name, entry.name)


def descriptor(module, texts):
    name, text = module.name, module.text
    t = "plumb_%sModule" % name
    procs = module.procedures()
    names = "".join(e.name + "\0" for _, e in procs)
    offset = {}
    at = 0
    for g, e in procs:
        offset[g.interface, e.name] = at
        at += len(e.name) + 1
    out = []
    w = out.append
    w("#if PLUMB_PART == 0 || PLUMB_PART == %d" % module.part)
    w("// ---- %s " % name + "-" * (72 - len(name)))
    w("")
    w("struct %s {" % t)
    w("  const char* name;")
    w("  const void* reserved_1_4[4];")
    w("  const void* procedures;")
    w("  const void* reserved_6_10[5];")
    for g in module.groups:
        w("  struct {")
        for e in g.entries:
            w("    decltype(%s::%s) %s;" % (g.table_type, e.name, e.name))
        w("  } procedures_%s;" % g.interface)
    if module.constants != "none":
        w("  plumb::%s<%s, %s> constants;" % (module.constants, module.element, module.n))
    w("  char operation_names[%d];" % len(names))
    w("  struct {")
    for g, e in reversed(procs):
        w("    plumb::frame::Triple<decltype(%s::%s)> %s_%s;" % (g.table_type, e.name, g.interface, e.name))
    w("    plumb::frame::EndTriple end;")
    w("  } procedure_list;")
    w("  char module_name[%d];" % (len(text) + 1))
    w("};")
    w("")
    w("// The interface tables the module fills, each entry holding its procedure")
    w("// from the start; the binder checks them against the procedure list.")
    for g in module.groups:
        out += table_definition(g.interface, g.table_type, texts[g.interface],
                                [(e.name, entry_point(module, g, e)) for e in g.entries])
    w("constinit const %s MM_%s = {" % (t, name))
    w("    .name = %s.module_name," % own("MM_" + name))
    w("    .reserved_1_4 = {},")
    # Every word that points into a table or descriptor names this copy's
    # own object (frame/own.h), whatever the exported name binds to.
    w("    .procedures = &%s.procedure_list," % own("MM_" + name))
    w("    .reserved_6_10 = {},")
    for g in module.groups:
        w("    .procedures_%s = {" % g.interface)
        for e in g.entries:
            w("        .%s = %s," % (e.name, entry_point(module, g, e)))
        w("    },")
    if module.constants != "none":
        w("    .constants = {},")
    w('    .operation_names = "%s",' % names[:-1].replace("\0", "\\0"))
    w("    .procedure_list = {")
    for g, e in reversed(procs):
        w("        .%s_%s = {%s, %s.operation_names + %d, &%s.%s},"
          % (g.interface, e.name, entry_point(module, g, e), own("MM_" + name), offset[g.interface, e.name],
             own("MI_" + g.interface), e.name))
    w("        .end = {nullptr, nullptr, nullptr},")
    w("    },")
    w('    .module_name = "%s",' % text)
    w("};")
    w("PLUMB_OWN_ALIAS(%s, MM_%s)" % (t, name))
    w("#endif")
    w("")
    return out


def partition(items, weight, capacity):
    """Numbers 1, 2, ... for items in order, a new part whenever the next would
    take the part past capacity."""
    parts, part, load = [], 1, 0
    for item in items:
        if load and load + weight(item) > capacity:
            part, load = part + 1, 0
        load += weight(item)
        parts.append(part)
    return parts


def traits(modules):
    out = HEADER + [
        "//",
        "// The traits of every module (frame/modules.h), which its bodies are",
        "// instantiated with: its element type E, its shape n, its own descriptor",
        "// (frame/own.h), whose constants the bodies read, and the descriptor as a",
        "// client sees it, which a fault report names.",
        "",
        "namespace plumb::modules {",
        "",
    ]
    for m in modules:
        out += [
            "struct %s {" % m.name,
            "  using E = %s;" % m.element,
            "  static constexpr int n = %s;" % m.n,
            "  static constexpr const plumb_%sModule& own() noexcept { return PLUMB_OWN(MM_%s); }" % (m.name, m.name),
            "  static constexpr const plumb_%sModule& descriptor() noexcept { return MM_%s; }" % (m.name, m.name),
            "  static const void* descriptor_address() noexcept { return &MM_%s; }" % m.name,
            "};",
        ]
    out += ["", "}  // namespace plumb::modules", ""]
    return "\n".join(out)


def variants(modules):
    """(module, group, entry) of every variant entry, in registry order."""
    return [(m, g, e) for m in modules for g in m.groups for e in g.entries if e.name in g.variants]


def variant_list(modules):
    out = HEADER + [
        "//",
        "// Every entry with a procedure per instruction-set variant:",
        "//   PLUMB_VARIANT_ENTRY(interface, entry, result, (parameters), (arguments))",
        "// named <interface>_<entry> in the procedures' names",
        "// (frame/variants.h declares them, frame/dispatch.cpp makes their entry",
        "// points, batch/variants.inc defines their procedures).",
        "",
    ]
    for m, g, e in variants(modules):
        result, params, args = e.signature(g.precision)
        out.append("PLUMB_VARIANT_ENTRY(%s, %s, %s, %s, %s)" % (g.interface, e.name, result, params, args))
    out.append("")
    return "\n".join(out)


def variant_procedures(modules, parts):
    out = HEADER + [
        "//",
        "// The procedure of every variant entry in the variant PLUMB_ISA, in the unit",
        "// PLUMB_PART of batch/variant.cpp: the body's own operation, inlined whole.",
        "",
    ]
    folders = sorted({g.body.split("::")[0] for m, g, e in variants(modules)})
    out += ['#include "%s/bodies.h"' % f for f in folders] + [""]
    part = None
    for (m, g, e), p in zip(variants(modules), parts):
        if p != part:
            if part is not None:
                out += ["#endif", ""]
            out.append("#if PLUMB_PART == %d" % p)
            part = p
        result, params, args = e.signature(g.precision)
        ret = "" if result == "void" else "return "
        if g.entry_body:
            call = "plumb::%s<plumb::modules::%s, PLUMB_ISA>::%s%s" % (g.body, m.name, e.name, args)
        else:
            call = "plumb::Entry<decltype(%s::%s), &plumb::%s<plumb::frame::InVariant<plumb::modules::%s, PLUMB_ISA>>::%s>::call%s" % (
                g.table_type, e.name, g.body, m.name, e.name, args)
        out += ["PLUMB_VARIANT_PROCEDURE %s PLUMB_VARIANT(%s)%s noexcept {" % (result, variant_name(g, e), params),
                "  %s%s;" % (ret, call), "}"]
    if part is not None:
        out.append("#endif")
    out.append("")
    return "\n".join(out)


def generated():
    modules, texts, unfilled = read_registry()
    by_subsystem = {}
    for module in modules:
        by_subsystem.setdefault(module.subsystem, []).append(module)
    result = {}
    counts = {}
    for sub, mods in by_subsystem.items():
        # a variant entry costs its descriptor nothing but a declaration
        def weight(m):
            return sum(1 for g, e in m.procedures() if e.name not in g.variants) + 0.05 * len(m.procedures())
        for m, p in zip(mods, partition(mods, weight, PART_PROCEDURES)):
            m.part = p
        counts[sub] = max(m.part for m in mods)
        out = HEADER + [
            "//",
            "// The descriptors of the %s modules, each one constant initialiser, in" % sub,
            "// %d unit%s (PLUMB_PART; 0 takes them all)." % (counts[sub], "" if counts[sub] == 1 else "s"),
            "",
            "#pragma GCC diagnostic push",
            "#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"",
            'extern "C" {',
            "",
        ]
        for module in mods:
            out += descriptor(module, texts)
        out += ['}  // extern "C"', "#pragma GCC diagnostic pop", ""]
        result[ROOT / "src" / sub / "descriptors.inc"] = "\n".join(out)
    out = HEADER + [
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
    result[ROOT / "src" / "frame" / "modules.inc"] = traits(modules)
    result[ROOT / "src" / "frame" / "variant_entries.inc"] = variant_list(modules)
    # A module's variant procedures stay in one unit: they share its instances.
    entries = variants(modules)
    weights = {}
    for m, _, _ in entries:
        weights[m.name] = weights.get(m.name, 0) + 1
    order = list(dict.fromkeys(m.name for m, _, _ in entries))
    module_part = dict(zip(order, partition(order, lambda name: weights[name], PART_VARIANTS)))
    parts = [module_part[m.name] for m, _, _ in entries]
    result[ROOT / "src" / "batch" / "variants.inc"] = variant_procedures(modules, parts)
    cmake = ["# Written by src/frame/descriptors.py from include/plumb/registry.h: do not edit.",
             "# The units each subsystem's modules, and each variant's procedures, are compiled in."]
    for sub in sorted(counts):
        cmake.append("set(PLUMB_PARTS_%s %d)" % (sub, counts[sub]))
    cmake.append("set(PLUMB_VARIANT_PARTS %d)" % max(parts + [0]))
    result[ROOT / "src" / "frame" / "parts.cmake"] = "\n".join(cmake) + "\n"
    result.update(export_lists([m.name for m in modules], texts))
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
            path.parent.mkdir(parents=True, exist_ok=True)  # a new subsystem's folder
            path.write_text(text)
    if stale:
        print("out of date with the registry (run src/frame/descriptors.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
