"""Where the package takes the C header, the reference pages and its version from.

A built package carries a snapshot of all three in its module _data,
written when it is built (by setup.py, or by CMake for the build tree and
`cmake --install`) from the checkout: include/plumb/abi.h with the headers
it includes, docs/*.md, and the version of the project() line of the
top-level CMakeLists.txt, the library's one statement of its version.

    python3 _source.py OUT.py CHECKOUT     writes the snapshot
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = ("vectors.md", "matrices.md", "homogeneous.md", "binary-boundary.md", "transforms.md", "exact.md",
         "quaternions.md")


def read_header(include, name="abi.h", seen=None):
    """The text of plumb/<name> with the plumb headers it includes put before it."""
    seen = set() if seen is None else seen
    seen.add(name)
    with open(os.path.join(include, "plumb", name), encoding="utf-8") as f:
        text = f.read()
    parts = [read_header(include, inc, seen) for inc in re.findall(r'#include\s+"plumb/([\w.]+)"', text)
             if inc not in seen]
    return "\n".join(parts + [text])


def read_version(root):
    """The library's version: project(plumb VERSION x.y.z ...) in CMakeLists.txt."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"^project\(\s*plumb\s+VERSION\s+([0-9][0-9.]*)", f.read(), re.M)
    if not m:
        raise OSError(f"{root}/CMakeLists.txt has no project(plumb VERSION ...) line")
    return m.group(1)


def read_checkout(root):
    """(abi.h text, {page: text}, version) of a checkout; OSError when it is not one."""
    abi = read_header(os.path.join(root, "include"))
    pages = {}
    for page in PAGES:
        with open(os.path.join(root, "docs", page), encoding="utf-8") as f:
            pages[page] = f.read()
    return abi, pages, read_version(root)


def sources():
    """(abi.h text, pages, where they came from, version)."""
    try:
        from . import _data
    except ImportError:
        raise ImportError("plumb: this package has no snapshot of the C header and the reference pages "
                          "(module plumb._data): it was not built. Install it with "
                          "`pip install --no-build-isolation ./python`, or use the one a CMake build "
                          "assembles in BUILD/python") from None
    return _data.ABI_H, _data.PAGES, "the snapshot in " + _data.__file__, _data.VERSION


def write_snapshot(out, root):
    abi, pages, version = read_checkout(root)
    text = ("# Written when the package was built, from include/plumb/abi.h, docs/ and the\n"
            "# project() line of CMakeLists.txt: the sources of the entry types, of the\n"
            "# docstrings and of the version.\n"
            f"ABI_H = {abi!r}\n"
            f"PAGES = {pages!r}\n"
            f"VERSION = {version!r}\n")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: python3 _source.py OUT.py CHECKOUT")
    write_snapshot(sys.argv[1], sys.argv[2])
