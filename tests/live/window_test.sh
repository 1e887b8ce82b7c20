#!/usr/bin/env bash
# The real program in a virtual X server: a window named as the program names
# it covers the screen in black during the pause before the music, and Escape
# ends the program with exit code 0.
set -u
demo=$1
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1

SDL_AUDIODRIVER=dummy "$demo" &
demo_pid=$!

window=""
for i in $(seq 1 400); do
  window=$(xdotool search --onlyvisible --name "^TAVRIN TEST PROGRAM$" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.05
done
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

xdotool key Escape
for i in $(seq 1 100); do
  kill -0 $demo_pid 2>/dev/null || break
  sleep 0.05
done
if kill -0 $demo_pid 2>/dev/null; then
  echo "FAIL: the program did not end after Escape"
  kill $demo_pid
  exit 1
fi
wait $demo_pid
code=$?
if [ $code -ne 0 ]; then
  echo "FAIL: exit code $code"
  exit 1
fi
echo "1 passed, 0 failed"
