"""Docstrings and fault reasons taken from the reference pages under docs/.

Each page is Markdown: sections under headings, tables whose cells name an
operation as a call (`V::Dir(a)`, `Inv(m)`), bullets that begin with such a
call, tables of precision per interface, and a Faults section. For one
operation of one interface this module gathers what those pages say about
it, in page order, so that help() shows the reference text itself.
"""
import functools
import re

_PAGE_OF_FAMILY = {"vector": "vectors.md", "vector extras": "vectors.md",
                   "matrix": "matrices.md", "matrix extras": "matrices.md",
                   "plane": "homogeneous.md", "space": "homogeneous.md",
                   "matrix ops": "transforms.md", "plane maps": "transforms.md", "space maps": "transforms.md",
                   "exact plane": "exact.md", "exact space": "exact.md",
                   "exact homogeneous plane": "exact.md", "exact homogeneous space": "exact.md",
                   "quaternion": "quaternions.md"}


def _sections(text):
    """[(heading path, lines)] with ``` blocks left out."""
    out, path, lines, fence = [], [], [], False
    for line in text.splitlines():
        if line.startswith("```"):
            fence = not fence
            continue
        if fence:
            continue
        m = re.match(r"(#+)\s+(.*)", line)
        if m:
            out.append((list(path), lines))
            path = path[:len(m.group(1)) - 1] + [m.group(2)]
            lines = []
        else:
            lines.append(line)
    out.append((path, lines))
    return out


def _wanted(family, iface, path):
    """Whether a section of the family's page speaks for this interface."""
    top = path[1] if len(path) > 1 else ""
    if family == "vector":
        return not top.startswith("Extras")
    if family == "vector extras":
        return top.startswith("Extras") or top == "Faults"
    if family == "matrix":
        sub = path[2] if len(path) > 2 else ""
        order = re.search(r"(\d)x\d", iface).group(1)
        if sub.startswith("Order") and not sub.endswith(order):
            return False
        if top.startswith("Order") and order != "6":
            return False
        return top != "Rotations"
    if family == "matrix extras":
        return top == "Rotations"
    if family == "matrix ops":
        return top.startswith("Matrix operations")
    if family in ("plane maps", "space maps"):
        return top.startswith("Maps from their parts")
    if family in ("exact plane", "exact space"):
        return top.startswith("Cartesian points") or top == "Faults"
    if family in ("exact homogeneous plane", "exact homogeneous space"):
        return top.startswith("Homogeneous records") or top == "Faults"
    if family == "quaternion":
        return top != "Batches"
    if family == "plane":
        return top in ("Records", "Faults") or top.startswith("The plane")
    return top in ("Records", "Faults", "The perspective map") or top.startswith("Space")


def _cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def _names_op(cell, op):
    """Whether a cell names the operation as a call or as `Op`."""
    return re.search(r"`(?:\w+::)?%s[`(]" % op, cell) is not None


def _names_iface(cell, iface):
    return re.search(r"`%s`" % re.escape(iface), cell) is not None


def _blocks(lines):
    """Tables (header cells, rows), bullet items and paragraphs of a section."""
    out, i = [], 0
    while i < len(lines):
        line = lines[i]
        if line.lstrip().startswith("|"):
            rows = []
            while i < len(lines) and lines[i].lstrip().startswith("|"):
                rows.append(_cells(lines[i]))
                i += 1
            out.append(("table", rows[0], [r for r in rows[2:]]))
        elif re.match(r"\s*(-|\d+\.)\s", line):
            item = [line.strip()]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and not re.match(r"\s*(-|\d+\.)\s|\s*\|", lines[i]):
                item.append(lines[i].strip())
                i += 1
            out.append(("item", " ".join(item)))
        elif line.strip():
            para = [line.strip()]
            i += 1
            while i < len(lines) and lines[i].strip() and not re.match(r"\s*(-|\d+\.|\|)\s?", lines[i]):
                para.append(lines[i].strip())
                i += 1
            out.append(("para", " ".join(para)))
        else:
            i += 1
    return out


@functools.lru_cache(maxsize=None)
def _parsed(text):
    """[(heading path, blocks)] of a page, parsed once for all its operations."""
    return [(path, _blocks(lines)) for path, lines in _sections(text)]


def _module_filter(row, module):
    """False when the row names modules and this one is not among them."""
    named = [c for c in row if re.search(r"`H?L?R\d", c)]
    return not named or any(_names_iface(c, module) for c in named) or row[0].startswith("every")


