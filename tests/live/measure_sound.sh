#!/usr/bin/env bash
# How the picture keeps to the sound: runs the sound probe (the show with the
# Linux backends, in its own Xvfb, against a private PulseAudio server with a
# null sink) on the sound server's stream and on SDL's audio, at the server's
# default latency and at PULSE_LATENCY_MSEC=30, 60 and 100, and prints the
# probe's figures and which goals each run met. Run it on a quiet machine;
# --busy runs two busy loops beside the show, one per core of a 2-core machine.
#
#   measure_sound.sh PROBE [--seconds N] [--busy] [--paths "server sdl"] [--latencies "default 30 60 100"]
set -u
probe=$1
shift
seconds=() busy=0 paths="server sdl" latencies="default 30 60 100"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=(--seconds "$2"); shift ;;
    --busy) busy=1 ;;
    --paths) paths=$2; shift ;;
    --latencies) latencies=$2; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
here=$(dirname "$0")
source "$here/xvfb.sh"
source "$here/pulse.sh"
start_xvfb 1024x768x24 || exit 1
loops=()
# (after start_xvfb, whose own EXIT trap this replaces)
trap 'kill "${loops[@]}" 2>/dev/null; stop_pulse; kill $XVFB_PID 2>/dev/null' EXIT
if [ $busy -eq 1 ]; then
  for _ in 1 2; do
    (while :; do :; done) &
    loops+=($!)
  done
fi

missed=0
for path in $paths; do
  for latency in $latencies; do
    start_pulse || exit 1
    environment=()
    [ "$path" = sdl ] && environment+=(DEMO_SOUND_SDL=1)
    [ "$latency" != default ] && environment+=("PULSE_LATENCY_MSEC=$latency")
    echo "== $([ "$path" = sdl ] && echo "SDL's audio" || echo "the sound server's stream"), latency $latency$([ $busy -eq 1 ] && echo ", two busy loops")"
    env "${environment[@]}" "$probe" "${seconds[@]}" --goals 2>&1 | grep -v '^Display:' || missed=1
    stop_pulse
  done
done
exit $missed
