#!/usr/bin/env bash
# The installed package, tested: builds it (scripts/package-deb.sh), installs
# it into this machine with apt-get, checks the installed desktop files, runs
# the end-to-end tests of tests/e2e against /usr/bin/lumarind from a folder
# that holds nothing of Lumarind, takes a screenshot with the installed capture
# tool and checks that it shows text, then purges the package and checks that
# none of its files is left. Needs root or sudo. The package is purged and the
# temporary folders are removed also when a step fails.
#   LUMARIND_HOST_BUILD_DIR: the build whose e2e_test runs (default build/ci-release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh package test

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@"; }

bash scripts/package-deb.sh
deb=$(ls "$root"/build/deb/lumarind_*_"$(dpkg --print-architecture)".deb)

host_dir=${LUMARIND_HOST_BUILD_DIR:-$root/build/ci-release}
echo "== e2e_test in $host_dir"
[ -f "$host_dir/CMakeCache.txt" ] || cmake --preset ci-release -B "$host_dir" >/dev/null
cmake --build "$host_dir" -j "${LUMARIND_JOBS:-4}" --target e2e_test
e2e=$host_dir/tests/e2e_test

purge() { apt_get purge lumarind >/dev/null; }
listed=$(mktemp)
elsewhere=$(mktemp -d)
installed=0
finish() {
  if [ $installed -eq 1 ]; then
    echo "package-test: failed; purging lumarind" >&2
    purge
  fi
  rm -rf "$listed" "$elsewhere"
}
trap finish EXIT
if dpkg-query -W -f='${Status}' lumarind 2>/dev/null | grep -q 'ok installed'; then
  echo "package-test: lumarind was installed before the test; purging it first"
  purge
fi

echo "== install $deb"
installed=1
apt_get install "$deb" >/dev/null
dpkg -L lumarind >"$listed"

echo "== installed files"
desktop-file-validate /usr/share/applications/lumarind.desktop
# No network: the screenshot's address is checked for its form (https), not fetched.
appstreamcli validate --no-net /usr/share/metainfo/lumarind.metainfo.xml
font=$(readlink -f /usr/share/lumarind/data/Gotham-Light.otf || true)
if [ "$font" != /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ]; then
  echo "package-test: the font is ${font:-missing}, not the link to DejaVu Sans of fonts-dejavu-core" >&2
  exit 1
fi

echo "== end-to-end tests against /usr/bin/lumarind"
(cd "$elsewhere" && LUMARIND_E2E_PROGRAM=/usr/bin/lumarind LP_PERF=no_rast_linear \
  "$e2e" --gtest_filter='ProgramRun.*:PatternRoad.*:LumarindRun.*:PanelRun.*' --gtest_brief=1)
echo "== installed capture tool"
shot=$root/build/deb/installed-run.png
(cd "$elsewhere" && lumarind-capture --program /usr/bin/lumarind wait 1500 shot "$shot")
scripts/shows-text.sh "$shot"
rmdir "$elsewhere" # the program and its tests leave nothing in their working folder

echo "== purge"
installed=0
purge
left=0
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A folder may stay when other packages hold it too.
    dpkg-query -S "$path" >/dev/null 2>&1 && continue
  fi
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "package-test: left after purge: $path" >&2
    left=1
  fi
done <"$listed"
[ $left -eq 0 ] || exit 1
echo "package-test: installed, tested and purged; nothing of the package is left"
