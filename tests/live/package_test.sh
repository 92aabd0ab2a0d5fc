#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, unpacked into a scratch folder
# with dpkg-deb, its show started from another folder under Xvfb, finding the unpacked
# data beside itself and playing until Esc; its menu entry valid, its icons, manual
# pages and docs in place, its dependencies worked out from the libraries.
# usage: package_test.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$work" && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" > cpack.log) ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
for field in "Depends:.*libsdl2" "Depends:.*libopenmpt" "Recommends: ffmpeg" "Maintainer: ." \
             "Description: ."; do
  dpkg-deb -f "$deb" | grep -q "^$field" || fail "no $field in $(dpkg-deb -f "$deb")"
done
echo "ok: $(basename "$deb"), dependencies from the libraries, ffmpeg recommended"

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in bin/demo bin/demo-render bin/demo-picture share/demo/data.002 \
            share/icons/hicolor/16x16/apps/demo.png share/icons/hicolor/256x256/apps/demo.png \
            share/man/man6/demo.6.gz share/man/man1/demo-render.1.gz \
            share/man/man1/demo-picture.1.gz share/doc/demo/README.md share/doc/demo/LICENSE; do
  [ -s "$root/usr/$file" ] || fail "no /usr/$file in the package"
done
man -l "$root/usr/share/man/man6/demo.6.gz" 2>/dev/null | grep -q "^SYNOPSIS" ||
  fail "demo.6 does not read as a manual page"
desktop-file-validate "$root/usr/share/applications/demo.desktop" ||
  fail "the menu entry is not valid"
grep -qx "Exec=demo" "$root/usr/share/applications/demo.desktop" || fail "the entry runs no demo"
echo "ok: programs, data, icons, manual pages, docs and a valid menu entry"

mkdir "$work/elsewhere"
expect_farewell "$(esc_run "$root/usr/bin/demo" "$work/elsewhere")" \
  "the unpacked show plays from another folder until Esc"
(cd "$work/elsewhere" && "$root/usr/bin/demo-render" --timeline --to 1 > timeline.txt 2> console.txt) ||
  fail "the unpacked demo-render did not find its data"
grep -q '"PlayOpeningTitles"' "$work/elsewhere/timeline.txt" || fail "no timeline"
echo "ok: the unpacked demo-render finds the unpacked data"
