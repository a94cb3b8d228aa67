#!/usr/bin/env bash
# scripts/check-dist on copies of dist/: the deliverables pass as built, and each of them is refused,
# by name, once it holds a debug section again.   tests/dist/debug_refused.sh [DIST]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=${1:-$here/dist}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'debug' >"$work/section"
status=0
if ! "$here/scripts/check-dist" "$dist" >"$work/report"; then
  echo "debug_refused: the deliverables as built are refused:"
  cat "$work/report"
  exit 1
fi
for e in "Parvexon.dll x86_64" "Torumi.exe x86_64" "Kalvo.exe i686"; do
  set -- $e
  rm -rf "$work/dist"
  cp -a "$dist" "$work/dist" || exit 1
  if ! "$2-w64-mingw32-objcopy" --add-section .debug_info="$work/section" \
    --set-section-flags .debug_info=readonly,debug "$work/dist/$1" 2>"$work/objcopy"; then
    cat "$work/objcopy"
    exit 1
  fi
  if "$here/scripts/check-dist" "$work/dist" >"$work/report"; then
    echo "debug_refused: $1 with a debug section passed"
    status=1
  elif ! grep -qx "check-dist: $1 holds debug sections: .debug_info" "$work/report"; then
    echo "debug_refused: $1 with a debug section was refused, but not for it:"
    cat "$work/report"
    status=1
  else
    echo "debug_refused: $1 with a debug section is refused"
  fi
done
exit $status
