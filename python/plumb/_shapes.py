"""The record shape of every pointer argument, from the registry.

The registry (plumb/registry.h, read by _abi) names for each parameter of
each entry the record it points at ("vec", "mat", "point", "pmap", ...) and
for each table its shape n; _abi.record_shape turns the two into a numpy
shape: vectors (n,); matrices (n, n), row-major; homogeneous records weight
first: plane points and lines (3,), space points and planes (4,), space
lines (6,) (k01 k02 k12 k03 k13 k23), a PMap (2, d, d): dir then inv;
quaternions (4,), scalar part first, the vectors they turn (3,). This module
keeps no list of its own but the family names the reference pages are found
by.

    family_of(list name) -> (family, None): the family's name for _docs
    shape_of(record, n) -> shape, or None where the record is none the package knows
    SHARED: (op, parameter) of the batch entries that take one record for all
      their elements (a record without s in a batch family), filled by learn()
"""
import re

from . import _abi

SHARED = set()


def learn(abi):
    """Takes the batch families' shared records from a parsed header."""
    each = {record for record, counted in abi["records"].items() if counted}
    for lst, entries in abi["lists"].items():
        if not lst.endswith("Batch"):
            continue
        for op, _result, params in entries:
            for _ctype, name, record in params:
                if record not in each and _abi.record_shape(record, 2) is not None:
                    SHARED.add((op, name))


def shape_of(record, n):
    """The numpy shape of one record of a table of shape n."""
    return _abi.record_shape(record, n) if n is not None else None


def family_of(list_name):
    """(family, None) of an entry list, PLUMB_ENTRIES_Vector3Extras: the name
    _docs finds the family's reference page by."""
    m = re.match(r"PLUMB_(?:ENTRIES_)?(VECTOR|MATRIX|Vector|Matrix)(\d)?(?:[xX]\d)?(_EXTRAS|Extras)?(?:_ENTRIES)?$", list_name)
    if m:
        return m.group(1).lower() + (" extras" if m.group(3) else ""), None
    if list_name == "PLUMB_ENTRIES_MatrixOps":
        return "matrix ops", None
    m = re.match(r"PLUMB_ENTRIES_(H)?(?:Exact([23])|([23])Exact)$", list_name)
    if m:
        return "exact " + ("homogeneous " if m.group(1) else "") + {"2": "plane", "3": "space"}[m.group(2) or m.group(3)], None
    if list_name == "PLUMB_ENTRIES_Quaternion":
        return "quaternion", None
    m = re.match(r"PLUMB_(?:ENTRIES_)?H([23])(Maps)?(?:_ENTRIES)?$", list_name)
    if m:
        return {"2": "plane", "3": "space"}[m.group(1)] + (" maps" if m.group(2) else ""), None
    return None, None
