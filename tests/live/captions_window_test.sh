#!/usr/bin/env bash
# Captions in the window (--subtitles), full screen under Xvfb: in the bar below the
# picture on a 5:4 screen, over the picture's bottom edge on a 4:3 one. The picture outside
# the caption's box is the show's picture without captions, pixel for pixel: demo-render's
# picture of the same title card at the size of the 4:3 area.
# usage: captions_window_test.sh DEMO DEMO_RENDER DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
if [ -z "${DISPLAY:-}" ]; then
  for screen in 1280x1024 1280x960; do
    CAPTION_SCREEN=$screen xvfb-run -a -n $((100 + RANDOM % 900)) \
      -s "-screen 0 ${screen}x24 -noreset" "$0" "$@" || exit 1
  done
  exit 0
fi
demo=$(realpath "$1")
render=$(realpath "$2")
cd "$3"
work=$(mktemp -d)
pid=""
# A job started in the background of a script does not hear SIGINT: it is ended.
trap '[ -z "$pid" ] || kill $pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL ($CAPTION_SCREEN): $*"; exit 1; }

width=${CAPTION_SCREEN%x*}
height=${CAPTION_SCREEN#*x}
picture_height=$((width * 3 / 4))
top=$(((height - picture_height) / 2))
bottom=$((top + picture_height))  # the first row below the picture

# The title cards "kaikki on valhetta" (4.0 s to 6.0 s) and "on vain yksi totuus" (to
# 8.5 s), each with a caption of one line.
"$render" --data . --png "$work/cards" --at 4.5,6.5 --scale 4:3 \
  --size "${width}x$picture_height" > /dev/null
cards=("$work"/cards/*.png)

# A screenshot of the screen as soon as the show's picture is there, taken with the show
# held still (SIGSTOP), so that a slow machine takes it too.
shot() {  # OUT
  "$demo" --at 4.3 --subtitles > /dev/null 2>&1 & pid=$!
  local shown=""
  for _ in $(seq 300); do
    if import -window root "$1" 2>/dev/null &&
       [ "$(convert "$1" -format '%[fx:maxima]' info:)" != 0 ]; then
      shown=1
      break
    fi
    sleep 0.1
  done
  [ -n "$shown" ] || fail "no picture"
  kill -STOP $pid
  sleep 0.5  # what the show sent before it stopped reaches the screen
  import -window root "$1"
  kill -CONT $pid
  kill $pid 2>/dev/null || true
  wait $pid || true
  pid=""
}

# Where two pictures differ: "width height x y", or nothing when they do not.
difference_box() {
  [ "$(compare -metric AE "$1" "$2" null: 2>&1)" != 0 ] || return 0
  convert "$1" "$2" -compose difference -composite -threshold 0 -bordercolor black -border 1 \
    -trim -format '%w %h %X %Y\n' info: | awk '{print $1, $2, $3 - 1, $4 - 1}'
}

placed=""
for attempt in 1 2 3; do
  shot "$work/screen.png"
  convert "$work/screen.png" -crop "${width}x$picture_height+0+$top" +repage "$work/picture.png"
  for card in "${cards[@]}"; do
    box=$(difference_box "$card" "$work/picture.png")
    if [ "$height" -gt $bottom ]; then
      # The picture is the card's, untouched; the caption is in the bar below it.
      [ -z "$box" ] || continue
      convert "$work/screen.png" -crop "${width}x$((height - bottom))+0+$bottom" +repage \
        -bordercolor black -border 1 -trim -format '%w %h %X %Y\n' info: > "$work/bar.txt"
      read -r w h x y < "$work/bar.txt"
      [ "$w" -ge 100 ] && [ "$h" -ge 10 ] && placed="in the bar ($w x $h)"
    else
      # The card's picture but for a box centred at its bottom edge (where the backing
      # darkens black, only the text differs: centred as its glyphs fall)
      [ -n "$box" ] || continue
      read -r w h x y <<< "$box"
      centred=$((2 * x + w - width))
      [ ${centred#-} -le $((width / 100)) ] && [ $((y + h)) -le $picture_height ] &&
        [ "$y" -ge $((picture_height * 3 / 4)) ] && [ "$w" -ge 100 ] &&
        placed="over the picture's bottom edge ($w x $h at $x,$y)"
    fi
    [ -n "$placed" ] && break 2
  done
  echo "attempt $attempt: the screen is neither title card with its caption"
done
[ -n "$placed" ] || fail "the caption is not where it belongs, or the picture is changed"
echo "ok ($CAPTION_SCREEN): the caption $placed; the picture is the show's, untouched"
