#!/usr/bin/env bash
# A display and a sound server for machines that have neither (CI, a shell over ssh).
#
# Source it, then:
#   headless_start [--private]   make sure DISPLAY answers and a PulseAudio server answers,
#                                starting our own Xvfb and PulseAudio for whichever does not;
#                                --private starts our own even when the caller's servers answer, so
#                                tests never draw on or play through a user's desktop
#   headless_stop                stop only what headless_start started; safe to call twice
#
# headless_start sets an EXIT trap that calls headless_stop (and makes INT/TERM exit through it).
# A caller with cleanup of its own sets its trap after headless_start and calls headless_stop
# from it. Call headless_start in the main shell, not in $(...): the servers and the exported
# variables must outlive the call.

# Kept when the file is sourced again, so what was started is still stopped.
HEADLESS_DIR=${HEADLESS_DIR:-}              # our temporary folder: server logs, PulseAudio's runtime
HEADLESS_XVFB_PID=${HEADLESS_XVFB_PID:-}    # the Xvfb we started, if any
HEADLESS_PULSE_PID=${HEADLESS_PULSE_PID:-}  # the PulseAudio we started, if any

# The first display number tried for our Xvfb; high enough to stay clear of desktops and of the
# usual Xvfb users at :99.
HEADLESS_FIRST_DISPLAY=90

# Whether an X server answers at $1. Bounded so a half-dead server cannot hang the caller.
headless_display_answers() {
  [ -n "$1" ] && timeout 5 xdpyinfo -display "$1" >/dev/null 2>&1
}

# Whether a PulseAudio server answers with the current environment.
headless_pulse_answers() {
  timeout 5 pactl info >/dev/null 2>&1
}

# Waits up to $2 seconds for the command in $3... to succeed while the process $1 lives.
headless_wait_until() {
  local pid=$1 seconds=$2
  shift 2
  local tries=$((seconds * 10))
  while [ "$tries" -gt 0 ]; do
    # Our server must be alive as well as answering: a server that lost its display number to
    # another run exits, while the other run's server answers on that number.
    if ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    if "$@" && kill -0 "$pid" 2>/dev/null; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Display :$1 answers and its lock file names our server $2, not another run's.
headless_display_is_ours() {
  [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")" = "$2" ] && headless_display_answers ":$1"
}

# Starts Xvfb on the first free display number from HEADLESS_FIRST_DISPLAY and exports DISPLAY.
# Xvfb takes the display's lock file itself, so when another run grabs the same number between
# our check and its start, ours exits and we move on to the next number.
headless_start_xvfb() {
  local n=$HEADLESS_FIRST_DISPLAY last=$((HEADLESS_FIRST_DISPLAY + 50)) log pid
  while [ "$n" -le "$last" ]; do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then
      n=$((n + 1))
      continue
    fi
    log="$HEADLESS_DIR/xvfb-$n.log"
    # No -br: the default patterned root makes any part of the screen a window fails to cover
    # show up in screenshots. -noreset: without it the server resets whenever its last client
    # leaves, as it does between two test programs, and a program connecting during that reset
    # is now and then turned away; a desktop never resets while its window manager runs.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$log" 2>&1 &
    pid=$!
    if headless_wait_until "$pid" 10 headless_display_is_ours "$n" "$pid"; then
      HEADLESS_XVFB_PID=$pid
      export DISPLAY=":$n"
      return 0
    fi
    if kill -0 "$pid" 2>/dev/null; then
      # Alive but silent for 10 s: something is wrong beyond a taken number.
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      echo "headless: Xvfb :$n did not answer; its log:" >&2
      cat "$log" >&2
      return 1
    fi
    wait "$pid" 2>/dev/null || true
    n=$((n + 1))
  done
  echo "headless: no free display number in :$HEADLESS_FIRST_DISPLAY..:$last" >&2
  return 1
}

# Starts a private PulseAudio with a null sink as the default and points clients at it. A missing
# sound server is only a warning here: the programs then end at start-up with their sound
# message, and the cases that start them fail with it.
headless_start_pulse() {
  local runtime="$HEADLESS_DIR/pulse" log="$HEADLESS_DIR/pulse.log" pid
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  # Its own HOME and runtime folder keep it away from any user's server, cookie and config; as
  # root it warns that it is not meant to run as root, which is fine for a private daemon.
  HOME="$HEADLESS_DIR" XDG_RUNTIME_DIR="$HEADLESS_DIR" XDG_CONFIG_HOME="$HEADLESS_DIR/config" \
    PULSE_RUNTIME_PATH="$runtime" \
    pulseaudio --daemonize=no -n --exit-idle-time=-1 \
    --load="module-native-protocol-unix auth-anonymous=1" \
    --load="module-null-sink sink_name=null" --load=module-always-sink >"$log" 2>&1 &
  pid=$!
  export PULSE_RUNTIME_PATH="$runtime"
  export PULSE_SERVER="unix:$runtime/native"
  export PULSE_COOKIE="$HEADLESS_DIR/pulse-cookie"  # so clients do not write one into HOME
  if ! headless_wait_until "$pid" 10 headless_pulse_answers; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset PULSE_RUNTIME_PATH PULSE_SERVER PULSE_COOKIE
    echo "headless: warning: could not start PulseAudio; carrying on without sound. Its log:" >&2
    cat "$log" >&2
    return 0
  fi
  HEADLESS_PULSE_PID=$pid
  timeout 5 pactl set-default-sink null >/dev/null 2>&1 ||
    echo "headless: warning: could not make the null sink the default" >&2
}

headless_start() {
  local private=0
  case "${1:-}" in
    --private) private=1 ;;
    "") ;;
    *)
      echo "headless_start: unknown option $1" >&2
      return 2
      ;;
  esac
  if [ -z "$HEADLESS_DIR" ]; then
    HEADLESS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/headless.XXXXXX")
  fi
  trap headless_stop EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  if [ "$private" -eq 1 ] || ! headless_display_answers "${DISPLAY:-}"; then
    headless_start_xvfb || return 1
  fi
  if [ "$private" -eq 1 ] || ! headless_pulse_answers; then
    headless_start_pulse
  fi
  return 0
}

# Stops a process we started: TERM, a short grace, then KILL.
headless_kill() {
  local pid=$1 tries=20
  kill "$pid" 2>/dev/null || return 0
  while [ "$tries" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    tries=$((tries - 1))
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

headless_stop() {
  if [ -n "$HEADLESS_PULSE_PID" ]; then
    headless_kill "$HEADLESS_PULSE_PID"
    HEADLESS_PULSE_PID=""
  fi
  if [ -n "$HEADLESS_XVFB_PID" ]; then
    headless_kill "$HEADLESS_XVFB_PID"
    HEADLESS_XVFB_PID=""
  fi
  if [ -n "$HEADLESS_DIR" ]; then
    rm -rf "$HEADLESS_DIR"
    HEADLESS_DIR=""
  fi
}
