# Shared by the install checks: arguments, a scratch directory removed on every way out, and
# failing with a message.
set -eu
build=$1
source=$2
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/pennet-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The programs run here get a home of their own: the user's own set-up must not steer them, and
# they must leave nothing in it.
HOME=$work/home-of-the-checks
mkdir "$HOME"
export HOME
unset XDG_STATE_HOME XDG_CONFIG_HOME

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files a user gets, relative to the installation prefix.
installed_files="bin/pennet
bin/penrun
bin/pennet-check
bin/pennet-spell
share/man/man1/pennet.1.gz
share/man/man1/penrun.1.gz
share/man/man1/pennet-check.1.gz
share/man/man1/pennet-spell.1.gz
share/man/man1/pennet-editor.1.gz
share/pennet/examples/PENNET.CFG
share/pennet/examples/PENNET.001
share/pennet/examples/pennet.lst
bin/pennet-editor
share/doc/pennet/README.md
share/doc/pennet/LICENSE
share/doc/pennet/copyright
share/doc/pennet/changelog.gz"

# Runs the installed pennet on a copy of the installed example set-up in scripted mode, choosing
# signature 3 and declining the spell checker, and checks the reply byte for byte: its own bytes
# unchanged, then the signature's lines, then one stamp line.
check_scripted_run() {
  prefix=$1
  home=$work/home
  mkdir -p "$home"
  cp -R "$prefix/share/pennet/examples/." "$home/"
  cp "$home/reply.txt" "$work/reply.orig"
  (cd "$home" && printf '3n' | "$prefix/bin/pennet" reply.txt >"$work/screen.txt") ||
    fail "the installed pennet ended with status $?"

  size=$(wc -c <"$work/reply.orig")
  head -c "$size" "$home/reply.txt" | cmp -s - "$work/reply.orig" || fail "the reply's own bytes changed"
  tail -c +"$((size + 1))" "$home/reply.txt" >"$work/added"
  tr -d '\r' <"$home/PENNET.003" | awk '{ print }' >"$work/signature"
  lines=$(wc -l <"$work/signature")
  head -n "$lines" "$work/added" | cmp -s - "$work/signature" || fail "the signature was not appended as it stands"
  stamp=$(tail -n +"$((lines + 1))" "$work/added")
  case $stamp in
    '*Pennet 2.0 * '*) ;;
    *) fail "no stamp line after the signature: '$stamp'" ;;
  esac
  [ "$(printf '%s\n' "$stamp" | wc -l)" -eq 1 ] || fail "more than one line after the signature"
}

# The installed wrapper's set-up fills a fresh user's PENNET directory from its own installation's
# examples, names itself in bat.loc, and never replaces what the user has.
check_setup() {
  prefix=$1
  user=$work/user
  mkdir -p "$user/.config/pennet"
  printf 'mine\n' >"$user/.config/pennet/PENNET.001"
  HOME=$user XDG_CONFIG_HOME= PENNET_HOME= "$prefix/bin/pennet-editor" --setup >"$work/setup.txt" ||
    fail "pennet-editor --setup ended with status $?"
  cmp -s "$prefix/share/pennet/examples/PENNET.CFG" "$user/.config/pennet/PENNET.CFG" || fail "--setup did not copy PENNET.CFG"
  [ "$(cat "$user/.config/pennet/PENNET.001")" = mine ] || fail "--setup replaced the user's PENNET.001"
  [ "$(cat "$user/.config/pennet/bat.loc")" = "'$prefix/bin/pennet-editor'" ] || fail "bat.loc does not name the wrapper"
  grep -q PATH "$work/setup.txt" || fail "--setup says nothing of PATH"
}
