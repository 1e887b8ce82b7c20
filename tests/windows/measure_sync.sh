#!/usr/bin/env bash
# How the Windows program keeps its picture to its sound under Wine: runs the
# sync probe (the real show with its WASAPI sound, or waveOut's) in a private
# Xvfb and a Wine prefix of its own (of the probe's bitness) whose virtual
# desktop is 640x480, against a
# private PulseAudio server with a null sink, and has sync_listener.cjs record
# the sink and print, for every scene start and cue, how many refreshes after
# its row was heard the show read it, and how far the heard position and
# the device's own position are from the sink. WASAPI and waveOut
# (DEMO_SOUND_WAVEOUT=1), DirectDraw's way and GDI's (DEMO_DISPLAY_GDI=1),
# each at the server's default latency and at PULSE_LATENCY_MSEC=60. Run it
# by hand on a quiet machine; not a test.
#
#   measure_sync.sh PROBE [--seconds N] [--sounds "wasapi waveout"] [--paths "ddraw gdi"]
#                   [--latencies "default 60"]
set -u
probe=$(realpath "$1")
shift
seconds="" sounds="wasapi waveout" paths="ddraw gdi" latencies="default 60"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift ;;
    --sounds) sounds=$2; shift ;;
    --paths) paths=$2; shift ;;
    --latencies) latencies=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../live/xvfb.sh"
source "$here/../live/pulse.sh"

# The loader and prefix of the probe's bitness (a PE32+ file is 64-bit).
if file -b "$probe" | grep -q 'PE32+'; then
  arch=win64 default_loader=/usr/lib/wine/wine64
else
  arch=win32 default_loader=/usr/lib/wine/wine
fi
export WINELOADER=${WINELOADER:-$default_loader}
wine=$WINELOADER
work=$(mktemp -d)
start_xvfb 1024x768x24 || exit 1
trap 'WINEPREFIX=$work/prefix wineserver -k 2>/dev/null; stop_pulse; kill $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT
export HOME=$work/home WINEPREFIX=$work/prefix WINEARCH=$arch
export WINEDEBUG=-all,+debugstr WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
started=$(date +%s)
WINEDEBUG=-all "$wine" wineboot -i </dev/null >/dev/null 2>&1 || { echo "FAIL: wineboot"; exit 1; }
for key in 'HKCU\Software\Wine\Drivers /v Audio /d pulse' \
           'HKCU\Software\Wine\Explorer /v Desktop /d demo' \
           'HKCU\Software\Wine\Explorer\Desktops /v demo /d 640x480'; do
  # shellcheck disable=SC2086
  WINEDEBUG=-all "$wine" reg add $key /f >/dev/null 2>&1
done
wineserver -w
echo "$arch Wine prefix booted in $(($(date +%s) - started)) s; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

missed=0
for sound in $sounds; do
  for path in $paths; do
    for latency in $latencies; do
      start_pulse || exit 1
      environment=()
      [ "$sound" = waveout ] && environment+=(DEMO_SOUND_WAVEOUT=1)
      [ "$path" = gdi ] && environment+=(DEMO_DISPLAY_GDI=1)
      [ "$latency" != default ] && environment+=("PULSE_LATENCY_MSEC=$latency")
      echo "== $([ "$sound" = waveout ] && echo waveOut || echo WASAPI)," \
        "$([ "$path" = gdi ] && echo GDI || echo DirectDraw), latency $latency;" \
        "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
      env "${environment[@]}" node "$here/sync_listener.cjs" "$wine" "$probe" "$work/run" $seconds ||
        missed=1
      wineserver -k 2>/dev/null
      wineserver -w
      stop_pulse
    done
  done
done
exit $missed
