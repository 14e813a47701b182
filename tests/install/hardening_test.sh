#!/bin/sh
# Every installed program is built as a distribution hardens it: hardening-check says yes on each
# line. Two lines this toolchain cannot turn to yes pass when the program's debugging information
# shows the flag it was compiled with: control-flow integrity (the C library's start files carry no
# mark of it) and stack-clash protection when no function needed a probe.
. "$(dirname "$0")/common.sh"

for tool in hardening-check readelf; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not available"; exit 77; }
done

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }
compiled_with() {
  readelf --debug-dump=info "$1" 2>/dev/null | grep DW_AT_producer | grep -q -e "$2"
}
checked=0
for program in "$work"/prefix/bin/*; do
  [ "$(head -c 4 "$program" | tail -c 3)" = ELF ] || continue
  name=$(basename "$program")
  hardening-check "$program" | tail -n +2 >"$work/report"
  while IFS= read -r line; do
    case $line in
      *": yes"*) ;;
      *"Stack clash protection: unknown"*) compiled_with "$program" -fstack-clash-protection || fail "$name:$line" ;;
      *"Control flow integrity: no"*) compiled_with "$program" -fcf-protection || fail "$name:$line" ;;
      *) fail "$name:$line" ;;
    esac
  done <"$work/report"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no program was checked"
echo "hardening-check passes $checked programs"
