# Starts a private Xvfb for a live test and stops it when the test exits.
# Sets DISPLAY. Needs Xvfb.
start_xvfb() {
  local size=${1:-1024x768x24}
  # Xvfb picks a free display itself and writes its number once it accepts
  # connections; its socket file alone appears before it does.
  XVFB_NUMBER_FILE=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$XVFB_NUMBER_FILE" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null; rm -f "$XVFB_NUMBER_FILE"' EXIT
  local i n=""
  for i in $(seq 1 400); do
    n=$(grep -x '[0-9]\+' "$XVFB_NUMBER_FILE")
    [ -n "$n" ] && break
    kill -0 $XVFB_PID 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$n" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# Prints the distinct grey levels of the whole screen, one per line.
screen_grey_levels() {
  local size
  size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
  ffmpeg -loglevel error -f x11grab -video_size "${size:-1024x768}" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' | sort -un
}

# Saves the whole screen as raw grey bytes, one per pixel, row by row.
grab_screen_grey() {
  local size
  size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
  ffmpeg -loglevel error -f x11grab -video_size "${size:-1024x768}" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt gray -y "$1"
}

# The grey level of pixel X Y in a screen saved by grab_screen_grey of WIDTH pixels a row.
grey_at() {
  od -An -tu1 -j $(($3 * $4 + $2)) -N1 "$1" | tr -d ' '
}
