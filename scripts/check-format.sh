#!/usr/bin/env bash
# Checks every tracked C++ source against .clang-format with Debian's
# clang-format 14 and lists the files that drift from it.
# Usage: scripts/check-format.sh [--diff]   (--diff also prints the changes)
# Exit status: 0 all formatted, 1 some files drift, 2 clang-format 14 missing.
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
show_diff=0
case "${1:-}" in
  "") ;;
  --diff) show_diff=1 ;;
  *) echo "usage: scripts/check-format.sh [--diff]" >&2; exit 2 ;;
esac
if ! command -v "$format" >/dev/null 2>&1; then
  echo "check-format: $format is missing (scripts/install-deps.sh format installs it)" >&2
  exit 2
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.inl')
drifting=()
for file in "${files[@]}"; do
  if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then drifting+=("$file"); fi
done

if [ ${#drifting[@]} -eq 0 ]; then
  echo "check-format: all ${#files[@]} sources are formatted"
  exit 0
fi
echo "check-format: ${#drifting[@]} of ${#files[@]} sources drift from .clang-format (scripts/format.sh rewrites them):"
printf '  %s\n' "${drifting[@]}"
if [ "$show_diff" -eq 1 ]; then
  for file in "${drifting[@]}"; do "$format" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - || true; done
fi
exit 1
