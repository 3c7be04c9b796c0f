"""Reads the entry lists and the table list out of the C header plumb/abi.h.

The header describes every interface table with an X-macro entry list,
X(name, result, (parameters), (records)), in entry order; the table types
instantiate a list with an element type E and a format type F; PLUMB_TABLES
names every table with its family, precision and shape n,
X(interface, family, f|d, n, name text), whose type is
plumb_<family>Table_<f|d> over the list PLUMB_ENTRIES_<family>. This module
turns that text into plain Python data, so that the package calls each entry
with the C types the header gives it, and reads each record's shape from the
registry.

    parse(text) -> {"lists": {list: [(op, result, [(type, name, record), ...])]},
                    "types": {table type: (list, E, F)},
                    "tables": [(interface, table type, name text)],
                    "shapes": {interface: n},
                    "without": {interface: [entries its module leaves null]},
                    "records": {record: whether a batch entry takes count of it}}

Types come back with E and F replaced and spaces normalised ("const float*").
record is the registry's name of what the parameter points at ("vec",
"pmap", "_" for none); record_shape(record, n) is its numpy shape.
"""
import re

_DEFINE = re.compile(r"#define\s+(PLUMB_\w+)\(X(?:,\s*E,\s*F)?\)((?:[^\n]*\\\n)*[^\n]*)")
_STRUCT = re.compile(r"PLUMB_TABLE_STRUCT\((\w+),\s*(\w+),\s*([\w ]+?),\s*(\w+)\)")
_TABLE = re.compile(r'X\((\w+),\s*(\w+),\s*(?:([fd]),\s*(\d+),\s*)?"([^"]*)"\)')
_PRECISION = {"f": ("float", "plumb_RealFmt"), "d": ("double", "plumb_LongRealFmt")}


# The numpy shape of one record of the registry's records (PLUMB_RECORDS of
# plumb/registry.h, which also says which a batch entry takes count of) in
# terms of the table's shape n; the plural records are count of them, one
# after the other, and reals count doubles.
_RECORDS = {
    "vec": lambda n: (n,), "mat": lambda n: (n, n), "point": lambda n: (n + 1,), "line": lambda n: (6,),
    "hmat": lambda n: (n + 1, n + 1), "pmap": lambda n: (2, n + 1, n + 1),
    "rvec": lambda n: (n - 1,), "rmat": lambda n: (n - 1, n - 1),
    "vecs": lambda n: (n,), "mats": lambda n: (n, n), "points": lambda n: (n + 1,),
    "rvecs": lambda n: (n - 1,), "rmats": lambda n: (n - 1, n - 1), "reals": lambda n: (), "signs": lambda n: (),
}


def record_shape(record, n):
    """The shape of one record of the registry's kind record in a table of shape n; None for "_" and views."""
    return _RECORDS[record](n) if record in _RECORDS else None


def _entries(body):
    """X(name, result, (params), (records)) items of one macro body, in order."""
    body = body.replace("\\\n", " ")
    out, i = [], 0
    while True:
        m = re.compile(r"\bX\(\s*(\w+)\s*,\s*([\w ]+?\*?)\s*,\s*\(").search(body, i)
        if not m:
            return out
        depth, j = 1, m.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(body[j], 0)
            j += 1
        params = [p.strip() for p in body[m.end():j - 1].split(",") if p.strip()]
        r = re.compile(r"\s*,\s*\(([^)]*)\)\s*\)").match(body, j)
        records = [x.strip() for x in r.group(1).split(",")] if r else ["_"] * len(params)
        if len(records) != len(params):
            raise ValueError(f"{m.group(1)}: {len(params)} parameters but {len(records)} records")
        out.append((m.group(1), _norm(m.group(2)), [_param(p) + (rec,) for p, rec in zip(params, records)]))
        i = j


def _norm(ctype):
    ctype = re.sub(r"\s*\*\s*", "* ", ctype).strip()
    return re.sub(r"\s+", " ", ctype).replace("* *", "**")


def _param(text):
    m = re.match(r"(.*?)(\w+)$", text.strip())
    return (_norm(m.group(1)), m.group(2))


def _subst(ctype, e, f):
    return " ".join({"E": e, "E*": e + "*", "F": f}.get(t, t) for t in ctype.split(" ")).strip()


def parse(text):
    lists = {}
    for name, body in _DEFINE.findall(text):
        if name.endswith("_ENTRIES") or name.startswith("PLUMB_ENTRIES_"):
            lists[name] = _entries(body)
    types = {t: (lst, e.strip(), f) for t, lst, e, f in _STRUCT.findall(text) if lst in lists}
    m = re.search(r"#define\s+PLUMB_TABLES\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
    tables, shapes = [], {}
    for iface, kind, precision, n, name_text in _TABLE.findall(m.group(1)) if m else []:
        if precision:
            # X(interface, family, f or d, name text): the type plumb_<family>Table_<f|d>
            ttype = f"plumb_{kind}Table_{precision}"
            types.setdefault(ttype, (f"PLUMB_ENTRIES_{kind}",) + _PRECISION[precision])
            kind = ttype
            shapes[iface] = int(n)
        tables.append((iface, kind, name_text))
    without = {}
    m = re.search(r"#define\s+PLUMB_MODULES\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
    for iface, names in re.findall(r"\((\w+),\s*[\w:]+(?:,\s*variants[\w ]*)?,\s*without([\w ]+)\)", m.group(1) if m else ""):
        without[iface] = names.split()
    m = re.search(r"#define\s+PLUMB_RECORDS\(X\)((?:[^\n]*\\\n)*[^\n]*)", text)
    records = {r: each == "1" for r, each in re.findall(r"X\((\w+),\s*([01])\)", m.group(1) if m else "")}
    return {"lists": lists, "types": types, "tables": tables, "shapes": shapes, "without": without,
            "records": records}


def table_entries(abi, table_type):
    """The entries of a table type, E and F put in: [(op, result, [(type, name, record)])]."""
    lst, e, f = abi["types"][table_type]
    return [(op, _subst(res, e, f), [(_subst(t, e, f), n, rec) for t, n, rec in params])
            for op, res, params in abi["lists"][lst]]
