"""The record shape of every pointer argument, by table family.

The entry lists of the header give each argument's C type but not the shape
of the record it points at; the reference pages do, and this module is the
one place the package keeps them:

  vectors (n,); matrices (n, n), row-major; homogeneous records weight first:
  plane points and lines (3,), space points and planes (4,), space lines (6,)
  (k01 k02 k12 k03 k13 k23), a PMap (2, d, d): dir then inv; the points of
  the exact predicates (2,) or (3,), their homogeneous records (3,) or (4,);
  quaternions (4,), scalar part first.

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

# Quaternions (4,), scalar part first; the 3-vectors of Rotate and
# FromAxisAngle; the rotation matrices (3, 3), or (4, 4) weight first.
_QUATERNION = {("Rotate", "v"): (3,), ("Rotate", "r"): (3,), ("FromAxisAngle", "axis"): (3,),
               ("FromRotation", "m"): (3, 3), ("ToRotation", "r"): (3, 3),
               ("FromRotation4x4", "m"): (4, 4), ("ToRotation4x4", "r"): (4, 4)}

# What a batch entry takes once for all its elements (besides the scalars):
# the matrix or map of the Map operations, the quaternion of Rotate.
SHARED = {(op, "m") for op in _MAPS + ("MapPoint", "InvMapPoint", "MapPlane", "InvMapPlane", "MapLine")}
SHARED.add(("Rotate", "a"))


def family_of(list_name):
    """(family, n of the extras) of an entry list: PLUMB_ENTRIES_Vector3Extras."""
    m = re.match(r"PLUMB_(?:ENTRIES_)?(VECTOR|MATRIX|Vector|Matrix)(\d)?(?:[xX]\d)?(_EXTRAS|Extras)?(?:_ENTRIES)?$", list_name)
    if m:
        return m.group(1).lower() + (" extras" if m.group(3) else ""), m.group(2)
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
    if family is not None and family.startswith("exact "):
        # the exact predicates: Cartesian points (2,) or (3,), homogeneous records (3,) or (4,)
        d = 2 if family.endswith("plane") else 3
        return (d + 1,) if "homogeneous" in family else (d,)
    if family == "quaternion":
        return _QUATERNION.get((op, param), (4,))
    if family in ("plane", "space"):
        table, d = (_PLANE, 3) if family == "plane" else (_SPACE, 4)
        shape = table.get((op, param), (d,))
        return (2, d, d) if shape == "pmap" else shape
    return None
