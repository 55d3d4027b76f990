#!/usr/bin/env bash
# End-to-end tests of show editing on the sequencer page through the real dialogs: a pattern saved
# through the file chooser and loaded back undoes a cut, and a text typed into the one-line input
# is in the working show Data/PREF.BIN once the page is left with 'P'.
#
#   tests/e2e/editing.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert
require_built livestage stage
start_session e2e-editing

STAGE="$WORK/stage"
PREF="$STAGE/Data/PREF.BIN"

# A fresh copy of the generated stage for each case.
fresh_stage() {
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
}

answer_chooser() {
  type_file_name "$1"
  confirm_dialog
}

answer_input() {
  type_input_line "$1"
  confirm_dialog
}

open_page() {
  start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
}

case_saved_pattern_loads_back() {
  fresh_stage
  local name="Images\\plasma-02.jpg" saved="$STAGE/zz-show.ptr" before after
  before=$(count_in "$name" "$PREF")
  open_page || return 1
  click_at 368 446 1  # Save Pattern
  wait_dialog "Saving Pattern" || return 1
  if [ "$(xdotool getwindowname "$DIALOG")" != "Saving Pattern" ]; then
    REASON="the chooser is titled '$(xdotool getwindowname "$DIALOG")'"
    return 1
  fi
  answer_chooser "zz-show.ptr" || return 1
  sleep 0.5
  if [ ! -s "$saved" ] || [ "$(count_in "$name" "$saved")" -ne "$before" ]; then
    REASON="the saved pattern is missing or does not hold the show's names"
    return 1
  fi
  click_at 118 446 1  # Cut slide 0, whose texture is $name
  click_at 333 446 1  # Load Pattern
  wait_dialog "Loading Pattern" || return 1
  answer_chooser "zz-show.ptr" || return 1
  sleep 0.5
  hold_keys p
  sleep 0.5
  end_with_shift_escape || return 1
  after=$(count_in "$name" "$PREF")
  if [ "$after" -ne "$before" ]; then
    REASON="the working show names $name $after times after loading the pattern back, $before before"
    return 1
  fi
}

case_typed_text_is_saved() {
  fresh_stage
  local text="Typed on stage 42"
  open_page || return 1
  click_at 579 224 1  # the Text tab
  click_at 400 44 3   # line 0 of the line list: the text entry
  wait_dialog "text entry" || return 1
  answer_input "$text" || return 1
  sleep 0.5
  hold_keys p
  sleep 0.5
  end_with_shift_escape || return 1
  if [ "$(count_in "$text" "$PREF")" -lt 1 ]; then
    REASON="'$text' is not in the working show"
    return 1
  fi
}

run_case "a pattern saved through the file chooser loads back over a cut" case_saved_pattern_loads_back
run_case "a text typed into the input box is in the saved show" case_typed_text_is_saved

finish_cases
