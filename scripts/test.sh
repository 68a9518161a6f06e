#!/usr/bin/env bash
# Installs what is missing, builds Lumarind in the release preset and in the
# sanitizer preset and runs the whole test suite in both, then cross-builds the
# Win32 program and runs its tests and the shared end-to-end tests under Wine.
# Warnings are errors throughout.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test win32 package
jobs=$(nproc)
for preset in ci-release ci-debug; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# A second compiler: clang, warnings as errors, the whole suite in release.
echo "== ci-clang"
cmake --preset ci-clang >/dev/null
cmake --build --preset ci-clang -j "$jobs"
ctest --preset ci-clang -j "$jobs"
echo "== win32"
bash scripts/win32.sh ci
echo "== Debian package: built, installed, tested, purged"
bash scripts/package-test.sh
