#!/usr/bin/env bash
# The show with no sound device to open (SDL's audio driver named as one that does not
# exist): it plays to its end silently, its rows moving on by the monotonic clock, on a
# short song with the show's own pictures.
# usage: silent_device_test.sh DEMO DATA_DIR SHORT_SONG_WRITER
set -euo pipefail
demo=$(realpath "$1")
data=$(realpath "$2")
writer=$(realpath "$3")
loading='Lataa... Laskee... Tutkii... Purkaa... Odota.'

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$data/data.000" "$data/data.001" "$data/data.003" "$dir/"
shortest=$("$writer" "$dir/data.002")

start=$(date +%s%N)
out=$(cd "$dir" && SDL_AUDIODRIVER=no-such-driver xvfb-run -a -s "-screen 0 1280x1024x24" \
  timeout -s INT 120 "$demo"; echo "exit=$?")
elapsed=$((($(date +%s%N) - start) / 1000000))

if [ "$out" != "$loading"exit=0 ]; then
  echo "FAIL: expected the loading line alone and exit 0, got: $out"
  exit 1
fi
# Rows that did not move by the clock would end the show early or never.
if [ "$elapsed" -lt "$shortest" ]; then
  echo "FAIL: the show ended after $elapsed ms, before the song could have reached its end ($shortest ms)"
  exit 1
fi
echo "ok: silent to the natural end in $elapsed ms (the song needs at least $shortest ms)"
