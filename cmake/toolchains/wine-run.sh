#!/bin/sh
# Runs a Windows program of a cross build under wine (the emulator of the
# mingw toolchains): quietly, with the DLLs of the build directories on the
# path (PLUMB_WINEPATH, set by the build), in the caller's WINEPREFIX.
export WINEDEBUG=${WINEDEBUG:--all}
if [ -n "${PLUMB_WINEPATH:-}" ]; then export WINEPATH="$PLUMB_WINEPATH${WINEPATH:+;$WINEPATH}"; fi
exec wine "$@"
