#!/usr/bin/env bash
# The Windows program under Wine: a private Xvfb, a 32-bit Wine prefix booted
# once per run, ALSA's null device as the sound card, the program in a virtual
# desktop in which it may switch the display to 320x240x8.
#   wine_test.sh start STATE               X server, prefix and wineserver for the run
#   wine_test.sh stop STATE                ends them
#   wine_test.sh unit STATE EXE            the unit tests of the Windows backends
#   wine_test.sh escape STATE DEMO PROBE   window, black pause, picture, Escape ends with code 0
#   wine_test.sh whole STATE DEMO PROBE    the whole show ends by itself with code 0
set -u
command=$1
state=$2
desktop_size=640x480

load_environment() {
  # shellcheck source=/dev/null
  source "$state/env" || { echo "FAIL: Wine was not started (no $state/env)"; exit 1; }
}

# The distinct grey levels of the X screen, one per line.
screen_grey_levels() {
  ffmpeg -loglevel error -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' | sort -un
}

save_screenshot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$1"
}

# Starts the program in the virtual desktop; sets demo_pid.
start_demo() {
  local demo=$1
  (cd "$(dirname "$demo")" && exec wine explorer "/desktop=demo,$desktop_size" "$(basename "$demo")") \
    >"$state/demo.log" 2>&1 &
  demo_pid=$!
}

# Waits up to $2 seconds for the program to end; prints its exit code.
wait_for_end() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "timeout"
    return
  fi
  wait "$pid"
  echo $?
}

fail() {
  echo "FAIL: $*"
  [ -n "${demo_pid:-}" ] && kill "$demo_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  exit 1
}

case "$command" in
start)
  rm -rf "$state"
  mkdir -p "$state/home"
  for n in $(seq 150 250); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  # waveOut opens on ALSA's default device, here the null device; only this HOME sees it.
  printf 'pcm.!default {\n  type null\n}\n' >"$state/home/.asoundrc"
  cat >"$state/env" <<ENV
export DISPLAY=:$n
export HOME=$state/home
export WINEPREFIX=$state/prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
ENV
  load_environment
  started=$(date +%s)
  wineboot -i >/dev/null 2>&1 || fail "wineboot"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null 2>&1
  wineserver -w
  # Kept running between the tests, so each program starts without booting Wine again.
  wineserver -p
  echo "Wine prefix booted in $(($(date +%s) - started)) s on display :$n"
  ;;
stop)
  load_environment
  wineserver -k 2>/dev/null
  kill "$(cat "$state/xvfb.pid")" 2>/dev/null
  echo "Wine and Xvfb stopped"
  ;;
unit)
  load_environment
  exe=$3
  (cd "$(dirname "$exe")" && wine explorer "/desktop=unit,$desktop_size" "$(basename "$exe")") \
    >"$state/unit.log" 2>&1
  code=$?
  cat "$state/unit.log"
  grep -q '^\[  PASSED  \]' "$state/unit.log" || fail "the unit tests did not pass (exit code $code)"
  grep -q '^\[  FAILED  \]' "$state/unit.log" && fail "unit tests failed"
  ;;
*)
  echo "usage: wine_test.sh start|stop|unit|escape|whole STATE [EXE [PROBE]]" >&2
  exit 2
  ;;
esac
