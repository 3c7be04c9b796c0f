"""Where the package takes the C header and the reference pages from.

An installed package carries a snapshot of both in its module _data
(written when the package is built: by setup.py, or by CMake for
`cmake --install`). A package imported straight from a checkout (python/
on sys.path) has none and reads include/plumb/abi.h and docs/*.md of that
checkout.

    python3 -m plumb._source OUT.py [CHECKOUT]   writes the snapshot
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = ("vectors.md", "matrices.md", "homogeneous.md", "binary-boundary.md", "transforms.md", "exact.md")


def read_header(include, name="abi.h", seen=None):
    """The text of plumb/<name> with the plumb headers it includes put before it."""
    seen = set() if seen is None else seen
    seen.add(name)
    with open(os.path.join(include, "plumb", name), encoding="utf-8") as f:
        text = f.read()
    parts = [read_header(include, inc, seen) for inc in re.findall(r'#include\s+"plumb/([\w.]+)"', text)
             if inc not in seen]
    return "\n".join(parts + [text])


def read_checkout(root):
    """(abi.h text, {page: text}) of a checkout; OSError when it is not one."""
    abi = read_header(os.path.join(root, "include"))
    pages = {}
    for page in PAGES:
        path = os.path.join(root, "docs", page)
        if page in ("transforms.md", "exact.md") and not os.path.exists(path):
            continue  # a checkout from before the maps or the exact predicates
        with open(path, encoding="utf-8") as f:
            pages[page] = f.read()
    return abi, pages


def sources():
    """(abi.h text, pages, where they came from)."""
    try:
        from . import _data
        return _data.ABI_H, _data.PAGES, "the snapshot in " + _data.__file__
    except ImportError:
        pass
    root = os.path.dirname(os.path.dirname(HERE))
    try:
        abi, pages = read_checkout(root)
    except OSError as e:
        raise ImportError(f"plumb: this package has no snapshot of the C header and the reference pages "
                          f"(module plumb._data) and is not inside a checkout ({e}); install it with "
                          f"`pip install --no-build-isolation ./python` or `cmake --install`") from None
    return abi, pages, "the checkout at " + root


def write_snapshot(out, root):
    abi, pages = read_checkout(root)
    text = ("# Written when the package was built, from include/plumb/abi.h and docs/ of\n"
            "# the checkout: the sources of the entry types and of the docstrings.\n"
            f"ABI_H = {abi!r}\n"
            f"PAGES = {pages!r}\n")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: python3 -m plumb._source OUT.py [CHECKOUT]")
    write_snapshot(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else os.path.dirname(os.path.dirname(HERE)))
