#!/usr/bin/env bash
# The real program asked for a window: the largest whole multiple of the picture
# that fits the screen, and the first scene fills it; Alt+Enter takes it to full
# screen and back; Escape ends the program with exit code 0.
#
#   windowed_test.sh DEMO            a bare virtual X server of 1024x768: a window of 960x720
#   windowed_test.sh DEMO openbox    1280x1024 under openbox, which frames the window (a title
#                                    bar and borders): 1280x960 would stick out of the screen by
#                                    the frame, so the window is 960x720, framed inside the screen
set -u
demo=$1
manager=${2:-}
source "$(dirname "$0")/xvfb.sh"
if [ "$manager" = openbox ]; then
  screen_width=1280 screen_height=1024
else
  screen_width=1024 screen_height=768
fi
start_xvfb ${screen_width}x${screen_height}x24 || exit 1
if [ "$manager" = openbox ]; then
  trap 'kill $OPENBOX_PID 2>/dev/null; kill $XVFB_PID 2>/dev/null; wait 2>/dev/null; rm -f "$XVFB_NUMBER_FILE"' EXIT
  start_openbox || exit 1
fi

DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" --window &
demo_pid=$!

fail() {
  echo "FAIL: $*"
  kill $demo_pid 2>/dev/null
  exit 1
}

window=$(visible_window "^TAVRIN TEST PROGRAM$")
[ -n "$window" ] || fail "no window appeared"

# The client area: "X Y WIDTH HEIGHT" on the screen.
client_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The window with the frame the window manager drew around it: "LEFT TOP RIGHT BOTTOM", the
# last two one past the window's last column and row.
framed_bounds() {
  local extents
  read -r x y w h <<<"$(client_geometry)"
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  read -r left right top bottom <<<"${extents:-0 0 0 0}"
  echo $((x - left)) $((y - top)) $((x + w + right)) $((y + h + bottom))
}

inside_screen() {
  read -r left top right bottom <<<"$(framed_bounds)"
  ((left >= 0 && top >= 0 && right <= screen_width && bottom <= screen_height))
}

# Waits up to 5 s for the client area to take SIZE and, framed, to lie inside the screen.
expect_window() {
  local size="" i
  for i in $(seq 1 100); do
    read -r x y w h <<<"$(client_geometry)"
    size=${w}x$h
    [ "$size" = "$1" ] && inside_screen && return 0
    sleep 0.05
  done
  fail "$2: the window is $size, framed at $(framed_bounds) on a ${screen_width}x$screen_height screen; wanted $1 inside it"
}

expect_window 960x720 "asked for a window"

# The first scene fills the window: near its left and right edges the picture is lit.
# The window manager may move the window to its place only after it took its size: the
# shot counts when the window lies where it lay before it.
shot=$(mktemp)
for attempt in 1 2 3 4 5; do
  geometry=$(client_geometry)
  read -r x y w h <<<"$geometry"
  scene=""
  grab_screen_until_lit "$shot" $((x + w / 2)) $((y + h / 2)) $screen_width && scene=yes
  [ "$(client_geometry)" = "$geometry" ] && break
  echo "the window moved from $geometry to $(client_geometry) while it was shot; again" >&2
done
left=$(grey_at "$shot" $((x + 8)) $((y + 76)) $screen_width)
right=$(grey_at "$shot" $((x + w - 12)) $((y + h - 84)) $screen_width)
rm -f "$shot"
if [ -z "$scene" ] || [ "$left" = "0" ] || [ "$right" = "0" ]; then
  fail "the first scene does not fill the window (centre ${scene:-black}, left $left, right $right)"
fi

xdotool key alt+Return
expect_window ${screen_width}x$screen_height "after Alt+Enter"
# The picture follows the window to its new size: its right edge lies past the old width.
scale=$((screen_width / 320 < screen_height / 240 ? screen_width / 320 : screen_height / 240))
px=$(((screen_width - 320 * scale) / 2)) py=$(((screen_height - 240 * scale) / 2))
shot=$(mktemp)
grab_screen_until_lit "$shot" $((px + 320 * scale - 12)) $((py + 240 * scale - 84)) $screen_width ||
  { rm -f "$shot"; fail "after Alt+Enter the picture does not reach the right edge of the screen's rectangle"; }
rm -f "$shot"
xdotool key alt+Return
expect_window 960x720 "after Alt+Enter again"

escape_ends_with_code_zero $demo_pid || exit 1
echo "1 passed, 0 failed"
