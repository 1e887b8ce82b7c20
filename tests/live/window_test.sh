#!/usr/bin/env bash
# The real program in a virtual X server: a window named as the program names
# it covers the screen in black during the pause before the music, the first
# scene then fills the screen at 4:3, and Escape ends the program with exit code 0.
set -u
demo=$1
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1

SDL_AUDIODRIVER=dummy "$demo" &
demo_pid=$!

window=$(visible_window "^TAVRIN TEST PROGRAM$")
if [ -z "$window" ]; then
  echo "FAIL: no window appeared"
  kill $demo_pid 2>/dev/null
  exit 1
fi

# The pause before the music lasts 71 refreshes; catch it in one screenshot.
for i in $(seq 1 20); do
  levels=$(screen_grey_levels)
  [ "$levels" = "0" ] && break
  sleep 0.05
done
if [ "$levels" != "0" ]; then
  echo "FAIL: the screen is not all black during the pause (grey levels: $(echo $levels))"
  kill $demo_pid 2>/dev/null
  exit 1
fi

# Then the first scene fills the screen at 4:3: on a 1024x768 screen the
# picture is scaled by 3 to 960x720, centred, with black bars around it.
shot=$(mktemp)
scene=""
grab_screen_until_lit "$shot" 512 384 1024 && scene=yes
corner=$(grey_at "$shot" 10 10 1024)
left=$(grey_at "$shot" 40 100 1024)
right=$(grey_at "$shot" 980 660 1024)
rm -f "$shot"
if [ -z "$scene" ] || [ "$corner" != "0" ] || [ "$left" = "0" ] || [ "$right" = "0" ]; then
  echo "FAIL: the first scene does not fill the screen (centre ${scene:-black}, corner $corner, left $left, right $right)"
  kill $demo_pid 2>/dev/null
  exit 1
fi

escape_ends_with_code_zero $demo_pid || exit 1
echo "1 passed, 0 failed"
