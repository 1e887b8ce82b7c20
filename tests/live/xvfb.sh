# Starts a private Xvfb for a live test and stops it when the test exits.
# Sets DISPLAY. Needs Xvfb.
start_xvfb() {
  local size=${1:-1024x768x24}
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 "$size" -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null' EXIT
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    sleep 0.05
  done
  echo "Xvfb did not start on :$n" >&2
  return 1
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
