"""The C call forms of the entries, named by their argument types.

An entry is called from the extension module plumb._ufuncs through a
function pointer of its exact C type. Every C type an entry list of
plumb/abi.h uses is one of a few forms; each form is named by a code: its
result, a colon, then one letter per parameter, in order:

    v void   d double   f float   i int   u uint8_t   z size_t   p any pointer

so MI_R3.Dot, double(const float*, const float*), is "d:pp", and
MI_LR4x4Batch.MapRow, void(const double*, const double*, size_t, double*),
"v:ppzp". A char* result is "p". The build writes one case of a switch per
form that the header holds (calls.h); the package names an entry's form with
the same function, so a table added to the registry comes with its forms.

    python3 _calls.py CHECKOUT OUT.h     writes calls.h
"""
import os
import sys

_LETTERS = {"void": "v", "double": "d", "float": "f", "int": "i", "uint8_t": "u", "size_t": "z"}
_C = {"v": "void", "d": "double", "f": "float", "i": "int", "u": "uint8_t", "z": "size_t", "p": "void*"}
_SLOT = {"d": "d", "f": "f", "i": "i", "u": "u", "z": "z", "p": "p"}


def letter(ctype):
    """The letter of one C type, or None for a type no form takes (a struct by value)."""
    if ctype.endswith("*"):
        return "p"
    return _LETTERS.get(ctype.replace("const ", "").strip())


def code_of(result, params):
    """The form of an entry (result, [(type, name), ...]), or None."""
    letters = [letter(result)] + [letter(p[0]) for p in params]
    if None in letters:
        return None
    return letters[0] + ":" + "".join(letters[1:])


def _codes(abi, abi_module):
    """Every form the entry lists of a parsed header use, sorted."""
    found = set()
    for ttype in abi["types"]:
        for _, result, params in abi_module.table_entries(abi, ttype):
            code = code_of(result, params)
            if code is not None:
                found.add(code)
    return sorted(found)


def header_text(codes):
    """calls.h: the slot union, the table of codes and the switch that calls each form."""
    out = ["/* Written by python/plumb/_calls.py from the entry lists of plumb/abi.h:",
           " * one case per C form of an entry (see that file). */",
           "#include <stddef.h>", "#include <stdint.h>", "",
           "typedef union plumb_Slot { void* p; double d; float f; int i; uint8_t u; size_t z; } plumb_Slot;",
           "", "static const char* const plumb_call_codes[] = {"]
    out += [f'    "{c}",' for c in codes]
    out += ["};", f"enum {{ PLUMB_CALL_FORMS = {len(codes)} }};", "",
            "/* Calls fn, of form k, with the arguments a[0 .. ]; the result, if any, into *r. */",
            "static void plumb_call(int k, void (*fn)(void), const plumb_Slot* a, plumb_Slot* r) {",
            "  switch (k) {"]
    for k, code in enumerate(codes):
        result, params = code.split(":")
        types = ", ".join(_C[p] for p in params) or "void"
        args = ", ".join(f"a[{i}].{_SLOT[p]}" for i, p in enumerate(params))
        call = f"(({_C[result]} (*)({types}))fn)({args})"
        out.append(f"    case {k}: " + (f"{call};" if result == "v" else f"r->{_SLOT[result]} = {call};") + " break;")
    out += ["    default: break;", "  }", "  (void)r;", "}", ""]
    return "\n".join(out)


def write_header(checkout, out):
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    import _abi  # noqa: E402  (this file runs as a script at build time, outside the package)
    import _source  # noqa: E402
    abi = _abi.parse(_source.read_header(os.path.join(checkout, "include")))
    text = header_text(_codes(abi, _abi))
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: python3 _calls.py CHECKOUT OUT.h")
    write_header(sys.argv[1], sys.argv[2])
