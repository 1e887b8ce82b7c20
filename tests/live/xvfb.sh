# Prints the display number an Xvfb started with -displayfd writes into FILE,
# once it writes it: Xvfb picks a free display itself and writes its number
# only when it accepts connections (its socket file alone appears before it
# does). Fails if Xvfb PID ends or 20 s pass first.
xvfb_display_number() {
  local file=$1 pid=$2 i n
  for i in $(seq 1 400); do
    n=$(grep -x '[0-9]\+' "$file")
    [ -n "$n" ] && echo "$n" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "Xvfb did not start" >&2
  return 1
}

# Starts a private Xvfb for a live test and stops it when the test exits.
# Sets DISPLAY. Needs Xvfb.
#
# Every Xvfb here runs with -noreset. Without it the server resets as its
# last client leaves, and a client that connects during the reset is turned
# away: a program starting while a test's xdotool poll closes its connection
# then finds no display (4 of 400 connections failed that way on this machine).
start_xvfb() {
  local size=${1:-1024x768x24}
  XVFB_NUMBER_FILE=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$XVFB_NUMBER_FILE" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null; rm -f "$XVFB_NUMBER_FILE"' EXIT
  local n
  n=$(xvfb_display_number "$XVFB_NUMBER_FILE" $XVFB_PID) || return 1
  export DISPLAY=":$n"
}

# Starts openbox on the display and returns once it is running; sets OPENBOX_PID.
# openbox takes the screen over, and names itself in _NET_SUPPORTING_WM_CHECK,
# before it has started: a window mapped in between is read into openbox's own
# event queue, which its main loop looks at only when another event comes, so
# the window is never mapped and SDL waits for it for good. A machine under
# load stretches that start. openbox runs its --startup command once it
# handles events.
start_openbox() {
  local ready i
  ready=$(mktemp -d)
  openbox --startup "touch $ready/running" >/dev/null 2>&1 &
  OPENBOX_PID=$!
  for i in $(seq 1 400); do
    [ -e "$ready/running" ] && break
    kill -0 "$OPENBOX_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -e "$ready/running" ]
  local started=$?
  rm -rf "$ready"
  ((started == 0)) || echo "openbox did not start" >&2
  return $started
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

# Prints the distinct colours of the whole screen, one "rrggbb" a line in hex, sorted.
screen_colours() {
  local size
  size=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
  ffmpeg -loglevel error -f x11grab -video_size "${size:-1024x768}" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 - | od -An -tx1 -v -w3 | tr -d ' ' | sort -u
}

# Prints the id of the first visible window whose title matches the pattern
# TITLE, once one appears; fails if none does within 20 s.
visible_window() {
  local window="" i
  for i in $(seq 1 400); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$window" ] && echo "$window" && return 0
    sleep 0.05
  done
  return 1
}

# Saves the screen into FILE (as grab_screen_grey) until pixel X Y of a screen
# WIDTH pixels wide is lit; fails if it is still black after about 6 s.
grab_screen_until_lit() {
  local file=$1 x=$2 y=$3 width=$4 i
  for i in $(seq 1 60); do
    grab_screen_grey "$file"
    [ "$(grey_at "$file" "$x" "$y" "$width")" != "0" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses Escape; the program PID, a child of this shell, must then end within
# 5 s with exit code 0. Says what went wrong and fails otherwise.
escape_ends_with_code_zero() {
  local pid=$1 i code
  xdotool key Escape
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program did not end after Escape"
    kill "$pid"
    return 1
  fi
  wait "$pid"
  code=$?
  if [ $code -ne 0 ]; then
    echo "FAIL: exit code $code"
    return 1
  fi
}
