#!/usr/bin/env bash
# Builds the Debian package from a copy of the working tree in build/deb/
# (dpkg-buildpackage writes its results into the folder above the source) and
# checks it with lintian: errors fail, warnings are printed.
# Usage: scripts/package-deb.sh        results: build/deb/lumarind_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh package

version=$(sed -n 's/^project(Lumarind VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package-deb: debian/changelog is at $changelog_version, CMakeLists.txt at $version" >&2
  exit 1
fi

out=$root/build/deb
src=$out/lumarind-$version
rm -rf "$out"
mkdir -p "$src"
# The working tree as it stands, without builds and Git's own files.
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$src" -xf -

echo "== dpkg-buildpackage in $src"
(cd "$src" && dpkg-buildpackage -us -uc --build=full -j"${LUMARIND_JOBS:-4}") >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "package-deb: the package build failed; the whole log is $out/build.log" >&2
  exit 1
}
deb=$(ls "$out"/lumarind_"$version"_*.deb)
echo "package-deb: $deb"

echo "== lintian"
changes=$(ls "$out"/lumarind_"$version"_*.changes)
lintian --fail-on error --display-info "$changes"
