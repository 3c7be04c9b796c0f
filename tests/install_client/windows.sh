#!/usr/bin/env bash
# Installs the Windows build into a temporary prefix and builds the client
# against it the ways docs/building.md shows: through the CMake package
# (plumb::plumb, plumb::plumb_static) and with pkg-config, against the DLLs
# and -static. Each program runs under wine; the DLLs and the static program
# import nothing but the system's DLLs (and the DLLs theirs), the static
# client of the CMake package no DLL of the library.
#
#   windows.sh BUILD_DIR CLIENT_DIR
#
# CXX is the build's compiler, PLUMB_TOOLCHAIN_FILE its toolchain file,
# PLUMB_EMULATOR runs a program (cmake/toolchains/wine-run.sh), PLUMB_OBJDUMP
# reads a PE file's imports.
set -euo pipefail
build=$1 src=$2
run=("$PLUMB_EMULATOR")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed tree: $*" >&2; exit 1; }
imports() { "$PLUMB_OBJDUMP" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort; }
# Each file imports only the DLLs named after it.
only_imports() {
  local file=$1 dll
  shift
  for dll in $(imports "$file"); do
    case " $* " in *" $dll "*) ;; *) fail "$(basename "$file") imports $dll" ;; esac
  done
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
bin=$prefix/bin
version=$(pkg-config --modversion plumb)
major=${version%%.*}
system="kernel32.dll msvcrt.dll"
only_imports "$bin/libplumb_platform-$major.dll" $system
only_imports "$bin/libplumb-$major.dll" $system "libplumb_platform-$major.dll"
# The programs find the DLLs of the prefix; those linked with the DLLs also
# their compiler's C++ runtime DLLs (a client's own matter).
runtime=()
for dll in libstdc++-6.dll libwinpthread-1.dll; do runtime+=("$(dirname "$("$CXX" -print-file-name=$dll)")"); done
export PLUMB_WINEPATH="$bin;${runtime[0]};${runtime[1]}"

# The CMake package, in a project that sets no C++ standard.
cmake -S "$src" -B "$work/cmake-client" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PLUMB_TOOLCHAIN_FILE" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CXX_COMPILER="$CXX" >/dev/null
ninja -C "$work/cmake-client" >"$work/ninja.log" || { cat "$work/ninja.log"; exit 1; }
"${run[@]}" "$work/cmake-client/client.exe"
"${run[@]}" "$work/cmake-client/static_client.exe"
! grep -q plumb <<<"$(imports "$work/cmake-client/static_client.exe")" || fail "static_client.exe imports a plumb DLL"

# pkg-config, against the DLLs and -static.
# shellcheck disable=SC2046
"$CXX" -std=c++20 "$src/main.cpp" $(pkg-config --cflags --libs plumb) -o "$work/app.exe"
"${run[@]}" "$work/app.exe"
# shellcheck disable=SC2046
"$CXX" -std=c++20 -static "$src/main.cpp" $(pkg-config --static --cflags --libs plumb) -o "$work/app-static.exe"
only_imports "$work/app-static.exe" $system
# (the whole archive: the binder, which no client names, came along)
grep -q bind_library <<<"$("$PLUMB_OBJDUMP" -t "$work/app-static.exe")" || fail "-static: no binder in the program"
"${run[@]}" "$work/app-static.exe"
echo "installed client: ok (CMake package and pkg-config, DLLs and static)"
