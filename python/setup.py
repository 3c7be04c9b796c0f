"""Builds the package with the library inside it.

`pip install --no-build-isolation ./python` (Debian's setuptools, numpy's
headers, CMake and a C++ compiler; nothing is downloaded) builds, from the
checkout this directory belongs to:

1. the libraries libplumb.so.1 and libplumb_platform.so.1 (CMake, their two
   targets only, Release), put inside the package: the package loads them
   from its own directory, and libplumb finds its platform beside itself;
2. the extension module plumb._ufuncs, against numpy's headers, with one
   call per C form of the header's entries (calls.h, from plumb/_calls.py);
3. plumb/_data.py: the snapshot of include/plumb/abi.h, docs/ and the
   version of the top-level CMakeLists.txt, which is the package's version too;
4. the type stubs plumb/__init__.pyi, from the package just built.

CMAKE_BUILD_PARALLEL_LEVEL sets the compile jobs (default: every core);
PLUMB_CMAKE_ARGS adds arguments to the library's configuration.
"""
import glob
import importlib.util
import os
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def _tool(name):
    """A module of the package's build tools (plumb/_source.py, _calls.py), by its path."""
    finder = importlib.util.spec_from_file_location("plumb_" + name, os.path.join(HERE, "plumb", name + ".py"))
    module = importlib.util.module_from_spec(finder)
    finder.loader.exec_module(module)
    return module


class BuildWithSnapshot(build_py):
    def run(self):
        super().run()
        out = os.path.join(self.build_lib, "plumb", "_data.py")
        os.makedirs(os.path.dirname(out), exist_ok=True)
        _tool("_source").write_snapshot(out, ROOT)
        with open(os.path.join(self.build_lib, "plumb", "py.typed"), "w"):
            pass


class BuildWithLibrary(build_ext):
    def run(self):
        work = os.path.abspath(os.path.join(self.build_temp, "plumb-library"))
        package = os.path.join(os.path.abspath(self.build_lib), "plumb")
        os.makedirs(package, exist_ok=True)
        cmake = shutil.which("cmake")
        if cmake is None:
            sys.exit("plumb: building the library needs CMake (apt-get install cmake) and a C++ compiler")
        configure = [cmake, "-S", ROOT, "-B", work, "-DCMAKE_BUILD_TYPE=Release", "-DPLUMB_PYTHON=OFF",
                     "-DPLUMB_STATIC=OFF", "-DPLUMB_TESTS=OFF", "-DPLUMB_EXAMPLES=OFF",
                     # the libraries as installed: libplumb finds its platform beside itself ($ORIGIN)
                     "-DCMAKE_BUILD_WITH_INSTALL_RPATH=ON"]
        if shutil.which("ninja") and not os.path.exists(os.path.join(work, "CMakeCache.txt")):
            configure += ["-G", "Ninja"]
        configure += shlex.split(os.environ.get("PLUMB_CMAKE_ARGS", ""))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([cmake, "--build", work, "--target", "plumb", "plumb_platform", "-j", jobs], check=True)
        for name in ("libplumb.so.1", "libplumb_platform.so.1"):
            shutil.copy(os.path.join(work, name), os.path.join(package, name))  # the file, not the link
        try:
            import numpy
        except ImportError:
            sys.exit("plumb: the extension module is built against numpy's headers: apt-get install python3-numpy, "
                     "and make the virtual environment with --system-site-packages")
        import sysconfig
        if not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")):
            sys.exit(f"plumb: no Python.h in {sysconfig.get_paths()['include']} for the extension module: "
                     "apt-get install python3-dev")
        generated = os.path.join(work, "python-gen")
        os.makedirs(generated, exist_ok=True)
        _tool("_calls").write_header(ROOT, os.path.join(generated, "calls.h"))
        for ext in self.extensions:
            ext.include_dirs += [os.path.join(ROOT, "include"), generated, numpy.get_include()]
        super().run()
        # the stubs of what this library offers, from the package just built
        env = {k: v for k, v in os.environ.items() if k not in ("PLUMB_LIBRARY_DIR", "PYTHONPATH")}
        env["PYTHONPATH"] = os.path.abspath(self.build_lib)
        subprocess.run([sys.executable, "-m", "plumb._stubs", os.path.join(package, "__init__.pyi")],
                       check=True, env=env, cwd=work)


setup(
    version=_tool("_source").read_version(ROOT),
    cmdclass={"build_py": BuildWithSnapshot, "build_ext": BuildWithLibrary},
    ext_modules=[Extension("plumb._ufuncs", sources=[os.path.relpath(p, HERE) for p in glob.glob(os.path.join(HERE, "src", "*.c"))],
                           extra_compile_args=["-std=c11"])],
)
