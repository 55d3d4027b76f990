#!/usr/bin/env bash
# End-to-end tests of the sequencer page: after the prompt the page opens drawn from the
# generated skin, a texture dragged from the resource browser onto the effect-input window
# is in the working show Data/PREF.BIN once the page is left with 'P', and of the Full Screen
# button's presses only the left button's leaves the page.
#
#   tests/e2e/panel.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# The page's screenshot is kept as BUILD_DIR/e2e-shots/sequencer-page.png.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert
require_built livestage stage
start_session e2e-panel

STAGE="$WORK/stage"
cp -a "$BUILD/stage" "$STAGE"
PREF="$STAGE/Data/PREF.BIN"

# Frame pixel (x, y) on the screen: the frame is doubled, 32-pixel bars above.
screen_x() { echo $(($1 * 2)); }
screen_y() { echo $(($2 * 2 + 32)); }

# The button row's faces (frame x 30..419, y 431..462) against the generated normal skin, as the
# mean difference of the channels in percent.
skin_difference() {
  convert "$STAGE/Data/skin.jpg" -crop 390x32+30+431 +repage -scale 200% "$WORK/skin-row.png"
  convert "$SHOT" -crop 780x64+60+894 +repage "$WORK/shot-row.png"
  convert "$WORK/skin-row.png" "$WORK/shot-row.png" -compose difference -composite -colorspace gray \
    -format '%[fx:round(mean*1000)/10]' info:
}

page_shows_the_skin() {
  shoot && [ "$(echo "$(skin_difference) < 4" | bc)" -eq 1 ]
}

# Occurrences of a name in the working show.
count_name() {
  { grep -a -o -F "$1" "$PREF" 2>/dev/null || true; } | wc -l
}

drag() {
  xdotool mousemove "$(screen_x "$1")" "$(screen_y "$1" "$2")" mousedown 1
  sleep 0.4
  xdotool mousemove "$(screen_x $(( ($1 + $3) / 2 )))" "$(screen_y 0 $(( ($2 + $4) / 2 )))"
  sleep 0.2
  xdotool mousemove "$(screen_x "$3")" "$(screen_y "$3" "$4")"
  sleep 0.4
  xdotool mouseup 1
  sleep 0.5
}

case_page_opens_from_the_generated_skin() {
  start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  if ! wait_screen 10 page_shows_the_skin "the sequencer page does not show the generated skin"; then
    return 1
  fi
  mkdir -p "$BUILD/e2e-shots"
  cp "$SHOT" "$BUILD/e2e-shots/sequencer-page.png"
  end_with_shift_escape
}

case_dragged_texture_is_saved() {
  local name before after
  # The browser lists Images\ in name order; its first cell holds the first picture.
  name="Images\\$(cd "$STAGE/Images" && ls -1 | LC_ALL=C sort -f | head -n 1)"
  before=$(count_name "$name")
  start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  wait_screen 10 page_shows_the_skin "the sequencer page did not open" || return 1
  # Browser cell 0 is centred at (532, 72), input cell 0 at (377, 72).
  drag 532 72 377 72
  hold_keys p
  sleep 0.5
  end_with_shift_escape || return 1
  after=$(count_name "$name")
  if [ "$after" -le "$before" ]; then
    REASON="$name is in the working show $after times, as before the drag ($before)"
    return 1
  fi
}

# Presses the Full Screen button (frame 50, 446) with the given buttons, the right one down first
# and up last, as a performer's chord would be.
press_full_screen() {
  local down="" up="" b
  for b in "$@"; do down="$down mousedown $b"; up="mouseup $b $up"; done
  # shellcheck disable=SC2086  # the button words are meant to split
  xdotool mousemove "$(screen_x 50)" "$(screen_y 50 446)" $down
  sleep 0.4
  # shellcheck disable=SC2086
  xdotool $up
  sleep 1
}

case_only_the_left_button_leaves_from_full_screen() {
  start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  wait_screen 10 page_shows_the_skin "the sequencer page did not open" || return 1
  # Every departure writes the working show: its absence shows the page was not left.
  rm -f "$PREF"
  local buttons
  for buttons in "3" "3 1"; do
    # shellcheck disable=SC2086
    press_full_screen $buttons
    if [ -e "$PREF" ] || ! page_shows_the_skin; then
      REASON="Full Screen with button(s) $buttons left the sequencer page"
      return 1
    fi
  done
  press_full_screen 1
  if [ ! -e "$PREF" ]; then
    REASON="Full Screen with the left button did not leave the sequencer page"
    return 1
  fi
  end_with_shift_escape
}

run_case "the sequencer page opens after the prompt, drawn from the generated skin" case_page_opens_from_the_generated_skin
run_case "a texture dragged onto the effect-input window is saved when the page is left" case_dragged_texture_is_saved
run_case "only the left button on Full Screen leaves the sequencer page" case_only_the_left_button_leaves_from_full_screen

finish_cases
