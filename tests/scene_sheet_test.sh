#!/usr/bin/env bash
# The README's picture of the scenes is what scripts/scene-sheet writes from the show as
# it is now, pixel for pixel (the PNG encoder may pack the same pixels differently). The
# script refuses a cell of one colour, so a sheet with a blank cell fails here either way.
# usage: scene_sheet_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1/scripts/scene-sheet" "$2" "$work/scenes.png" > /dev/null
differing=$(compare -metric AE "$1/docs/scenes.png" "$work/scenes.png" null: 2>&1) || true
if [ "$differing" != 0 ]; then
  echo "FAIL: docs/scenes.png differs from the show in $differing pixels:" \
       "run scripts/scene-sheet and commit the picture"
  exit 1
fi
echo "ok: docs/scenes.png shows the show as it is"
