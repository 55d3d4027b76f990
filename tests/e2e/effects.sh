#!/usr/bin/env bash
# End-to-end tests of the effects on screen: livestage plays a one-slide show of "Zoocillo" on a
# private X server and PulseAudio, recording the null sink "tone" through its monitor. The slide
# hides everything but the crisp oscilloscope trace in front of a still picture, so the trace's
# pixels can be counted: a flat line while the recorded sink is silent, a trace that swings many
# rows up and down while a tone plays into it.
#
#   tests/e2e/effects.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# Every wait is bounded.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert pulseaudio pactl od stat
require_built livestage stage
start_session effects-e2e

if [ -n "$HEADLESS_PULSE_PID" ]; then
  timeout 5 pactl load-module module-null-sink sink_name=tone >/dev/null
fi
# livestage records the sink "tone", never the default sink its own output goes to.
export PULSE_SOURCE=tone.monitor

# The working show a first run writes without one (every slide empty, no names, no sequences,
# no text) and where slide 0's fields lie in it: effect number, duration, colour layers and the
# parameter values and scales (int32 each, 24 a slide).
SMALLEST_SHOW=72732
EFFECT_AT=4868
DURATION_AT=5124
COLORS_AT=5380
VALUES_AT=6420
SCALES_AT=26676

# The screen shows the frame doubled at 1280x960 between two bars; the trace is magenta.
FRAME_AREA=1280x960+0+32
TRACE_COLOR='#ff00ff'
FLAT_AT_MOST=4000      # trace pixels of a flat line: about 320 columns, each 2x2 on screen
MOVING_FACTOR=4        # a swinging trace covers at least this many times the flat line's pixels

needs_server() {
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="no PulseAudio server could be started"
    return 1
  fi
}

# --- the show ---

# Writes the int32 $3 over file $1 at offset $2, little-endian; $4 bytes of it (4 unless given).
patch_le() {
  local v=$3 bytes=${4:-4} escaped="" i
  for ((i = 0; i < bytes; i++)); do escaped+=$(printf '\\x%02x' $(((v >> (8 * i)) & 255))); done
  # shellcheck disable=SC2059  # the escapes are the data
  printf "$escaped" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# Slide 0 becomes "Zoocillo" (effect number 1), playing for good: both traces (Oscillo 2), the
# sprite 1020 pixels wide over the whole frame, opaque (Black on), drawn after trace A (Ordering
# 1), so each frame is the still sprite zoomed through the wave map with trace B on top, 320
# columns wide and 256 rows high, in magenta.
make_scope_show() {
  local show=$1 p
  patch_le "$show" "$EFFECT_AT" 1
  patch_le "$show" "$DURATION_AT" 4096
  patch_le "$show" "$COLORS_AT" 0 2                  # colour 0, trace A (hidden): black
  patch_le "$show" $((COLORS_AT + 2)) $((0xF81F)) 2  # colour 1, trace B: magenta
  local values=(255 255 128 128 128 0 128 255 255 255 255)
  for p in "${!values[@]}"; do patch_le "$show" $((VALUES_AT + 4 * p)) "${values[$p]}"; done
  for p in 0 1 2 3 4 5 6 7 8 9 10; do patch_le "$show" $((SCALES_AT + 4 * p)) 5; done
  patch_le "$show" $((SCALES_AT + 4)) 7              # Zoom at scale 7: 1020
}

# --- the screen ---

# Pixels of the frame in the trace colour on the last screenshot.
trace_pixels() {
  convert "$SHOT" -crop "$FRAME_AREA" +repage -fuzz 12% -fill black +opaque "$TRACE_COLOR" \
    -fill white -opaque "$TRACE_COLOR" -colorspace Gray -format '%[fx:round(mean*w*h)]' info:
}

# The show fills the screen (the panel page, which start-up opens, is gone): the corner of the
# frame that the panel's preview never covers shows the sprite's picture, not black.
show_full_screen() {
  shoot && [ "$(convert "$SHOT" -crop 400x300+860+680 +repage -colorspace Gray -format '%[fx:mean>0.1]' info:)" = 1 ]
}

# The largest trace count of three screenshots, a moment apart.
most_trace_pixels() {
  local most=0 n count
  for n in 1 2 3; do
    sleep 0.4
    shoot || return 1
    count=$(trace_pixels)
    [ "$count" -gt "$most" ] && most=$count
  done
  echo "$most"
}

# --- cases ---

# Starts livestage in the stage folder $1 on the scope show and leaves the sequencer page, which
# start-up opens, for the full-screen show.
start_scope_show() {
  start_program livestage "$1"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1.5
  hold_keys p
  wait_screen 5 show_full_screen "the show is not full screen after P"
}

# The trace is a flat line while the recorded sink is silent and swings while a tone plays into
# it. The tone plays from before the start: a sink that starts playing only while the program
# records is not heard at once.
case_zoocillo_trace_follows_the_input() {
  needs_server || return 1
  local stage="$WORK/livestage" show flat moving module
  cp -a "$BUILD/stage" "$stage"
  show="$stage/Data/PREF.BIN"
  rm -f "$show"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  end_with_shift_escape || return 1
  if [ ! -f "$show" ] || [ "$(stat -c %s "$show")" -ne "$SMALLEST_SHOW" ]; then
    REASON="the first run did not write the smallest working show"
    return 1
  fi
  make_scope_show "$show"

  start_scope_show "$stage" || return 1
  flat=$(most_trace_pixels) || return 1
  end_with_shift_escape || return 1
  if [ "$flat" -lt 100 ] || [ "$flat" -gt "$FLAT_AT_MOST" ]; then
    REASON="in silence the trace covers $flat pixels, want a flat line (100..$FLAT_AT_MOST)"
    return 1
  fi

  module=$(timeout 5 pactl load-module module-sine sink=tone frequency=1000)
  if start_scope_show "$stage" && sleep 1 && moving=$(most_trace_pixels); then
    timeout 5 pactl unload-module "$module" || true
  else
    timeout 5 pactl unload-module "$module" || true
    return 1
  fi
  if [ "$moving" -lt $((flat * MOVING_FACTOR)) ]; then
    REASON="with a tone on the input the trace covers $moving pixels, want at least $MOVING_FACTOR x the $flat of silence"
    return 1
  fi
  end_with_shift_escape
}

run_case "Zoocillo's trace is flat in silence and moves with a tone" case_zoocillo_trace_follows_the_input

finish_cases
