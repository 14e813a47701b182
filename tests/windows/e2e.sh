#!/usr/bin/env bash
# End-to-end roads of pennet.exe and penrun.exe under wine, each in a private tmux pane of 80x25
# (a console program under wine needs a pseudo-terminal): keys by send-keys, the screen read back
# with capture-pane, the reply's bytes checked exactly.
# Usage: tests/windows/e2e.sh <Windows build directory>; WINEPREFIX must name a ready prefix.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
socket=""
runs=0
failures=0
trap '[ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs a program in a pane of a fresh tmux server, in the directory given; its exit code lands in
# <dir>/exit-code.
start() {
  local dir=$1
  shift
  [ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="pennet-windows-e2e-$$-$runs"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$dir" \
    "WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all wine $*; echo \$? > exit-code; sleep 600"
}

screen() { tmux -L "$socket" capture-pane -p; }

# Waits until the screen shows the text (wine's first console start can take seconds).
wait_for_text() {
  for _ in $(seq 1 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1'"; screen >&2
  return 1
}

wait_for_exit() {
  for _ in $(seq 1 300); do
    [ -s "$1/exit-code" ] && { cat "$1/exit-code"; return 0; }
    sleep 0.1
  done
  echo "none"
}

expect_bytes() {  # name, file, expected bytes (printf format)
  local expected
  expected=$(printf "$3" | od -An -c)
  [ "$(od -An -c < "$2")" = "$expected" ] || { fail "$1: the file holds"; od -c "$2" >&2; }
}

all_off=';\r\n;\r\n;\r\n;\r\n;\r\n'

echo "-- pennet.exe: the main menu, then signature 2 appended to the reply"
dir="$work/road" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'Best wishes,\r\nAnn\r\n' > "$dir/PENNET.002"
printf 'Hello Bob\r\n' > "$dir/reply.txt"
start "$dir" "$build/pennet.exe" reply.txt
if wait_for_text "Select Signature to use 1-9, A-Z [ENTER = 1]"; then
  screen | sed -n 2p | grep -q '^         ╔═' || fail "the frame does not start at row 2, column 10"
  tmux -L "$socket" send-keys 2
  [ "$(wait_for_exit "$dir")" = 0 ] || fail "pennet.exe did not end with exit code 0"
  expect_bytes "signature road" "$dir/reply.txt" 'Hello Bob\r\nBest wishes,\r\nAnn\r\n*Pennet 2.0 * \r\n'
fi

echo "-- pennet.exe: no PENNET.CFG shows the notice and leaves the reply alone"
dir="$work/no-configuration" && mkdir "$dir"
printf 'Hello\r\n' > "$dir/reply.txt"
start "$dir" "$build/pennet.exe" reply.txt
wait_for_text "N O   C O N F I G U R A T I O N   F I L E    F O U N D" || true
[ "$(wait_for_exit "$dir")" = 0 ] || fail "the notice did not end with exit code 0"
expect_bytes "missing configuration" "$dir/reply.txt" 'Hello\r\n'

echo "-- penrun.exe: the first line of bat.loc runs through cmd.exe with the arguments, each one word"
dir="$work/launcher" && mkdir "$dir"
printf '@echo %%*> args.txt\r\n' > "$dir/edit.bat"
printf 'edit.bat\r\n' > "$dir/bat.loc"
start "$dir" "$build/penrun.exe" '"a b"' '"x&echo injected>injected.txt"'
[ "$(wait_for_exit "$dir")" = 0 ] || fail "penrun.exe did not end with exit code 0"
expect_bytes "launcher arguments" "$dir/args.txt" '"a b" "x&echo injected>injected.txt"\r\n'
[ ! -e "$dir/injected.txt" ] || fail "an argument's & ran a command of its own"

[ "$failures" -eq 0 ] || { echo "$failures end-to-end checks failed under wine" >&2; exit 1; }
echo "-- all end-to-end checks passed under wine"
