#!/bin/sh
# Runs the perspective example as a user would and checks what it leaves.
#
#   check_run.sh svg FILE PATTERN [CHECK...] -- PROGRAM ARGS...
#     succeeds, says PATTERN (an extended regular expression) on standard
#     output, and writes FILE: a whole SVG picture of finite coordinates.
#     Each CHECK is +REGEX (FILE has a line that matches), -REGEX (no line
#     matches) or =OTHER (FILE is the same as the file OTHER).
#   check_run.sh error PATTERN -- PROGRAM ARGS...
#     fails with a status of its own (not a signal or an abort), writes
#     nothing on standard output and one line matching PATTERN on standard error.
set -u
mode=$1; shift
if [ "$mode" = svg ]; then file=$1; shift; fi
pattern=$1; shift
checks=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  [ "$mode" = svg ] || { echo "check_run: checks only follow svg FILE PATTERN" >&2; exit 2; }
  checks="$checks$1
"
  shift
done
[ "${1-}" = -- ] && shift

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
bad() { echo "check_run: $*"; echo "--- stdout:"; cat "$out"; echo "--- stderr:"; cat "$err"; exit 1; }
# A Windows program ends its lines of text with CR LF.
unix_lines() { for f in "$@"; do tr -d '\r' <"$f" >"$f.lf" && mv "$f.lf" "$f"; done; }

case $mode in
  svg)
    rm -f "$file"
    "$@" >"$out" 2>"$err"; status=$?
    unix_lines "$out" "$err"
    [ $status -eq 0 ] || bad "exit status $status"
    grep -Eq "$pattern" "$out" || bad "standard output does not match: $pattern"
    [ -s "$err" ] && bad "unexpected standard error"
    [ -f "$file" ] || bad "no file $file"
    head -n 1 "$file" | grep -q '^<?xml ' || bad "$file does not start as XML"
    grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$file" || bad "$file has no svg element"
    grep -q '<path ' "$file" || bad "$file draws nothing"
    [ "$(tail -n 1 "$file")" = '</svg>' ] || bad "$file does not end with </svg>"
    grep -Eqi ' d="[^"]*(nan|inf)' "$file" && bad "$file has coordinates that are not finite"
    printf '%s' "$checks" | while IFS= read -r check; do
      case $check in
        +*) if ! grep -Eq -- "${check#+}" "$file"; then echo "$file has no line that matches ${check#+}"; exit 1; fi ;;
        -*) if grep -Eq -- "${check#-}" "$file"; then echo "$file has a line that matches ${check#-}"; exit 1; fi ;;
        =*) if ! cmp -s "$file" "${check#=}"; then echo "$file is not the same as ${check#=}"; exit 1; fi ;;
        *) echo "unknown check $check"; exit 1 ;;
      esac
    done >"$err.check" || { msg=$(cat "$err.check"); rm -f "$err.check"; bad "$msg"; }
    rm -f "$err.check"
    ;;
  error)
    "$@" >"$out" 2>"$err"; status=$?
    unix_lines "$out" "$err"
    [ $status -ge 1 ] && [ $status -lt 128 ] || bad "exit status $status, not a failure of its own"
    [ -s "$out" ] && bad "unexpected standard output"
    [ "$(wc -l <"$err")" -eq 1 ] || bad "standard error is not one line"
    grep -Eq "$pattern" "$err" || bad "standard error does not match: $pattern"
    ;;
  *) echo "usage: check_run.sh svg FILE PATTERN -- PROGRAM... | error PATTERN -- PROGRAM..." >&2; exit 2 ;;
esac
exit 0
