#!/usr/bin/env bash
# What the real program costs on a screen: starts it under its own Xvfb at
# 1024x768 and at 1920x1080, sound on SDL's dummy driver, and prints for each
# - CPU per frame of the show's process (all its threads, sound included) and
#   of the X server, over SECONDS seconds of the show;
# - resident memory of the show's process, anonymous and file-backed;
# - the time from start to the first present;
# - the median and 99th percentile of the interval between presents;
# - the floor: a plain memset of the frame's output bytes (width x height x 4).
# On 1024x768 it checks the goals for an otherwise idle machine and exits 1
# when one is missed: CPU per frame at most 15 memsets, resident memory at
# most 25 MB, first present within 200 ms, 99th percentile within 1 ms of
# 1/60 s. A busy machine misses them; the figures say by how much.
#
#   measure_display.sh DEMO PRESENT_PROBE_LIB MEMSET_FLOOR [SECONDS] [SIZES...]
set -u
demo=$1 probe=$2 floor_tool=$3
seconds=${4:-20}
shift $(($# < 4 ? $# : 4))
sizes=("${@:-1024x768}")
[ $# -eq 0 ] && sizes=(1024x768 1920x1080)
source "$(dirname "$0")/xvfb.sh"

tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1000 / hz }')
work=$(mktemp -d)
xvfb_pid="" demo_pid=""
trap 'kill $demo_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

# utime + stime of PID (all its threads), in clock ticks.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# "anon file" resident kilobytes of PID.
resident_kb() {
  awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } /^RssShmem:/ { s = $2 }
       END { print a, f + s }' "/proc/$1/status"
}

missed=0
for size in "${sizes[@]}"; do
  width=${size%x*} height=${size#*x}
  floor_us=$("$floor_tool" $((width * height * 4)))

  : >"$work/number"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/number" >/dev/null 2>&1 &
  xvfb_pid=$!
  n=$(xvfb_display_number "$work/number" $xvfb_pid) || exit 1
  export DISPLAY=":$n"

  start=$EPOCHREALTIME
  PRESENT_LOG="$work/presents" LD_PRELOAD="$probe" DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" 2>"$work/stderr" &
  demo_pid=$!
  # Start-up and the black pause; then the show runs.
  sleep 3
  if ! kill -0 $demo_pid 2>/dev/null; then
    echo "FAIL: the program ended early: $(cat "$work/stderr")"
    exit 1
  fi
  from=$EPOCHREALTIME demo_from=$(cpu_ticks $demo_pid) x_from=$(cpu_ticks $xvfb_pid)
  sleep "$seconds"
  to=$EPOCHREALTIME demo_to=$(cpu_ticks $demo_pid) x_to=$(cpu_ticks $xvfb_pid)
  read -r anon_kb file_kb < <(resident_kb $demo_pid)

  xdotool key Escape
  for i in $(seq 1 100); do kill -0 $demo_pid 2>/dev/null || break; sleep 0.05; done
  kill $demo_pid 2>/dev/null
  wait $demo_pid 2>/dev/null
  kill $xvfb_pid 2>/dev/null
  wait $xvfb_pid 2>/dev/null
  demo_pid="" xvfb_pid=""

  echo "$size ($(grep -m1 -i '^display' "$work/stderr" || echo 'the display says nothing of its path'))"
  # The intervals between presents inside the measured span, sorted.
  awk -v from="${from/./}" -v to="${to/./}" \
    'NR > 1 && prev >= from && $1 <= to { print ($1 - prev) / 1000 } { prev = $1 }' \
    "$work/presents" | sort -n >"$work/intervals"
  first_us=$(head -1 "$work/presents")
  awk -v first="$(((${first_us:-0} - ${start/./}) / 1000))" -v span="$(((${to/./} - ${from/./}) / 1000))" \
      -v demo_ticks=$((demo_to - demo_from)) -v x_ticks=$((x_to - x_from)) -v tick="$tick_ms" \
      -v anon="$anon_kb" -v file="$file_kb" -v floor="$floor_us" -v bytes=$((width * height * 4)) \
      -v check=$([ "$size" = 1024x768 ] && echo 1 || echo 0) '
    { gap[NR] = $1 }
    function goal(ok, text) {
      if (!check) return
      printf "  %-4s %s\n", ok ? "met" : "MISS", text
      if (!ok) missed = 1
    }
    END {
      n = NR
      if (n == 0) { print "  no present seen"; exit 2 }
      median = gap[int((n + 1) / 2)]
      p99 = gap[int(n * 0.99 + 0.5)]
      cpu = demo_ticks * tick / n
      xcpu = x_ticks * tick / n
      rss = (anon + file) / 1024
      printf "  presents: %d in %.1f s (%.1f a second)\n", n, span / 1000, n * 1000 / span
      printf "  CPU per frame: show %.2f ms (%.1f x memset), X server %.2f ms\n", cpu, cpu * 1000 / floor, xcpu
      printf "  memset of %d bytes: %.1f us\n", bytes, floor
      printf "  resident: %.1f MB (anonymous %.1f MB, file-backed %.1f MB)\n", rss, anon / 1024, file / 1024
      printf "  first present: %d ms after start\n", first
      printf "  interval between presents: median %.2f ms, p99 %.2f ms\n", median, p99
      goal(cpu * 1000 <= 15 * floor, "CPU per frame at most 15 x memset")
      goal(rss <= 25, "resident memory at most 25 MB")
      goal(first <= 200, "first present within 200 ms")
      goal(p99 <= 1000 / 60 + 1 && p99 >= 1000 / 60 - 1, "p99 interval within 1 ms of 16.67 ms")
      exit missed
    }' "$work/intervals" || missed=1
done
exit $missed
