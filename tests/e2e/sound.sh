#!/usr/bin/env bash
# End-to-end tests of the sound layer on a real sound server: a private PulseAudio with two null
# sinks. One instance of e2e_sound_tone plays a tone file into the sink "tone" while another
# records that sink's monitor the way livestage records its input (its own output goes to the
# other sink, so nothing feeds back) and waits for the tone in the spectrum and the sample ring.
#
#   tests/e2e/sound.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# Every wait is bounded.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
TONE="$BUILD/e2e_sound_tone"
if [ ! -x "$TONE" ]; then
  echo "missing $TONE: build everything first (cmake --build $BUILD)" >&2
  exit 2
fi
for tool in pulseaudio pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps" >&2
    exit 2
  fi
done

# shellcheck source=scripts/headless.sh
source "$ROOT/scripts/headless.sh"
headless_start --private

WORK=$(mktemp -d "${TMPDIR:-/tmp}/sound-e2e.XXXXXX")
LISTENER=""  # the recording instance while it runs
REASON=""
passed=0
failed=0

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  if [ -n "$LISTENER" ]; then
    kill "$LISTENER" 2>/dev/null || true
    wait "$LISTENER" 2>/dev/null || true
  fi
  headless_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -n "$HEADLESS_PULSE_PID" ]; then
  timeout 5 pactl load-module module-null-sink sink_name=tone >/dev/null
fi

# Runs e2e_sound_tone in the work folder, bounded; its stderr ends up in $WORK/stderr.
tone() {
  (cd "$WORK" && timeout -k 2 20 "$TONE" "$@") 2>"$WORK/stderr"
}

needs_server() {
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="no PulseAudio server could be started"
    return 1
  fi
}

# The library starts on the server's default devices.
case_starts_on_the_server() {
  needs_server || return 1
  local status=0
  tone init || status=$?
  if [ "$status" -ne 0 ]; then
    REASON="init ended with $status: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
}

# A tone file ($1 at $2 Hz) played into the sink "tone" shows up in what a second instance records
# from its monitor: the spectrum peaks in the tone's bin and the sample ring holds it.
case_recorded_tone_reaches_the_sensors() {
  local file=$1 hz=$2 status=0
  needs_server || return 1
  if ! tone write "$file" "$hz"; then
    REASON="could not write $file: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
  (cd "$WORK" && PULSE_SOURCE=tone.monitor timeout -k 2 20 "$TONE" listen "$hz" 10) \
    >"$WORK/listen.out" 2>"$WORK/listen.err" &
  LISTENER=$!
  sleep 0.5
  if ! PULSE_SINK=tone tone play "$file"; then
    REASON="playing $file failed: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
  wait "$LISTENER" || status=$?
  LISTENER=""
  if [ "$status" -ne 0 ]; then
    REASON="listener ended with $status: $(tr '\n' ' ' <"$WORK/listen.err")"
    return 1
  fi
}

# Without a reachable sound server and without a sound card the library does not start, and
# says so at once instead of hanging.
case_no_server_no_start() {
  local status=0
  (cd "$WORK" && PULSE_SERVER=unix:/nonexistent timeout -k 2 20 "$TONE" init) 2>"$WORK/stderr" || status=$?
  # A machine with a sound card may still start on the card itself.
  if [ "$status" -eq 0 ] && grep -qs '^ *[0-9]' /proc/asound/cards; then
    return 0
  fi
  if [ "$status" -ne 3 ]; then
    REASON="init without a server ended with $status, want 3: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
}

run_case() {
  local name=$1
  shift
  REASON=""
  if "$@"; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: ${REASON:-unknown}"
    failed=$((failed + 1))
  fi
}

run_case "sound library starts on PulseAudio" case_starts_on_the_server
run_case "recorded WAV tone reaches the spectrum and the ring" case_recorded_tone_reaches_the_sensors tone.wav 1000
run_case "recorded MP3 tone reaches the spectrum and the ring" case_recorded_tone_reaches_the_sensors tone.mp3 2000
run_case "no sound server: the library does not start" case_no_server_no_start

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
