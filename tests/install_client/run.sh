#!/usr/bin/env bash
# Installs the built library into a temporary prefix, then builds and runs a
# small client against it twice: through the CMake package and through
# pkg-config.
set -euo pipefail
build=$1 src=$2 flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$src" -B "$work/cmake-client" -G Ninja -DCMAKE_CXX_COMPILER="${CXX:-c++}" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_RPATH="$work/prefix/lib" >/dev/null
ninja -C "$work/cmake-client" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/cmake-client/client"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir plumb)
# shellcheck disable=SC2046,SC2086
"${CXX:-c++}" -std=c++20 $flags "$src/main.cpp" $(pkg-config --cflags --libs plumb) -Wl,-rpath,"$libdir" -o "$work/pc-client"
"$work/pc-client"
echo "installed client: ok (CMake package and pkg-config)"
