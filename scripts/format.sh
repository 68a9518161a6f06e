#!/usr/bin/env bash
# Rewrites every tracked C++ source (or the files named) in place as
# .clang-format lays it out, with Debian's clang-format 14.
# Usage: scripts/format.sh [FILE...]
set -euo pipefail
format=clang-format-14
if ! command -v "$format" >/dev/null 2>&1; then
  echo "format: $format is missing (scripts/install-deps.sh format installs it)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  "$format" --style=file -i "$@"
else
  cd "$(dirname "$0")/.."
  git ls-files -z -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.inl' | xargs -0 -r "$format" --style=file -i
fi
