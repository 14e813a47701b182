#!/usr/bin/env bash
# End-to-end roads of pennet.exe and penrun.exe under wine, each in a private tmux pane of 80x25
# (a console program under wine needs a pseudo-terminal): keys by send-keys, the screen read back
# with capture-pane, the reply's bytes checked exactly.
# Usage: tests/windows/e2e.sh <Windows build directory>; WINEPREFIX must name a ready prefix.
set -euo pipefail
# The checks read UTF-8 glyphs from the pane and make a folder named with a non-ASCII letter:
# a UTF-8 locale whatever the caller's own (a login shell may set none).
export LC_ALL=C.UTF-8
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
project_version=$(sed -n 's/^project(pennet VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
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
  # Each word quoted for the pane's shell: the build's path may hold blanks.
  local prefix command
  printf -v prefix '%q' "$WINEPREFIX"
  printf -v command ' %q' "$@"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$dir" \
    "WINEPREFIX=$prefix WINEDEBUG=-all wine$command; echo \$? > exit-code; sleep 600"
}

screen() { tmux -L "$socket" capture-pane -p; }

# Runs the check until it succeeds or the seconds given have passed, looking every tenth of a
# second.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

shows() { screen | grep -qF -- "$1"; }
# The screen shows the first text and no longer the second.
shows_instead() { shows "$1" && ! shows "$2"; }
ended() { [ -s "$1/exit-code" ]; }

# Waits until the screen shows the text (wine's first console start can take seconds).
wait_for_text() {
  wait_until 30 shows "$1" && return 0
  fail "the screen never showed '$1'"; screen >&2
  return 1
}

wait_for_exit() {
  if wait_until 30 ended "$1"; then cat "$1/exit-code"; else echo "none"; fi
}

# Keys pressed during the report's short delay are dropped: a key is pressed again until the
# program ends with one.
press_key_until_exit() {
  local deadline=$((SECONDS + 30))
  until ended "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || break
    tmux -L "$socket" send-keys x
    wait_until 1 ended "$1" || true
  done
  wait_for_exit "$1"
}

