#!/bin/sh
# cmake --install into a temporary DESTDIR puts every file in its place, and the installed
# programs work there: pennet on the installed example set-up, penrun with a bat.loc, pennet-check
# on the examples.
. "$(dirname "$0")/common.sh"

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
prefix=$root/usr
for file in $installed_files; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for program in bin/pennet bin/penrun bin/pennet-check bin/pennet-spell bin/pennet-editor; do
  [ -x "$prefix/$program" ] || fail "not executable: $program"
done

check_scripted_run "$prefix"
check_setup "$prefix"

mkdir "$work/launch"
printf '%s\n' "printf '%s\\n' > args.out" >"$work/launch/bat.loc"
(cd "$work/launch" && "$prefix/bin/penrun" "My Reply.txt" </dev/null >/dev/null) || fail "penrun ended with status $?"
[ "$(cat "$work/launch/args.out")" = "My Reply.txt" ] || fail "penrun passed on '$(cat "$work/launch/args.out")'"
# The installed checker finds nothing wrong in the installed examples (their spell checker stubbed).
mkdir "$work/stub"
printf '#!/bin/sh\n' >"$work/stub/aspell"
chmod +x "$work/stub/aspell"
PENNET_HOME=$prefix/share/pennet/examples PATH=$work/stub:$prefix/bin:$PATH "$prefix/bin/pennet-check" >/dev/null ||
  fail "pennet-check found something wrong in the installed examples (status $?)"
echo "installed and ran from $prefix"
