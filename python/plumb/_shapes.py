"""The record shape of every pointer argument, by table family.

The entry lists of the header give each argument's C type but not the shape
of the record it points at; the reference pages do, and this module is the
one place the package keeps them:

  vectors (n,); matrices (n, n), row-major; homogeneous records weight first:
  plane points and lines (3,), space points and planes (4,), space lines (6,)
  (k01 k02 k12 k03 k13 k23), a PMap (2, d, d): dir then inv.

    family_of(list name) -> (family, n of the extras)
    shape_of(family, n, op, param) -> shape, or None where the family is unknown
"""
import re

_MAPS = ("MapRow", "MapCol")
_PLANE = {("FromCartesian", "c"): (2,), ("ToCartesian", "r"): (2,), ("Dir", "r"): (2,), ("Normal", "r"): (2,),
          ("MapPoint", "m"): "pmap", ("MapLine", "m"): "pmap", ("CompMap", "m"): "pmap",
          ("CompMap", "n"): "pmap", ("CompMap", "r"): "pmap"}
_SPACE = {("FromCartesian", "c"): (3,), ("ToCartesian", "r"): (3,), ("Dir", "r"): (3,), ("Normal", "r"): (3,),
          ("LineFromTwoPoints", "res"): (6,), ("LineFromTwoPlanes", "res"): (6,),
          ("PlaneFromLineAndPoint", "n"): (6,), ("PointFromLineAndPlane", "n"): (6,),
          ("CompMap", "m"): "pmap", ("CompMap", "n"): "pmap", ("CompMap", "r"): "pmap",
          ("InvMap", "m"): "pmap", ("InvMap", "r"): "pmap", ("PerspMap", "r"): "pmap"}
for _op in ("MapPoint", "InvMapPoint", "MapPlane", "InvMapPlane"):
    _SPACE[(_op, "m")] = "pmap"

# What a batch entry takes once for all its elements (besides the scalars):
# the matrix or map of the Map operations.
SHARED = {(op, "m") for op in _MAPS + ("MapPoint", "InvMapPoint", "MapPlane", "InvMapPlane", "MapLine")}


def family_of(list_name):
    """(family, n of the extras) of an entry list: PLUMB_ENTRIES_Vector3Extras."""
    m = re.match(r"PLUMB_(?:ENTRIES_)?(VECTOR|MATRIX|Vector|Matrix)(\d)?(?:[xX]\d)?(_EXTRAS|Extras)?(?:_ENTRIES)?$", list_name)
    if m:
        return m.group(1).lower() + (" extras" if m.group(3) else ""), m.group(2)
    if list_name == "PLUMB_ENTRIES_MatrixOps":
        return "matrix ops", None
    m = re.match(r"PLUMB_(?:ENTRIES_)?H([23])(Maps)?(?:_ENTRIES)?$", list_name)
    if m:
        return {"2": "plane", "3": "space"}[m.group(1)] + (" maps" if m.group(2) else ""), None
    return None, None


def shape_of(family, n, op, param):
    """The shape of a record argument; None where the family is not known here."""
    if family in ("vector", "vector extras"):
        return (n,)
    if family == "matrix":
        return (n,) if op in _MAPS and param in ("a", "r") else (n, n)
    if family == "matrix extras":
        return (3,) if param == "axis" else (n, n)
    if family == "matrix ops":
        return (n, n)
    if family in ("plane maps", "space maps"):
        # a PMap result; d, s, axis and c Cartesian; m a matrix, in InvMap a PMap
        d = 3 if family == "plane maps" else 4
        if param == "r" or (op, param) == ("InvMap", "m"):
            return (2, d, d)
        return (d, d) if param == "m" else (d - 1,)
    if family in ("plane", "space"):
        table, d = (_PLANE, 3) if family == "plane" else (_SPACE, 4)
        shape = table.get((op, param), (d,))
        return (2, d, d) if shape == "pmap" else shape
    return None