def describe(pages, family, iface, module, op):
    """(description lines, fault lines) for iface.op from the pages."""
    text = pages.get(_PAGE_OF_FAMILY.get(family, ""), "")
    said, faults = [], []
    for path, blocks in _parsed(text):
        if not _wanted(family, iface, path):
            continue
        is_faults = bool(path) and "faults" in path[-1].lower()
        steps = False
        for block in blocks:
            if block[0] == "table":
                head, rows = block[1], block[2]
                for row in rows:
                    if is_faults:
                        if any(_names_op(c, op) for c in row) and _module_filter(row, module):
                            faults.append("; ".join(f"{h}: {c}" for h, c in zip(head, row) if c))
                    elif row and _names_op(row[0], op) and len(row) > 1:
                        # operation rows; columns per interface name this one
                        cols = [(h, c) for h, c in zip(head[1:], row[1:])
                                if not re.search(r"`H?L?R\d", h) or _names_iface(h, iface)]
                        said.append(row[0] + ": " + "; ".join(c if h in ("result", "C++ call") or not h else f"{h}: {c}" for h, c in cols))
                    elif any(_names_op(c, op) for c in row[:2]) and len(row) > 1 and re.match(r"\d+$", row[0]):
                        said.append(row[1] + ": " + " ".join(row[2:]))
                    elif len(row) > 2 and _names_iface(row[0], iface) and _names_op(row[1], op):
                        said.append(row[1] + ": " + "; ".join(row[2:]))
                    elif row and _names_iface(row[0], iface) and any(_names_op(h, op) for h in head):
                        for h, c in zip(head[1:], row[1:]):
                            if _names_op(h, op):
                                said.append(f"{h} in `{iface}`: {c}")
            elif block[0] == "item":
                # an item that names the operation, or a step of a list that a
                # paragraph naming it introduces ("`Orthize(a, u)`, in every interface:")
                if re.match(r"(-|\d+\.)\s+`(?:\w+::)?%s[`(]" % op, block[1]) or (
                        steps and re.match(r"\d+\.", block[1])):
                    said.append(block[1])
                continue
            elif is_faults:
                continue
            elif _names_op(block[1], op) or (
                    op == "PerspMap" and path[-1] == "The perspective map"):
                said.append(block[1])
                steps = block[1].endswith(":") and re.match(r"`(?:\w+::)?%s[`(]" % op, block[1]) is not None
                continue
            steps = False
    if op == "PerspMap":
        said += [b[1] for p, blocks in _parsed(text) if p[-1:] == ["The perspective map"]
                 for b in blocks if b[0] == "item"]
    if family == "matrix extras":
        order, other = iface[-7], None
        for path, blocks in _parsed(text):
            if path[-1:] == ["Rotations"]:
                for block in blocks:
                    if block[0] == "table":
                        continue
                    m = re.match(r"Order (\d)", block[1])
                    if m:
                        other = m.group(1) != order
                    if not other:
                        said.append(block[1])
    seen, unique = set(), []
    for s in said:
        if s not in seen:
            seen.add(s)
            unique.append(s)
    return unique, faults


def fault_reasons(pages):
    """{(module, code): reason} from the Faults tables of the reference pages."""
    reasons = {}
    persp = []
    for path, lines in _sections(pages.get("homogeneous.md", "")):
        if path[-1:] == ["The perspective map"]:
            persp = [b[1] for b in _blocks(lines) if b[0] == "item" and re.match(r"\d+\.", b[1])][:4]
    for page in ("matrices.md", "homogeneous.md"):
        for path, lines in _sections(pages.get(page, "")):
            if path[-1:] != ["Faults"]:
                continue
            for block in _blocks(lines):
                if block[0] != "table":
                    continue
                for row in block[2]:
                    modules = re.findall(r"`(H?L?R\dx?\d?)`", row[0])
                    if not modules or len(row) < 3:
                        continue
                    what, codes = row[1], re.findall(r"0x[0-9A-F]+", row[2])
                    for k, code in enumerate(codes):
                        reason = re.sub(r"`", "", what)
                        if len(codes) > 1 and k < len(persp):
                            reason = re.sub(r"preconditions?.*", "", reason).strip() + \
                                " precondition " + persp[k].rstrip(";.")
                        for mod in modules:
                            reasons[(mod, int(code, 16))] = reason
    return reasons
