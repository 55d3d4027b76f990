#!/usr/bin/env bash
# End-to-end tests of the Parambox: livestage runs the demo show on a private X server, 'e' opens
# the Parambox over the paused slide, the mouse paints a step sequence and presses the
# save-settings button, and the files written tell what was done: Data/SETTINGS.BIN of 288,408
# bytes, and the working show Data/PREF.BIN holding the painted steps. A held knob parks the
# pointer, which goes back where the press began on the release or when the page is left; the
# button still down there acts on the sequencer page only once it has been let go.
#
#   tests/e2e/parambox.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# The page's screenshot is kept as BUILD_DIR/e2e-shots/parambox-page.png.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert od stat awk
require_built livestage stage
start_session e2e-parambox

# The demo stage without settings, so the only settings file is the one the button writes.
STAGE="$WORK/stage"
cp -a "$BUILD/stage" "$STAGE"
find "$STAGE/Data" -maxdepth 1 -iname 'settings.bin*' -delete
PREF="$STAGE/Data/PREF.BIN"
SETTINGS="$STAGE/Data/SETTINGS.BIN"

# Frame pixels to screen pixels: the frame is shown doubled below a 32-pixel bar.
screen_x() { echo $(($1 * 2)); }
screen_y() { echo $(($1 * 2 + 32)); }

# Opens the Parambox, paints steps of column 0's sequence graph with 125, then holds the save
# button.
paint_and_save() {
  start_program livestage "$STAGE"
  pass_prompt 40 || return 1
  sleep 1
  hold_keys e
  sleep 1
  shoot || return 1
  mkdir -p "$BUILD/e2e-shots"
  cp "$SHOT" "$BUILD/e2e-shots/parambox-page.png"
  paint_steps 72 140
  sleep 0.5
  xdotool mousemove "$(screen_x 590)" "$(screen_y 30)" mousedown 1
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
  hold_keys p
  sleep 0.5
  end_with_shift_escape
}

case_painted_sequence_and_settings_are_saved() {
  local before
  before=$(longest_run "$PREF" 125)
  paint_and_save || return 1
  if [ ! -f "$SETTINGS" ]; then
    REASON="no Data/SETTINGS.BIN after the save button"
    return 1
  fi
  local size
  size=$(stat -c %s "$SETTINGS")
  if [ "$size" -ne 288408 ]; then
    REASON="Data/SETTINGS.BIN is $size bytes, want 288408"
    return 1
  fi
  local after
  after=$(longest_run "$PREF" 125)
  # 69 steps were painted; passes may skip a few pixels of a fast drag, never most of them.
  if [ "$after" -lt 30 ] || [ "$after" -le "$before" ]; then
    REASON="the working show's longest run of painted steps is $after (was $before)"
    return 1
  fi
}

# The pointer's place on the screen, "x y".
pointer_at() {
  xdotool getmouselocation | sed -E 's/^x:([0-9]+) y:([0-9]+).*/\1 \2/'
}

# Opens the Parambox in a fresh livestage and holds the left button down on column 0's scale
# knob; sets press_x and press_y to the screen point of the press.
press_x=""
press_y=""
hold_the_scale_knob() {
  start_program livestage "$STAGE"
  pass_prompt 40 || return 1
  sleep 1
  hold_keys e
  sleep 1
  press_x=$(screen_x 78)
  press_y=$(screen_y 300)
  xdotool mousemove "$press_x" "$press_y" mousedown 1
}

# A held knob takes the pointer: parked at the frame's centre while the button is down, read as
# motion from there, and put back where the press began when it is released.
case_held_knob_captures_the_pointer() {
  hold_the_scale_knob || return 1
  sleep 0.5
  local held
  held=$(pointer_at)
  if [ "$held" != "$(screen_x 320) $(screen_y 240)" ]; then
    xdotool mouseup 1
    REASON="pointer at $held while the knob is held, want the frame's centre"
    return 1
  fi
  for _ in $(seq 10); do
    xdotool mousemove_relative 0 12
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5
  local released
  released=$(pointer_at)
  if [ "$released" != "$press_x $press_y" ]; then
    REASON="pointer at $released after the release, want $press_x $press_y"
    return 1
  fi
  end_with_shift_escape
}

# Leaving for the sequencer page with 's' while a knob is still held lets the pointer go: it is
# back where the press began at once, not parked at the centre until the Parambox comes back.
case_leaving_with_a_knob_held_lets_the_pointer_go() {
  hold_the_scale_knob || return 1
  sleep 0.5
  hold_keys s
  sleep 0.5
  local left_at
  left_at=$(pointer_at)
  xdotool mouseup 1
  if [ "$left_at" != "$press_x $press_y" ]; then
    REASON="pointer at $left_at on the sequencer page with the button still down, want $press_x $press_y"
    return 1
  fi
  end_with_shift_escape
}

# The sensor knob of column 0 lies over the sequencer page's Cut button, which would empty slide 0
# (its texture is $SLIDE0_TEXTURE). Held through 's' and kept down on the sequencer page for over
# a second, it cuts nothing: slide 0 is still in the working show written when the panel is left.
SLIDE0_TEXTURE='Images\plasma-02.jpg'
case_a_knob_held_across_s_cuts_nothing() {
  local before after
  before=$(count_in "$SLIDE0_TEXTURE" "$PREF")
  if [ "$before" -lt 1 ]; then
    REASON="slide 0's texture is not in the working show to begin with"
    return 1
  fi
  start_program livestage "$STAGE"
  pass_prompt 40 || return 1
  sleep 1
  hold_keys e
  sleep 1
  xdotool mousemove "$(screen_x 110)" "$(screen_y 435)" mousedown 1
  sleep 0.5
  hold_keys s
  sleep 1.5
  xdotool mouseup 1
  sleep 0.5
  hold_keys p
  sleep 0.5
  end_with_shift_escape || return 1
  after=$(count_in "$SLIDE0_TEXTURE" "$PREF")
  if [ "$after" -ne "$before" ]; then
    REASON="the working show names slide 0's texture $after times after the hold, $before before: slide 0 was cut"
    return 1
  fi
}

run_case "a held knob captures the pointer" case_held_knob_captures_the_pointer
run_case "a knob held across 's' cuts nothing on the sequencer page" case_a_knob_held_across_s_cuts_nothing
run_case "leaving the Parambox with a knob held lets the pointer go" case_leaving_with_a_knob_held_lets_the_pointer_go
run_case "a painted sequence and the settings are saved" case_painted_sequence_and_settings_are_saved

finish_cases
