#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack, checked by lintian as Debian
# checks its packages (where lintian is installed), unpacked into a scratch folder with
# dpkg-deb, its show started from another folder under Xvfb, finding the unpacked data
# beside itself and playing until Esc, and refusing to mix a stray data file with it;
# its menu entry and AppStream metainfo valid and of one id, its icons, manual pages and
# docs in place, its dependencies worked out from the libraries.
# usage: package_test.sh BUILD_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
build=$(realpath "$1")
app=$2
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

# Every tag lintian gives is a fault here: informational ones that stay are overridden.
if command -v lintian > /dev/null; then
  lintian --pedantic -I "$deb" > "$work/lintian.txt" 2> "$work/lintian.err" ||
    fail "lintian: $(cat "$work/lintian.txt" "$work/lintian.err")"
  [ ! -s "$work/lintian.txt" ] || fail "lintian: $(cat "$work/lintian.txt")"
  echo "ok: lintian --pedantic -I finds nothing"
else
  echo "lintian is not installed: the package is not checked by it"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in bin/demo bin/demo-render bin/demo-picture share/demo/data.002 \
            share/icons/hicolor/16x16/apps/demo.png share/icons/hicolor/256x256/apps/demo.png \
            share/man/man6/demo.6.gz share/man/man1/demo-render.1.gz \
            share/man/man1/demo-picture.1.gz share/doc/demo/README.md \
            share/doc/demo/docs/scenes.png share/doc/demo/docs/browser.md \
            share/doc/demo/copyright share/doc/demo/changelog.gz; do
  [ -s "$root/usr/$file" ] || fail "no /usr/$file in the package"
done
man -l "$root/usr/share/man/man6/demo.6.gz" 2>/dev/null | grep -q "^SYNOPSIS" ||
  fail "demo.6 does not read as a manual page"
entry=$root/usr/share/applications/$app.desktop
desktop-file-validate "$entry" || fail "the menu entry is not valid"
grep -qx "Exec=demo" "$entry" || fail "the entry runs no demo"
metainfo=$root/usr/share/metainfo/$app.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" > "$work/appstream.txt" ||
  fail "the metainfo: $(cat "$work/appstream.txt")"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $app.desktop"
echo "ok: programs, data, icons, manual pages, docs, a valid menu entry and metainfo"

mkdir "$work/elsewhere"
expect_farewell "$(esc_run "$root/usr/bin/demo" "$work/elsewhere")" \
  "the unpacked show plays from another folder until Esc"
# A stray picture file makes its folder the data folder: the music is missing there.
mkdir "$work/stray"
cp "$root/usr/share/demo/data.000" "$work/stray/"
out=$(cd "$work/stray" && timeout -s INT 60 "$root/usr/bin/demo" && echo "exit=0" || echo "exit=$?")
[ "$out" = "$loading"$'\n'"MIDAS Error: File does not exist"$'\n'exit=1 ] ||
  fail "a stray data.000: $out"
echo "ok: a folder with part of the data is not mixed with the installed data"
(cd "$work/elsewhere" && "$root/usr/bin/demo-render" --timeline --to 1 > timeline.txt 2> console.txt) ||
  fail "the unpacked demo-render did not find its data"
grep -q '"PlayOpeningTitles"' "$work/elsewhere/timeline.txt" || fail "no timeline"
echo "ok: the unpacked demo-render finds the unpacked data"
