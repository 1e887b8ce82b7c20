# A private PulseAudio server for a live test or a measurement: a null sink
# that plays in real time stands in for the sound card, on a socket of its
# own, so nothing reaches or comes from any other server on the machine.
# Needs pulseaudio and pactl (pulseaudio-utils).

# Starts it and waits until it answers; sets PULSE_SERVER (and the runtime and
# state paths the server and its clients use) and PULSE_PID. The caller stops
# it with stop_pulse. Root may run it only with the warning it prints.
start_pulse() {
  PULSE_DIR=$(mktemp -d)
  mkdir -p -m 700 "$PULSE_DIR/runtime" "$PULSE_DIR/state"
  export XDG_RUNTIME_DIR=$PULSE_DIR/runtime
  export PULSE_RUNTIME_PATH=$PULSE_DIR/runtime
  export PULSE_STATE_PATH=$PULSE_DIR/state
  export PULSE_SERVER=unix:$PULSE_DIR/runtime/native
  launch_pulse
}

# Starts the server again on the same socket, once the one before has gone
# (as a desktop restarts it), and waits until it answers.
restart_pulse() {
  launch_pulse
}

launch_pulse() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=false \
    --disallow-exit -L module-null-sink \
    -L "module-native-protocol-unix socket=$PULSE_DIR/runtime/native auth-anonymous=1" \
    </dev/null >"$PULSE_DIR/log" 2>&1 &
  PULSE_PID=$!
  local i
  for i in $(seq 1 200); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "PulseAudio did not start: $(cat "$PULSE_DIR/log")" >&2
  return 1
}

stop_pulse() {
  [ -n "${PULSE_PID:-}" ] && kill -CONT "$PULSE_PID" 2>/dev/null && kill "$PULSE_PID" 2>/dev/null
  [ -n "${PULSE_PID:-}" ] && wait "$PULSE_PID" 2>/dev/null
  PULSE_PID=""
  [ -n "${PULSE_DIR:-}" ] && rm -rf "$PULSE_DIR"
}
