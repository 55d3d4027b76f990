#!/usr/bin/env bash
# End-to-end test of livestage's input latency on a private PulseAudio: livestage records the
# null sink "tone" through its monitor and plays what it hears on the default sink "null". After
# a long wait at the start-up prompt (what a new user does), bursts of a tone played into "tone"
# must come out of livestage on "null" within a fraction of a second: nothing recorded while the
# prompt waited may still be queued.
#
#   tests/e2e/latency.sh BUILD_DIR
#
# Prints PASS/FAIL per case, the measured delay, and a final "N passed, M failed"; exits non-zero
# on any failure. Every wait is bounded.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert pulseaudio pactl
require_built livestage e2e_latency_probe
start_session latency-e2e

if [ -n "$HEADLESS_PULSE_PID" ]; then
  timeout 5 pactl load-module module-null-sink sink_name=tone >/dev/null
fi
export PULSE_SOURCE=tone.monitor

LATEST_MS=250  # the most a tone may lag: input, one mixed block, the output's buffer

# $1 seconds at the prompt, then the delay from "tone" to livestage's output, median of 5 bursts.
case_input_stays_live() {
  local wait=$1 ms
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="no PulseAudio server could be started"
    return 1
  fi
  cp -a "$BUILD/stage" "$WORK/stage-$wait"
  start_program livestage "$WORK/stage-$wait"
  wait_window || return 1
  wait_screen 15 prompt_shown "no prompt on screen" || return 1
  sleep "$wait"
  right_click
  wait_screen 5 prompt_gone "prompt still on screen after the right click" || return 1
  sleep 1
  if ! ms=$(timeout -k 2 30 "$BUILD/e2e_latency_probe" tone null.monitor 5 2>"$WORK/probe.err"); then
    REASON="the tone did not come out: $(tr '\n' ' ' <"$WORK/probe.err")"
    return 1
  fi
  echo "  tone to output after ${wait} s at the prompt: ${ms} ms"
  if [ "$ms" -gt "$LATEST_MS" ]; then
    REASON="the tone came out ${ms} ms late, more than ${LATEST_MS} ms"
    return 1
  fi
  end_with_shift_escape
}

run_case "input stays live after 1 s at the prompt" case_input_stays_live 1
run_case "input stays live after 6 s at the prompt" case_input_stays_live 6

finish_cases
