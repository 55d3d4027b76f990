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

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_built e2e_sound_tone
require_tools pulseaudio pactl
start_session sound-e2e
TONE="$BUILD/e2e_sound_tone"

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
  local file=$1 hz=$2
  needs_server || return 1
  if ! tone write "$file" "$hz"; then
    REASON="could not write $file: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
  # The listener is the program under test: a failed case or the exit stops it.
  (cd "$WORK" && PULSE_SOURCE=tone.monitor timeout -k 2 20 "$TONE" listen "$hz" 10) \
    >"$WORK/listen.out" 2>"$WORK/listen.err" &
  PID=$!
  sleep 0.5
  if ! PULSE_SINK=tone tone play "$file"; then
    REASON="playing $file failed: $(tr '\n' ' ' <"$WORK/stderr")"
    return 1
  fi
  reap
  if [ "$STATUS" -ne 0 ]; then
    REASON="listener ended with $STATUS: $(tr '\n' ' ' <"$WORK/listen.err")"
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

run_case "sound library starts on PulseAudio" case_starts_on_the_server
run_case "recorded WAV tone reaches the spectrum and the ring" case_recorded_tone_reaches_the_sensors tone.wav 1000
run_case "recorded MP3 tone reaches the spectrum and the ring" case_recorded_tone_reaches_the_sensors tone.mp3 2000
run_case "no sound server: the library does not start" case_no_server_no_start

finish_cases
