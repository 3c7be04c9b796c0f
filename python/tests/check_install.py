"""Installs the package as a user would and checks which libraries it loads.

    check_install.py CMAKE BUILD_DIR SOURCE_DIR PYTHON_INSTALL_DIR WORK_DIR

1. `cmake --install BUILD_DIR --prefix WORK_DIR/prefix`: the package, run with
   no PLUMB_LIBRARY_DIR, loads the libraries of that prefix, found from its own
   place, and carries the snapshot of the header and the reference pages.
2. `pip install --no-build-isolation ./python` in a copy of the checkout (its
   python/, include/, src/, platform/, cmake/, docs/ and CMakeLists.txt), into
   a virtual environment that sees Debian's numpy: pip builds the library's
   two targets and puts them inside the package, which loads them with
   nothing set, from any directory; its version is the library's.
3. A wheel from the same copy (its build reused), installed into a second
   virtual environment after the copy is gone: nothing of the build is needed.
"""
import os
import shutil
import subprocess
import sys

cmake, build, source, site, work = sys.argv[1:6]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = {k: v for k, v in os.environ.items() if k not in ("PLUMB_LIBRARY_DIR", "PYTHONPATH")}
failures = checks = 0


def run(*cmd, **kw):
    out = subprocess.run(cmd, capture_output=True, text=True, **kw)
    if out.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{out.stdout}\n{out.stderr}")
    return out.stdout


def check(what, ok, detail):
    global failures, checks
    print(("ok   " if ok else "FAIL ") + what + ("" if ok else f": {detail}"))
    failures += not ok
    checks += 1


with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
    version = next(line.split("VERSION")[1].split()[0] for line in f if line.startswith("project(plumb"))
PROBE = ("import os, plumb, numpy as np; print(plumb.found_by); print(plumb.library_path); "
         "print(plumb._source.sources()[2]); print(plumb.__version__); "
         "print(plumb.LR3.Dot(np.ones((2, 1, 3)), np.ones((5, 3))).shape); "
         "print('0x660' in plumb.LR6x6.Inv.__doc__); "
         "print(os.path.exists(os.path.join(os.path.dirname(plumb.__file__), '__init__.pyi')))")
COMPUTES = ["(2, 5)", "True", "True"]

# 1. cmake --install into a prefix of its own
prefix = os.path.join(work, "prefix")
run(cmake, "--install", build, "--prefix", prefix)
lines = run(sys.executable, "-c", PROBE, cwd=work,
            env=dict(env, PYTHONPATH=os.path.join(prefix, site))).splitlines()
check("installed package finds the libraries beside itself", lines[0] == "installed beside the package", lines)
check("... in the prefix", lines[1].startswith(os.path.realpath(prefix)) or lines[1].startswith(prefix), lines[1])
check("... with its own snapshot of header and pages", lines[2].startswith("the snapshot in " + prefix), lines[2])
check("... and the library's version", lines[3] == version, lines[3])
check("... computes, with its stubs", lines[4:] == COMPUTES, lines[4:])

# 2. pip from a copy of the checkout, into a virtual environment
copy = os.path.join(work, "checkout")
for part in ("python", "include", "src", "platform", "cmake", "docs", "CMakeLists.txt"):
    if os.path.isdir(os.path.join(source, part)):
        shutil.copytree(os.path.join(source, part), os.path.join(copy, part),
                        ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    else:
        shutil.copy(os.path.join(source, part), os.path.join(copy, part))
venv = os.path.join(work, "venv")
run(sys.executable, "-m", "venv", "--system-site-packages", venv)
pip = [os.path.join(venv, "bin", "python"), "-m", "pip", "--disable-pip-version-check", "-q"]
run(*pip, "install", "--no-build-isolation", "--no-index", "./python", env=env, cwd=copy)
elsewhere = os.path.join(work, "elsewhere")
os.makedirs(elsewhere)
lines = run(os.path.join(venv, "bin", "python"), "-c", PROBE, cwd=elsewhere, env=env).splitlines()
check("pip-installed package loads the libraries inside it", lines[0] == "inside the package", lines)
check("... from the package's directory", lines[1].startswith(os.path.join(venv, "lib")), lines[1])
check("... with its own snapshot of header and pages", lines[2].startswith("the snapshot in " + venv), lines[2])
check("... and the library's version", lines[3] == version, lines[3])
check("... computes, with its stubs", lines[4:] == COMPUTES, lines[4:])
shown = run(*pip[:-1], "show", "plumb", env=env)
check("pip knows the version", f"Version: {version}" in shown, shown)

# 3. a wheel, installed once the checkout and its build are gone
wheels = os.path.join(work, "wheels")
run(*pip, "wheel", "--no-build-isolation", "--no-index", "--no-deps", "-w", wheels, "./python", env=env, cwd=copy)
shutil.rmtree(copy)
wheel = [os.path.join(wheels, w) for w in os.listdir(wheels) if w.endswith(".whl")]
check("one wheel, for this platform", len(wheel) == 1 and not wheel[0].endswith("-any.whl"), wheel)
other = os.path.join(work, "other")
run(sys.executable, "-m", "venv", "--system-site-packages", other)
run(os.path.join(other, "bin", "python"), "-m", "pip", "--disable-pip-version-check", "-q", "install", "--no-index",
    wheel[0], env=env)
lines = run(os.path.join(other, "bin", "python"), "-c", PROBE, cwd=elsewhere, env=env).splitlines()
check("the wheel installs and computes without the checkout",
      lines[0] == "inside the package" and lines[1].startswith(other) and lines[4:] == COMPUTES, lines)
print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
