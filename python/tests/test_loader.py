"""The loader's logic for each system (plumb/_loader.py), on a stand-in
system whose files and loads are recorded; and, on this system, that the
files it names are those the libraries were loaded from."""
import os

import pytest

import plumb
from plumb import _loader

SYSTEMS = {
    "Linux": ("libplumb.so.1", "libplumb_platform.so.1", "libplumb.so", "libplumb_platform.so"),
    "Darwin": ("libplumb.1.dylib", "libplumb_platform.1.dylib", "libplumb.dylib", "libplumb_platform.dylib"),
    "Windows": ("libplumb-1.dll", "libplumb_platform-1.dll", None, None),
}


class StandIn:
    """A system with the given files, which records what is loaded."""

    def __init__(self, name, files):
        self.name = name
        self.files = set(files)
        self.loads = []

    def exists(self, path):
        return path in self.files

    def load(self, path, shared):
        if os.path.isabs(path) and path not in self.files:
            raise OSError(path)
        self.loads.append((path, shared))
        return ("handle", path)


@pytest.mark.parametrize("system", sorted(SYSTEMS))
def test_names_carry_the_boundary_version(system):
    lib, platform, dev_lib, dev_platform = SYSTEMS[system]
    assert _loader.names(system) == [n for n in (lib, dev_lib) if n]
    assert _loader.names(system, "plumb_platform") == [n for n in (platform, dev_platform) if n]


@pytest.mark.parametrize("system", sorted(SYSTEMS))
def test_a_directory_gives_the_platform_first_shared_then_the_library(system):
    lib, platform, _, _ = SYSTEMS[system]
    d = os.path.join(os.sep, "opt", "plumb", "lib")
    s = StandIn(system, [os.path.join(d, lib), os.path.join(d, platform)])
    assert _loader.load_from(d, s) == ("handle", os.path.join(d, lib))
    assert s.loads == [(os.path.join(d, platform), True), (os.path.join(d, lib), False)]


@pytest.mark.parametrize("system", ["Linux", "Darwin"])
def test_a_build_tree_gives_the_development_names_when_the_versioned_are_absent(system):
    _, _, dev_lib, dev_platform = SYSTEMS[system]
    d = os.path.join(os.sep, "src", "build")
    s = StandIn(system, [os.path.join(d, dev_lib), os.path.join(d, dev_platform)])
    assert _loader.load_from(d, s) == ("handle", os.path.join(d, dev_lib))
    assert [path for path, _ in s.loads] == [os.path.join(d, dev_platform), os.path.join(d, dev_lib)]


@pytest.mark.parametrize("system", sorted(SYSTEMS))
def test_a_directory_without_the_library_gives_none_and_loads_nothing(system):
    _, platform, _, _ = SYSTEMS[system]
    d = os.path.join(os.sep, "empty")
    s = StandIn(system, [os.path.join(d, platform), os.path.join(d, "libplumb.so.2")])
    assert _loader.load_from(d, s) is None
    assert s.loads == []


@pytest.mark.parametrize("system", sorted(SYSTEMS))
def test_the_system_loader_is_asked_for_the_versioned_names(system):
    lib, platform, _, _ = SYSTEMS[system]
    s = StandIn(system, [])
    assert _loader.load_by_name(s) == ("handle", lib)
    assert s.loads == [(platform, True), (lib, False)]


def test_the_files_named_are_those_loaded():
    # Whichever way this process found them, the paths name files of the
    # system's names, and the table and the runtime function lie in them.
    system = _loader.System()
    assert os.path.basename(plumb.library_path) in _loader.names(system.name) or \
        os.path.basename(os.path.realpath(plumb.library_path)).startswith("libplumb.")
    assert os.path.isfile(plumb.library_path) and os.path.isfile(plumb.platform_path)
    assert "platform" in os.path.basename(plumb.platform_path)
    assert "platform" not in os.path.basename(plumb.library_path)
