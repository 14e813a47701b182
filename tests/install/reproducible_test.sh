#!/bin/sh
# Two clean builds of the same sources, in folders of different lengths and at different times,
# give byte for byte the same Debian package and, where the cross compiler is installed, the same
# Windows zip.
. "$(dirname "$0")/common.sh"

for tool in git cpack sha256sum dpkg-deb unzip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not available"; exit 77; }
done
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIP: $source is no git checkout"; exit 77; }
generator=$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")
cross=
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then cross=yes; fi

# A clone of the sources at their last commit, with the files as they stand copied over it (each
# dated when it is copied), and its packages built.
build_in() {
  folder=$1
  git clone -q --shared --no-checkout "$source" "$folder/src"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$folder/src")
  cmake -S "$folder/src" -B "$folder/build" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPENNET_TESTS=OFF -DPENNET_BENCH=OFF >"$folder/log" 2>&1 &&
    cmake --build "$folder/build" -j 2 >>"$folder/log" 2>&1 &&
    (cd "$folder/build" && cpack -G DEB) >>"$folder/log" 2>&1 || { cat "$folder/log"; fail "the build in $folder failed"; }
  [ -z "$cross" ] && return
  cmake -S "$folder/src" -B "$folder/build-windows" -G "$generator" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$folder/src/cmake/mingw-w64.cmake" -DPENNET_TESTS=OFF -DPENNET_BENCH=OFF >>"$folder/log" 2>&1 &&
    cmake --build "$folder/build-windows" -j 2 >>"$folder/log" 2>&1 &&
    (cd "$folder/build-windows" && cpack -G ZIP) >>"$folder/log" 2>&1 || { cat "$folder/log"; fail "the Windows build in $folder failed"; }
}

first=$work/a
second=$work/a-folder-with-a-longer-name
build_in "$first"
sleep 1
build_in "$second"

compare() {
  package=$1
  [ -f "$first/$package" ] || fail "no $package was built"
  [ "$(sha256sum <"$first/$package")" = "$(sha256sum <"$second/$package")" ] || fail "$package differs between the two builds"
  echo "the same $package from both builds"
}
in_name_order() {
  LC_ALL=C sort -c "$1" || fail "the members of $2 are not in name order"
}
dpkg-deb -c "$first/build/pennet_${version}_amd64.deb" | awk '{ print $6 }' >"$work/deb-members"
in_name_order "$work/deb-members" "the .deb"
[ -z "$cross" ] || { unzip -Z1 "$first/build-windows/pennet-$version-windows-x64.zip" >"$work/zip-members"; in_name_order "$work/zip-members" "the zip"; }
compare "build/pennet_${version}_amd64.deb"
[ -z "$cross" ] || compare "build-windows/pennet-$version-windows-x64.zip"
