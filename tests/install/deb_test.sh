#!/bin/sh
# cpack -G DEB builds a package with the right files, dependencies and description; it installs
# into a private dpkg root, pennet runs from the installed path, and it removes cleanly.
. "$(dirname "$0")/common.sh"

for tool in cpack dpkg-deb dpkg dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not available"; exit 77; }
done

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/package/pennet_*.deb)

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for file in $installed_files; do
  grep -qx "\./usr/$file" "$work/contents" || fail "missing from the package: /usr/$file"
done

[ "$(dpkg-deb -f "$deb" Package)" = pennet ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libgcc-s1; do
  case $depends in
    *"$library"*) ;;
    *) fail "Depends lacks $library: $depends" ;;
  esac
done
dpkg-deb -f "$deb" Description | grep -q 'signature' || fail "no description"

# Debian's package checker finds no error or warning (copyright file, changelog, maintainer
# address) and, in a build hardened as a distribution builds (PENNET_HARDENED=1), no program
# without that hardening.
if command -v lintian >/dev/null; then
  lintian -I --fail-on warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian found warnings"; }
  if [ "${PENNET_HARDENED-}" = 1 ] && grep -q ' hardening-' "$work/lintian.log"; then
    cat "$work/lintian.log"
    fail "lintian found programs without hardening"
  fi
else
  echo "lintian is not installed: the package's policy check is skipped"
fi

# A private root with an empty package database: the system's own is never touched.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
# dpkg wants ldconfig and start-stop-daemon on the PATH, which a normal user's PATH often lacks.
dpkg_private() {
  PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" dpkg --root="$root" --log=/dev/null --force-not-root --force-depends --force-script-chrootless "$@" \
    >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg $*"; }
}
dpkg_private --install "$deb"
check_scripted_run "$root/usr"
check_setup "$root/usr"
dpkg_private --remove pennet
left=$(find "$root" -path "$root/var/lib/dpkg" -prune -o ! -type d -print)
[ -z "$left" ] || fail "left behind after removal: $left"
echo "built, installed, ran and removed $(basename "$deb")"
