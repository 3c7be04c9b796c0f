#!/usr/bin/env bash
# Builds plumb and runs its tests or its example program.
#
#   ./make.sh test      configure, build, run the whole test suite (into a
#                       pipe or file: failures and the summary only)
#   ./make.sh example   configure, build the perspective-view renderer and
#                       meshgen only (the progress on standard error), run
#                       the renderer
#   ./make.sh bench     configure, build, run the benchmark (arguments go to
#                       the benchmark, e.g. --benchmark_repetitions=5
#                       --benchmark_out=run.json --benchmark_out_format=json)
#
# It runs from any directory: the example's arguments and a relative
# PLUMB_BUILD_DIR mean what they mean where it is started.
#
# Settings from the environment: CXX and CC (compilers), PLUMB_BUILD_DIR
# (default: build in the source tree), PLUMB_SANITIZE (e.g. address,undefined),
# PLUMB_JOBS (parallel compile jobs; default: Ninja's), PLUMB_CMAKE_ARGS.
# It builds the tests and the examples with warnings as errors; see
# docs/building.md for a build of one's own.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() { echo "usage: $0 test|example|bench [arguments...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
what=$1; shift

# Debian packages the build needs, with a file or command that shows each.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v "${CXX:-g++}" >/dev/null || need+=("$( [ "${CXX:-g++}" = clang++ ] && echo clang || echo g++ )")
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/mpfr.h ] || need+=(libmpfr-dev)  # the tests of hypot, sin and cos
[ "$what" = example ] || /usr/bin/python3 -c 'import numpy, pytest, setuptools, wheel, ensurepip, os, sysconfig
assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h"))' 2>/dev/null ||
  need+=(python3-numpy python3-pytest python3-venv python3-setuptools python3-wheel python3-dev)
if [ "$what" = bench ]; then
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  [ -f /usr/include/eigen3/Eigen/Dense ] || need+=(libeigen3-dev)
  [ -f /usr/include/glm/glm.hpp ] || need+=(libglm-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "make.sh: installing ${need[*]}" >&2
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "make.sh: missing packages; install them with:" >&2
    echo "  sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi

build=${PLUMB_BUILD_DIR:-$src/build}
jobs=()
[ -z "${PLUMB_JOBS:-}" ] || jobs=(-j "$PLUMB_JOBS")
# shellcheck disable=SC2086
bench_flag=$( [ "$what" = bench ] && echo -DPLUMB_BENCH=ON || true )
# shellcheck disable=SC2086
configure=(cmake -S "$src" -B "$build" -G Ninja -DPLUMB_TESTS=ON -DPLUMB_EXAMPLES=ON -DPLUMB_WERROR=ON
  -DPLUMB_SANITIZE="${PLUMB_SANITIZE:-}" $bench_flag ${PLUMB_CMAKE_ARGS:-})
# The example takes a build configured the same way as it is (ninja runs cmake
# again when a CMakeLists.txt changes) and builds only the renderer and
# meshgen, showing the progress on standard error.
stamp="$build/.make.sh-configured"
if [ "$what" != example ] || [ ! -f "$build/build.ninja" ] ||
   [ "$(cat "$stamp" 2>/dev/null)" != "${CXX:-} ${CC:-} ${configure[*]}" ]; then
  "${configure[@]}" >/dev/null
  printf '%s' "${CXX:-} ${CC:-} ${configure[*]}" >"$stamp"
fi
# ninja's lines: rewritten in one line on a terminal, all of them otherwise,
# none when there is nothing to build.
progress() {
  local line shown=
  while IFS= read -r line; do
    case $line in "ninja: no work to do."|*"Re-checking globbed directories"*) continue ;; esac
    if [ -t 2 ]; then printf '\r\033[K%s' "${line:0:$((${COLUMNS:-80} - 1))}" >&2; shown=1
    else printf '%s\n' "$line" >&2; fi
  done
  [ -z "$shown" ] || printf '\r\033[K' >&2
}
if [ "$what" = example ]; then
  (cd "$build" && ninja "${jobs[@]}" perspective meshgen | progress) || ninja -C "$build" "${jobs[@]}" perspective meshgen
else
  ninja -C "$build" "${jobs[@]}" >/dev/null || ninja -C "$build" "${jobs[@]}"
fi

case $what in
  test)
    ctest_args=(--test-dir "$build" --output-on-failure -j "${PLUMB_JOBS:-$(nproc)}")
    if [ -t 1 ]; then
      # One progress line that updates in place.
      ctest "${ctest_args[@]}" --progress
    else
      # A log or a CI console: ctest pads each test's line to the longest
      # name (well past 80 columns), so the lines of tests that start and pass
      # are left out; failures, their output and ctest's closing lines stay.
      ctest "${ctest_args[@]}" | awk '
        /^ +Start +[0-9]+: / { next }
        /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: .* Passed +[0-9.]+ sec$/ { passed++; next }
        / tests passed, [0-9]+ tests failed out of / {
          printf "%d passed (the output of each: Testing/Temporary/LastTest.log)\n", passed
        }
        { print; fflush() }
      '
    fi
    ;;
  example) "$build/examples/perspective" "$@" ;;
  bench) "$build/bench/plumb_bench" "$@" ;;
  *) usage ;;
esac