expect_bytes() {  # name, file, expected bytes (printf format); then files to show when they differ
  local expected
  expected=$(printf "$3" | od -An -c)
  [ "$(od -An -c < "$2")" = "$expected" ] || { fail "$1: the file holds"; od -c "$2" >&2; cat "${@:4}" /dev/null >&2; }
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

echo "-- pennet.exe: NO_COLOR draws the menu in no colour but the console's grey and black"
dir="$work/no-colour" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'Hello\r\n' > "$dir/reply.txt"
for no_colour in "" 1; do
  rm -f "$dir/exit-code"
  NO_COLOR=$no_colour start "$dir" "$build/pennet.exe" reply.txt
  wait_for_text "Select Signature to use 1-9, A-Z [ENTER = 1]" || continue
  # Rows with a colour other than black, grey and white (blue, red, yellow, ...).
  coloured=$(tmux -L "$socket" capture-pane -p -e | grep -cE $'\e\\[(3[1-6]|4[1-6]|9[1-6]|10[1-6])m' || true)
  if [ -z "$no_colour" ]; then
    [ "$coloured" -gt 0 ] || fail "the menu shows no colour"
  else
    [ "$coloured" = 0 ] || fail "with NO_COLOR=1, $coloured rows of the menu show colours"
  fi
  tmux -L "$socket" send-keys 0
  [ "$(wait_for_exit "$dir")" = 0 ] || fail "pennet.exe did not end with exit code 0 after key 0"
done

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
start "$dir" "$build/penrun.exe" 'a b' 'x&echo injected>injected.txt'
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
  # The menu drawn anew clears what the shell left.
  wait_until 30 shows_instead "Select Signature to use" "shell-was-here" || fail "the menu was not drawn anew"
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
  [ "$(press_key_until_exit "$dir")" = 255 ] || fail "the report did not end with exit code 255"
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

echo "-- pennet-spell.exe behind pennet.exe: the checker (a .cmd) sees only the user's words, its correction goes in front of the signature"
dir="$work/spell" && mkdir "$dir"
printf '"%s" checker.cmd\r\n;\r\n;\r\n;\r\n;\r\n' "$(winepath -w "$build/pennet-spell.exe")" > "$dir/PENNET.CFG"
printf -- '-- \r\nAlice\r\n' > "$dir/PENNET.001"
printf 'Helo Bob\r\n' > "$dir/reply.txt"
printf '@type %%1 > "%%~dp1shown.txt"\r\n@echo Hello Bob> %%1\r\n' > "$dir/checker.cmd"
(cd "$dir" && printf 1y | wine "$build/pennet.exe" reply.txt > screen.txt 2> errors.txt) || fail "the spell-checked road did not end with exit code 0"
expect_bytes "the checker's view" "$dir/shown.txt" 'Helo Bob\r\n'
expect_bytes "the checked reply" "$dir/reply.txt" 'Hello Bob\r\n-- \r\nAlice\r\n*Pennet 2.0 * \r\n'
[ "$(ls "$dir" | tr '\n' ' ')" = "PENNET.001 PENNET.CFG checker.cmd errors.txt reply.txt screen.txt shown.txt " ] ||
  fail "pennet-spell.exe left files beside the reply: $(ls "$dir")"

echo "-- pennet.exe through pipes: F10's cmd.exe reads the keys that follow F10"
dir="$work/piped-shell" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'Hello\n' > "$dir/reply.txt"
code=0
(cd "$dir" && printf '\033[21~echo the rest> rest.txt\r\nexit\r\n' | wine "$build/pennet.exe" reply.txt > screen.txt 2> errors.txt) || code=$?
[ "$code" = 255 ] || fail "input that ends after the shell gave exit code $code, not 255"
[ "$(tr -d '\r ' < "$dir/rest.txt" 2>/dev/null)" = "therest" ] || fail "F10's shell did not get the keys after F10"
expect_bytes "the shell trip leaves the reply" "$dir/reply.txt" 'Hello\n'

echo "-- pennet-check.exe: the fixture's findings, the same as on POSIX, also with a reply charset"
fixture=$(winepath -w "$source/tests/checker/fixture")
code=0
PENNET_HOME="$fixture" wine "$build/pennet-check.exe" > "$work/check.txt" 2>&1 || code=$?
[ "$code" = 1 ] || fail "pennet-check.exe on the fixture gave exit code $code, not 1"
diff <(tr -d '\r' < "$work/check.txt") "$source/tests/checker/fixture.expected" >&2 || fail "pennet-check.exe reports otherwise"
PENNET_HOME="$fixture" PENNET_REPLY_CHARSET=cp437 wine "$build/pennet-check.exe" > "$work/check.txt" 2>&1 || true
grep -qF "PENNET.009:2: byte 0xE3" "$work/check.txt" || fail "pennet-check.exe does not write the signatures in the reply charset"

echo "-- pennet-check.exe: a spell checker in PENNET's folder, or named in quotes with blanks in its path, is found"
dir="$work/check-speller" && mkdir "$dir"
printf '@exit /b 0\r\n' > "$dir/speller.cmd"
printf 'sig\r\n' > "$dir/PENNET.001"
cp "$build/argv_dump.exe" "$work/with blank.exe"
for line1 in 'speller -c' 'speller.cmd' "\"$(winepath -w "$work/with blank.exe")\" -x"; do
  printf '%s\r\n;\r\n;\r\n;\r\n;\r\n' "$line1" > "$dir/PENNET.CFG"
  PENNET_HOME="$(winepath -w "$dir")" wine "$build/pennet-check.exe" > "$work/check.txt" 2>&1 ||
    { fail "pennet-check.exe did not find the spell checker of '$line1'"; cat "$work/check.txt" >&2; }
done

echo "-- --help and --version of every program"
for program in pennet penrun pennet-check pennet-spell pennet-editor; do
  version=$(wine "$build/$program.exe" --version 2>&1 | tr -d '\r') || fail "$program.exe --version failed"
  [ "$version" = "$program $project_version" ] || fail "$program.exe --version says '$version'"
  wine "$build/$program.exe" --help 2>&1 | grep -qi "usage" || fail "$program.exe --help shows no usage"
done

# The editor wrapper's roads, through pipes: a scripted editor (a .cmd) appends the text of
# %EDIT_TEXT% to the reply and ends with %EDIT_STATUS%; PENNET reads its key from standard input.
tools="$work/tools" && mkdir "$tools"
printf '@if "%%EDIT_TEXT%%"=="" exit /b %%EDIT_STATUS%%\r\n@type "%%EDIT_TEXT%%" >> %%1\r\n@exit /b %%EDIT_STATUS%%\r\n' > "$tools/edit.cmd"
printf 'Edited line\r\n' > "$tools/edit.txt"
printf '*Pennet 2.0 * 12-24-2026\r\n' > "$tools/stamp.txt"
cp "$build/argv_dump.exe" "$tools/"
home="$work/home" && mkdir "$home"
printf "$all_off" > "$home/PENNET.CFG"
printf 'sig two\r\n' > "$home/PENNET.002"
# Folders whose names cmd.exe would act on, were they not quoted. wine's cmd.exe (unlike Windows')
# takes a % in a batch file's argument for the start of a variable, so the scripted editor's
# folder holds none; the reply's path with a % reaches an editor that is a program.
mail="$work/mail b&md ran&c^d!f(g)" && mkdir "$mail"
reply_in_mail=$(winepath -w "$mail/reply.txt")
percent="$work/mail b&md ran&c^d%e!f(g)" && mkdir "$percent"
reply_in_percent=$(winepath -w "$percent/reply.txt")

wrapped() {  # text to append (or none), editor status, keys for PENNET; then the wrapper's arguments
  local text=$1 status=$2 keys=$3
  shift 3
  code=0
  (cd "$mail" && printf '%s' "$keys" | EDIT_TEXT="${text:+$(winepath -w "$tools/$text")}" EDIT_STATUS=$status \
    VISUAL="${VISUAL:-$(winepath -w "$tools/edit.cmd")}" PENNET_HOME="${PENNET_HOME:-$(winepath -w "$home")}" \
    wine "$@" > "$work/wrapper.out" 2> "$work/wrapper.err") || code=$?
}

echo "-- pennet-editor.cmd: an edited reply in a folder named with & ^ ! ( ) is signed"
# cmd /c "program" "argument" takes the first and the last quote away, which breaks a program's
# path with blanks (the build's may have them): the .cmd runs from a folder without.
commands="$work/commands" && mkdir "$commands"
cp "$build/pennet-editor.cmd" "$build/pennet-editor.exe" "$build/pennet.exe" "$commands/"
printf 'Hello\r\n' > "$mail/reply.txt"
wrapped edit.txt 0 2 cmd /c "$(winepath -w "$commands/pennet-editor.cmd")" "$reply_in_mail"
[ "$code" = 0 ] || { fail "the wrapper ended with exit code $code"; cat "$work/wrapper.err" >&2; }
expect_bytes "wrapped reply" "$mail/reply.txt" 'Hello\r\nEdited line\r\nsig two\r\n*Pennet 2.0 * \r\n'

printf 'Hello\r\n' > "$mail/reply.txt"
wrapped edit.txt 3 2 cmd /c "$(winepath -w "$commands/pennet-editor.cmd")" "$reply_in_mail"
[ "$code" = 3 ] || fail "pennet-editor.cmd gave a failing editor's status 3 back as $code"
expect_bytes "failing editor through the .cmd" "$mail/reply.txt" 'Hello\r\nEdited line\r\n'

echo "-- pennet-editor: editor options go before the reply, whose path with & ^ % ! ( ) reaches the editor and PENNET as one word"
printf 'Hello\r\n' > "$percent/reply.txt"
(cd "$percent" && printf 2 | VISUAL="$(winepath -w "$tools/argv_dump.exe")" PENNET_SIGN_UNCHANGED=1 \
  PENNET_HOME="$(winepath -w "$home")" wine "$build/pennet-editor.exe" -x "$reply_in_percent" > "$work/wrapper.out" \
  2> "$work/wrapper.err") || fail "the wrapper failed on a path with a %"
[ "$(tr -d '\r' < "$percent/argv.txt")" = "$(printf -- '-x\n%s' "$reply_in_percent")" ] ||
  { fail "the editor got other words"; cat "$percent/argv.txt" >&2; }
expect_bytes "reply in a folder with a %" "$percent/reply.txt" 'Hello\r\nsig two\r\n*Pennet 2.0 * \r\n' \
  "$work/wrapper.out" "$work/wrapper.err"
[ -z "$(find "$work" -name ran)" ] || fail "a part of the reply's path ran as a command"

echo "-- pennet-editor: a failing editor, an unchanged, an absent and an already signed reply are not signed"
printf 'Hello\r\n' > "$mail/reply.txt"
wrapped edit.txt 3 2 "$build/pennet-editor.exe" "$reply_in_mail"
[ "$code" = 3 ] || fail "a failing editor's status 3 came back as $code"
expect_bytes "failing editor" "$mail/reply.txt" 'Hello\r\nEdited line\r\n'
wrapped "" 0 2 "$build/pennet-editor.exe" "$reply_in_mail"
[ "$code" = 0 ] || fail "an unchanged reply gave exit code $code"
expect_bytes "unchanged reply" "$mail/reply.txt" 'Hello\r\nEdited line\r\n'
rm "$mail/reply.txt"
wrapped "" 0 2 "$build/pennet-editor.exe" "$reply_in_mail"
[ "$code" = 0 ] || { fail "an absent reply gave exit code $code"; cat "$work/wrapper.out" "$work/wrapper.err" >&2; }
[ ! -e "$mail/reply.txt" ] || { fail "an absent reply was made"; od -c "$mail/reply.txt" | head -n 5 >&2; }
printf 'Hello\r\n' > "$mail/reply.txt"
wrapped stamp.txt 0 2 "$build/pennet-editor.exe" "$reply_in_mail"
[ "$code" = 0 ] || fail "an already signed reply gave exit code $code"
expect_bytes "already signed reply" "$mail/reply.txt" 'Hello\r\n*Pennet 2.0 * 12-24-2026\r\n'

echo "-- pennet-editor: PENNET_RANDOM fills its slot with an entry of the tagline file before PENNET signs"
printf 'Hello\r\n' > "$mail/reply.txt"
printf '%%\r\nOnly entry,\r\n\r\nof two lines\r\n%%\r\n' > "$tools/tags.txt"
PENNET_RANDOM="t:$(winepath -w "$tools/tags.txt")" wrapped edit.txt 0 T "$build/pennet-editor.exe" "$reply_in_mail"
[ "$code" = 0 ] || { fail "the random slot road gave exit code $code"; cat "$work/wrapper.err" >&2; }
expect_bytes "random tagline" "$mail/reply.txt" 'Hello\r\nEdited line\r\nOnly entry,\r\n\r\nof two lines\r\n*Pennet 2.0 * \r\n'

echo "-- pennet-editor on the console: an already signed reply is signed again after y, in PENNET's menu"
dir="$work/console" && mkdir "$dir"
printf 'Hello\r\n' > "$dir/reply.txt"
export EDIT_TEXT="$(winepath -w "$tools/stamp.txt")" EDIT_STATUS=0 VISUAL="$(winepath -w "$tools/edit.cmd")" PENNET_HOME="$(winepath -w "$home")"
start "$dir" "$build/pennet-editor.exe" reply.txt
unset EDIT_TEXT EDIT_STATUS VISUAL PENNET_HOME
if wait_for_text "already ends with a stamp line. Sign it again? [y/N]"; then
  tmux -L "$socket" send-keys y Enter
  wait_for_text "Select Signature to use" && tmux -L "$socket" send-keys 2
  [ "$(wait_for_exit "$dir")" = 0 ] || fail "the wrapper on the console did not end with exit code 0"
  expect_bytes "signed again" "$dir/reply.txt" 'Hello\r\n*Pennet 2.0 * 12-24-2026\r\nsig two\r\n*Pennet 2.0 * \r\n'
fi

echo "-- pennet-editor: no PENNET folder, no PENNET or a wrong PENNET_RANDOM stops before the editor runs"
printf 'Hello\r\n' > "$mail/reply.txt"
for setting in "PENNET_HOME=$(winepath -w "$work/none")" "PENNET=no-such-pennet.exe" "PENNET_RANDOM=0:tags.txt" \
  "PENNET_RANDOM=T:$(winepath -w "$work/none.txt")"; do
  code=0
  (cd "$mail" && env PENNET_HOME="$(winepath -w "$home")" "$setting" EDIT_TEXT="$(winepath -w "$tools/edit.txt")" \
    EDIT_STATUS=0 VISUAL="$(winepath -w "$tools/edit.cmd")" wine "$build/pennet-editor.exe" "$reply_in_mail" > /dev/null 2>&1) || code=$?
  [ "$code" = 1 ] || fail "$setting gave exit code $code, not 1"
  expect_bytes "$setting" "$mail/reply.txt" 'Hello\r\n'
done

echo "-- the zip unpacked into a folder named with & and %, then pennet-editor --setup makes %APPDATA%\\pennet;"
echo "   penrun.exe finds bat.loc there and starts the wrapper"
(cd "$build" && cpack -G ZIP > /dev/null) || fail "cpack could not make the zip"
folder="pennet-$project_version-windows-x64"
unpacked="$work/P&100%" && mkdir "$unpacked"
unzip -q "$build/$folder.zip" -d "$unpacked"
installed="$unpacked/$folder"
# wine sets APPDATA to a folder of the prefix, which this test's own prefix may give up.
appdata=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")
case $appdata in "$WINEPREFIX"/*) rm -rf "$appdata/pennet" ;; *) fail "APPDATA lies outside the prefix: $appdata" ;; esac
trap '[ -z "$socket" ] || tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work" "$appdata/pennet"' EXIT
code=0
wine "$installed/pennet-editor.exe" --setup > "$work/setup.out" 2>&1 || code=$?
[ "$code" = 0 ] || { fail "the set-up ended with exit code $code"; cat "$work/setup.out" >&2; }
for file in PENNET.CFG PENNET.001 pennet.lst bat.loc; do
  [ -f "$appdata/pennet/$file" ] || fail "the set-up made no $file"
done
[ ! -e "$appdata/pennet/reply.txt" ] || fail "the set-up copied the example reply"
cmp -s "$source/examples/PENNET.CFG" "$appdata/pennet/PENNET.CFG" || fail "the set-up changed PENNET.CFG"
code=0
(cd "$mail" && wine "$installed/pennet-check.exe" > "$work/check.txt" 2>&1) || code=$?
[ "$code" != 2 ] || { fail "pennet-check.exe did not find the set-up in %APPDATA%\\pennet"; cat "$work/check.txt" >&2; }
printf 'my own\r\n' > "$appdata/pennet/PENNET.001"
wine "$installed/pennet-editor.exe" --setup > "$work/setup.out" 2>&1 || fail "a second set-up failed"
expect_bytes "a second set-up keeps the user's file" "$appdata/pennet/PENNET.001" 'my own\r\n'
printf "$all_off" > "$appdata/pennet/PENNET.CFG"
printf 'Hello\r\n' > "$mail/reply.txt"
code=0
(cd "$mail" && printf 1 | EDIT_TEXT="$(winepath -w "$tools/edit.txt")" EDIT_STATUS=0 VISUAL="$(winepath -w "$tools/edit.cmd")" \
  wine "$installed/penrun.exe" reply.txt > "$work/penrun.out" 2>&1) || code=$?
[ "$code" = 0 ] || { fail "penrun.exe with the set-up's bat.loc ended with exit code $code"; cat "$work/penrun.out" >&2; }
expect_bytes "penrun, wrapper and PENNET" "$mail/reply.txt" 'Hello\r\nEdited line\r\nmy own\r\n*Pennet 2.0 * \r\n'
rm -rf "$appdata/pennet"

echo "-- pennet-editor: a PENNET folder named with letters beyond ASCII is set up, named in full and signs"
accented="$work/J$(printf '\xc3\xbc')rgen"
code=0
PENNET_HOME="$(winepath -w "$accented")" wine "$build/pennet-editor.exe" --setup > "$work/setup.out" 2>&1 || code=$?
[ "$code" = 0 ] || fail "the set-up into $accented gave exit code $code"
grep -qF "created  $(winepath -w "$accented")\\bat.loc" "$work/setup.out" || { fail "the set-up's report lost the folder's name"; cat "$work/setup.out" >&2; }
printf "$all_off" > "$accented/PENNET.CFG"
printf 'Hello\r\n' > "$mail/reply.txt"
PENNET_HOME="$(winepath -w "$accented")" wrapped edit.txt 0 3 "$build/pennet-editor.exe" "$reply_in_mail"
expect_bytes "signed from a folder beyond ASCII" "$mail/reply.txt" 'Hello\r\nEdited line\r\n\r\nCheers,\r\nAlice\r\n*Pennet 2.0 * \r\n'

echo "-- penrun.exe: bat.loc in %PENNET_HOME% when the current folder has none"
printf '"%s"\r\n' "$(winepath -w "$tools/argv_dump.exe")" > "$home/bat.loc"
(cd "$mail" && rm -f argv.txt && PENNET_HOME="$(winepath -w "$home")" wine "$build/penrun.exe" "a&b" > /dev/null 2>&1) ||
  fail "penrun.exe with bat.loc in PENNET_HOME failed"
[ "$(tr -d '\r' < "$mail/argv.txt" 2>/dev/null)" = "a&b" ] || fail "penrun.exe did not run the bat.loc of PENNET_HOME"
rm -f "$home/bat.loc"

echo "-- pennet.exe: PENNET_REPLY_CHARSET writes a UTF-8 signature in the reply's charset"
dir="$work/charset" && mkdir "$dir"
printf "$all_off" > "$dir/PENNET.CFG"
printf 'Gr\xc3\xbc\xc3\x9fe\r\n' > "$dir/PENNET.001"
for charset in cp437:'Gr\x81\xe1e' latin1:'Gr\xfc\xdfe' utf-8:'Gr\xc3\xbc\xc3\x9fe'; do
  printf 'Hi\r\n' > "$dir/reply.txt"
  (cd "$dir" && printf 1 | PENNET_REPLY_CHARSET=${charset%%:*} wine "$build/pennet.exe" reply.txt > /dev/null 2>&1) ||
    fail "signing in ${charset%%:*} failed"
  expect_bytes "signature in ${charset%%:*}" "$dir/reply.txt" "Hi\\r\\n${charset#*:}\\r\\n*Pennet 2.0 * \\r\\n"
done

echo "-- the Windows zip: one folder with the programs, the wrapper, the examples, the README and the licence"
expected=$( (printf '%s\n' "$folder/LICENSE" "$folder/README.md" "$folder/pennet-editor.cmd"
  for program in pennet penrun pennet-check pennet-spell pennet-editor; do echo "$folder/$program.exe"; done
  (cd "$source/examples" && ls) | sed "s|^|$folder/examples/|") | sort)
actual=$(unzip -Z1 "$build/$folder.zip" | sort)
[ "$actual" = "$expected" ] || { fail "the zip holds other files"; diff <(echo "$expected") <(echo "$actual") >&2; }

echo "-- the Scoop manifest beside the zip: this version, its download address and hash, its programs"
cmake -DMANIFEST="$build/pennet.json" -DZIP="$build/$folder.zip" -DVERSION="$project_version" \
  -P "$source/tests/windows/scoop_manifest_check.cmake" || fail "the Scoop manifest does not fit the zip"

[ "$failures" -eq 0 ] || { echo "$failures end-to-end checks failed under wine" >&2; exit 1; }
echo "-- all end-to-end checks passed under wine"
