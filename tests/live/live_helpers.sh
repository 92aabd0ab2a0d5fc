# Shared by the live tests (sourced): the show's lines, its window, Esc held as a person
# holds it.
loading='Lataa... Laskee... Tutkii... Purkaa... Odota.'
farewell='Mixi? Oi, mixi? Mixi kezkeydid?'
window_title='^Music Demo$'
export SDL_AUDIODRIVER=dummy

# Runs the calling script again under Xvfb unless it has a display.
in_xvfb() {
  [ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
}

show_window() { xdotool search --name "$window_title" 2>/dev/null | head -n 1; }

# DEMO started in FOLDER, and Esc held down in its window for half a second, two seconds
# in (a tap shorter than a frame is not seen, as on the old machine). Prints what the
# show wrote and "exit=CODE"; a guard stops a show that did not hear Esc, and says so.
esc_run() {
  local demo=$1 folder=$2 out code
  out=$(mktemp)
  (cd "$folder" && exec "$demo") > "$out" & local pid=$!
  for _ in $(seq 50); do [ -n "$(show_window)" ] && break; sleep 0.1; done
  sleep 2
  xdotool windowfocus "$(show_window)" keydown Escape 2>/dev/null || true
  sleep 0.5
  xdotool keyup Escape 2>/dev/null || true
  ( sleep 20; echo 'not heard: interrupted after 20 s' >> "$out"; kill -INT $pid ) \
    >/dev/null 2>&1 & local guard=$!
  wait $pid && code=0 || code=$?
  kill $guard 2>/dev/null || true
  cat "$out"
  rm -f "$out"
  echo "exit=$code"
}

# What esc_run printed must be the loading line, the farewell line and exit code 0.
expect_farewell() {  # OUTPUT WHAT
  if [ "$1" = "$loading"$'\n'"$farewell"$'\n'exit=0 ]; then
    echo "ok: $2"
  else
    echo "FAIL: $2: $1"
    exit 1
  fi
}
