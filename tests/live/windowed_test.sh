#!/usr/bin/env bash
# The real program asked for a window in a virtual X server of 1024x768: a
# window of 960x720 (the picture at 3x) that the first scene fills; Alt+Enter
# takes it to full screen and back; Escape ends the program with exit code 0.
set -u
demo=$1
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1

DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" --window &
demo_pid=$!

fail() {
  echo "FAIL: $*"
  kill $demo_pid 2>/dev/null
  exit 1
}

window=$(visible_window "^TAVRIN TEST PROGRAM$")
[ -n "$window" ] || fail "no window appeared"

window_size() {
  xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# Waits up to 5 s for the window to take SIZE.
expect_size() {
  local size=""
  for i in $(seq 1 100); do
    size=$(window_size)
    [ "$size" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: the window is $size, not $1"
}

expect_size 960x720 "asked for a window"

# The first scene fills the window: centred on the screen, 32 pixels in from the
# left and 24 down, the picture's corners are inside it.
shot=$(mktemp)
scene=""
grab_screen_until_lit "$shot" 512 384 1024 && scene=yes
left=$(grey_at "$shot" 40 100 1024)
right=$(grey_at "$shot" 980 660 1024)
rm -f "$shot"
if [ -z "$scene" ] || [ "$left" = "0" ] || [ "$right" = "0" ]; then
  fail "the first scene does not fill the window (centre ${scene:-black}, left $left, right $right)"
fi

xdotool key alt+Return
expect_size 1024x768 "after Alt+Enter"
xdotool key alt+Return
expect_size 960x720 "after Alt+Enter again"

escape_ends_with_code_zero $demo_pid || exit 1
echo "1 passed, 0 failed"
