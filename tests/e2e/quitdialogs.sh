#!/usr/bin/env bash
# End-to-end tests of a quit signal while one of the program's dialogs is open: after an edit,
# Save Pattern's file chooser on page 1, Save Effect's on the Parambox and the Text tab's input
# box are each open with something typed into them, or the chooser's Favorites menu is pulled
# down, when SIGTERM, SIGINT or SIGHUP arrives. The
# dialog closes as if cancelled (nothing typed is saved), the program ends within a few seconds
# with status 0, the edit is in the working show Data/PREF.BIN, and no temporary file is left.
# The message box is covered by the dialog layer's own test, run here on this X server.
#
#   tests/e2e/quitdialogs.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert od awk
require_built livestage unit_tests stage
start_session e2e-quitdialogs

STAGE="$WORK/stage"
PREF="$STAGE/Data/PREF.BIN"
SLIDE0_TEXTURE="Images\\plasma-02.jpg"  # slide 0's texture in the demo show

start_in_fresh_stage() {
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
  start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
}

# The dialog is still open (the typing did not confirm it), and the working show on disk does
# not hold the edit yet, so whatever holds it afterwards the exit steps wrote.
still_open_and_unsaved() {
  if ! xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -q -x "$DIALOG"; then
    REASON="the dialog closed before the signal"
    return 1
  fi
  if ! "$1"; then
    REASON="the edit was saved before the signal"
    return 1
  fi
}

# SIG$1 ends the program within 5 s with status 0, and no temporary file is left in the stage.
signal_ends_it() {
  kill -"$1" "$PID"
  wait_exit 5 "SIG$1 with the dialog open" || return 1
  if [ "$STATUS" -ne 0 ]; then
    REASON="SIG$1 ended it with status $STATUS; stderr: $(stderr_tail)"
    return 1
  fi
  local left
  left=$(find "$STAGE" -name '*.tmp' | head -n 3 | tr '\n' ' ')
  if [ -n "$left" ]; then
    REASON="temporary files left: $left"
    return 1
  fi
}

# The edit on page 1: slide 0 cut, which takes its texture out of the show.
texture_count=0
start_and_cut_slide_0() {
  start_in_fresh_stage || return 1
  texture_count=$(count_in "$SLIDE0_TEXTURE" "$PREF")
  click_at 118 446 1  # Cut slide 0
}
cut_not_saved() { [ "$(count_in "$SLIDE0_TEXTURE" "$PREF")" -eq "$texture_count" ]; }
cut_saved() {
  [ "$(count_in "$SLIDE0_TEXTURE" "$PREF")" -lt "$texture_count" ] && return 0
  REASON="the cut is not in the working show"
  return 1
}

painted_run=0
steps_not_saved() { [ "$(longest_run "$PREF" 125)" -eq "$painted_run" ]; }
steps_saved() { [ "$(longest_run "$PREF" 125)" -ge 10 ] && [ "$(longest_run "$PREF" 125)" -gt "$painted_run" ]; }

# Page 1: slide 0 cut, Save Pattern's chooser open with a new name typed, then SIG$1.
case_save_pattern_chooser() {
  start_and_cut_slide_0 || return 1
  click_at 368 446 1  # Save Pattern
  wait_dialog "Saving Pattern" || return 1
  type_file_name "zz-quit.ptr"
  still_open_and_unsaved cut_not_saved || return 1
  signal_ends_it "$1" || return 1
  cut_saved || return 1
  if [ -e "$STAGE/zz-quit.ptr" ]; then
    REASON="the cancelled chooser saved the pattern it was given"
    return 1
  fi
}

# The Parambox: steps painted, Save Effect's chooser (the right button on the save button) open
# with a new name typed, then SIG$1.
case_save_effect_chooser() {
  start_in_fresh_stage || return 1
  painted_run=$(longest_run "$PREF" 125)
  hold_keys e
  sleep 1
  paint_steps 72 110
  sleep 0.5
  click_at 590 30 3  # Save Effect
  wait_dialog "Saving Effect" || return 1
  type_file_name "zz-quit.vfx"
  still_open_and_unsaved steps_not_saved || return 1
  signal_ends_it "$1" || return 1
  if ! steps_saved; then
    REASON="the painted steps are not in the working show (longest run $(longest_run "$PREF" 125))"
    return 1
  fi
  if [ -e "$STAGE/zz-quit.vfx" ]; then
    REASON="the cancelled chooser saved the preset it was given"
    return 1
  fi
}

# Page 1: slide 0 cut, Save Pattern's chooser open with its Favorites menu pulled down (the menu
# holds the pointer and runs a wait of its own), then SIG$1.
case_chooser_menu() {
  local before
  start_and_cut_slide_0 || return 1
  click_at 368 446 1  # Save Pattern
  wait_dialog "Saving Pattern" || return 1
  before=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | wc -l)
  xdotool mousemove --window "$DIALOG" 367 22 click 1  # the chooser's Favorites button
  sleep 0.8
  if [ "$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | wc -l)" -le "$before" ]; then
    REASON="the Favorites menu did not open"
    return 1
  fi
  still_open_and_unsaved cut_not_saved || return 1
  signal_ends_it "$1" || return 1
  cut_saved
}

# Page 1: slide 0 cut, the Text tab's input box open on line 0 with a new text typed, then SIG$1.
case_text_input() {
  local text="Typed then quit"
  start_and_cut_slide_0 || return 1
  click_at 579 224 1  # the Text tab
  click_at 400 44 3   # line 0 of the line list: the text entry
  wait_dialog "text entry" || return 1
  type_input_line "$text"
  still_open_and_unsaved cut_not_saved || return 1
  signal_ends_it "$1" || return 1
  cut_saved || return 1
  if [ "$(count_in "$text" "$PREF")" -ne 0 ]; then
    REASON="the cancelled input's text is in the working show"
    return 1
  fi
}

# The dialog layer's test of every real dialog, the message box among them, on this X server.
case_dialog_layer() {
  local out="$WORK/dialogs-test.txt"
  if ! E2E_DIALOGS=1 timeout 120 "$BUILD/unit_tests" --gtest_filter='RealDialogs.QuitSignalClosesEachDialogAsCancelled' \
    >"$out" 2>&1; then
    REASON="the test failed: $(grep -E 'Failure|Result|FAILED' "$out" | head -n 6 | tr '\n' ' ')"
    return 1
  fi
  if ! grep -q '^\[  PASSED  \] 1 test' "$out" || grep -q 'SKIPPED' "$out"; then
    REASON="the test did not run: $(tail -n 3 "$out" | tr '\n' ' ')"
    return 1
  fi
}

run_case "SIGTERM closes Save Pattern's chooser; the show is saved, status 0" case_save_pattern_chooser TERM
run_case "SIGINT closes Save Effect's chooser; the show is saved, status 0" case_save_effect_chooser INT
run_case "SIGHUP closes the Text tab's input box; the show is saved, status 0" case_text_input HUP
run_case "SIGTERM with the chooser's Favorites menu open; the show is saved, status 0" case_chooser_menu TERM
run_case "SIGHUP with the chooser's Favorites menu open; the show is saved, status 0" case_chooser_menu HUP
run_case "the message box, the chooser and the input box close on each quit signal" case_dialog_layer

finish_cases
