#!/usr/bin/env bash
# End-to-end tests of the sequencer page: after the prompt the page opens drawn from the
# generated skin; a texture dragged from the resource browser onto the effect-input window
# is in the working show Data/PREF.BIN once the page is left with 'P'; of the Full Screen
# button's presses only the left button's leaves the page; and while musicstage plays its demo
# track, the opened help box shows its dark lines on a light page and the spectrum shows lit bars.
#
#   tests/e2e/panel.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# The page's screenshots are kept as BUILD_DIR/e2e-shots/sequencer-page.png and
# BUILD_DIR/e2e-shots/sequencer-help.png.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert
require_built livestage musicstage stage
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

# A frame rectangle "w h x y" (both ends included: x0 y0 x1 y1) as the screen's crop geometry.
screen_rect() {
  echo "$(( ($3 - $1 + 1) * 2 ))x$(( ($4 - $2 + 1) * 2 ))+$(screen_x "$1")+$(screen_y 0 "$2")"
}

# Pixels of a screen rectangle of the last screenshot that pass an fx test of the channels r, g, b.
count_pixels() {
  convert "$SHOT" -crop "$1" +repage -fx "$2" -channel R -separate -format '%[fx:round(mean*w*h)]' info:
}

# The help box's lines 2 to 4 (frame x 419..620, y 288..333): the page behind them is light and
# the dark navy (0, 0, 40) text is there.
HELP_LINES=$(screen_rect 419 288 620 333)
help_lines_show() {
  shoot || return 1
  local light dark
  light=$(count_pixels "$HELP_LINES" 'min(r,min(g,b)) > 0.75 ? 1 : 0')
  dark=$(count_pixels "$HELP_LINES" 'r < 0.25 && g < 0.25 && b < 0.4 ? 1 : 0')
  HELP_COUNTS="$light light and $dark dark pixels"
  [ "$light" -ge 20000 ] && [ "$dark" -ge 200 ]
}

# The spectrum's bands (frame x 42..233, rows 264..326): coloured bar pixels, not the white
# oscilloscope trace that crosses them.
SPECTRUM=$(screen_rect 42 264 233 326)
spectrum_shows() {
  shoot || return 1
  BARS=$(count_pixels "$SPECTRUM" 'max(r,max(g,b)) > 0.5 && min(r,min(g,b)) < 0.4 ? 1 : 0')
  [ "$BARS" -ge 24 ]
}

case_help_box_and_spectrum_show() {
  start_program musicstage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  wait_screen 10 page_shows_the_skin "the sequencer page did not open" || return 1
  # A click in the help box opens it (a click seen by two passes a delay apart toggles it twice,
  # so it is tried again); the pointer then rests on the bass sensor, whose help entry has two
  # lines of text.
  HELP_COUNTS="nothing"
  local try
  for try in 1 2 3 4 5 6; do
    xdotool mousemove "$(screen_x 500)" "$(screen_y 0 300)" mousedown 1
    sleep 0.05
    xdotool mouseup 1
    xdotool mousemove "$(screen_x 270)" "$(screen_y 0 300)"
    sleep 0.8
    help_lines_show && break
    if [ "$try" -eq 6 ]; then
      REASON="no help lines on a light page after 6 clicks in the help box ($HELP_COUNTS)"
      return 1
    fi
  done
  mkdir -p "$BUILD/e2e-shots"
  cp "$SHOT" "$BUILD/e2e-shots/sequencer-help.png"
  BARS=0
  if ! wait_screen 10 spectrum_shows "no spectrum bars while the music plays"; then
    REASON="$REASON ($BARS bar pixels)"
    return 1
  fi
  end_with_shift_escape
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
run_case "the help box's lines and the spectrum's bars show while the music plays" case_help_box_and_spectrum_show

finish_cases
