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

echo "-- pennet.exe: F1 pages through pennet.lst, Esc goes back to the menu"
dir="$work/viewer" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'First list line\r\n\x10 arrow \xdb block\r\n' > "$dir/pennet.lst"
printf 'Hello\r\n' > "$dir/reply.txt"
start "$dir" "$build/pennet.exe" reply.txt
if wait_for_text "Press [F1] List #1"; then
  tmux -L "$socket" send-keys F1
  if wait_for_text "First list line"; then
    screen | grep -qF "► arrow █ block" || { fail "the list's code page 437 glyphs are not shown"; screen >&2; }
    tmux -L "$socket" send-keys Escape
    wait_for_text "Select Signature to use" || true
  fi
  tmux -L "$socket" send-keys 0
  [ "$(wait_for_exit "$dir")" = 0 ] || fail "pennet.exe did not end with exit code 0 after the viewer"
  expect_bytes "no signature after the viewer" "$dir/reply.txt" 'Hello\r\n'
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

echo "-- pennet.exe: F10 hands the console to cmd.exe and takes it back for a new menu"
dir="$work/shell" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'Hello\r\n' > "$dir/reply.txt"
start "$dir" "$build/pennet.exe" reply.txt
if wait_for_text "[F10] Drop to DOS"; then
  tmux -L "$socket" send-keys F10
  wait_for_text "EXIT" || true
  tmux -L "$socket" send-keys "echo shell-was-here" Enter
  wait_for_text "shell-was-here" || true
  tmux -L "$socket" send-keys "exit" Enter
  sleep 0.5
  wait_for_text "Select Signature to use" || true
  tmux -L "$socket" send-keys 0
  [ "$(wait_for_exit "$dir")" = 0 ] || fail "pennet.exe did not end with exit code 0 after the shell"
  expect_bytes "no signature after the shell" "$dir/reply.txt" 'Hello\r\n'
fi

echo "-- penrun.exe: a missing bat.loc is the run-time error report, which waits for a key"
dir="$work/no-location" && mkdir "$dir"
start "$dir" "$build/penrun.exe"
if wait_for_text "Hit any key to return to system"; then
  screen | grep -qF "File not found in module PENRUN   at address 0002:0001" || { fail "the report reads otherwise"; screen >&2; }
  [ ! -s "$dir/exit-code" ] || fail "the report did not wait for a key"
  # Keys pressed during the report's short delay are dropped: press one until it is taken.
  for _ in $(seq 1 40); do
    [ -s "$dir/exit-code" ] && break
    tmux -L "$socket" send-keys x
    sleep 0.25
  done
  [ "$(wait_for_exit "$dir")" = 255 ] || fail "the report did not end with exit code 255"
fi

echo "-- pennet.exe through pipes: keys from standard input, the report on standard error"
dir="$work/piped" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'sig\r\n' > "$dir/PENNET.003"
printf 'Hello\n' > "$dir/reply.txt"
(cd "$dir" && printf 3 | wine "$build/pennet.exe" reply.txt > screen.txt 2> errors.txt) || fail "a piped signature road did not end with exit code 0"
expect_bytes "piped road keeps the reply's LF line ends" "$dir/reply.txt" 'Hello\nsig\n*Pennet 2.0 * \n'
code=0
(cd "$dir" && wine "$build/pennet.exe" reply.txt < /dev/null > screen.txt 2> errors.txt) || code=$?
[ "$code" = 255 ] || fail "input that ends at the menu gave exit code $code, not 255"
grep -qF "Input past end of file" "$dir/errors.txt" || fail "no report on standard error"
expect_bytes "ended input leaves the reply" "$dir/reply.txt" 'Hello\nsig\n*Pennet 2.0 * \n'

[ "$failures" -eq 0 ] || { echo "$failures end-to-end checks failed under wine" >&2; exit 1; }
echo "-- all end-to-end checks passed under wine"
