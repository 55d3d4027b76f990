#!/usr/bin/env bash
# End-to-end tests of a second quit signal that comes late, while the exit steps write to a slow
# disk: every flush to the disk of a file in the stage takes 3 s longer (4 s around a pattern
# save; a preloaded library), and the second signal comes 2.5 s after the first, whichever write
# it then finds under way: a damaged working show being set aside, a pattern save the performer
# started, or the working show itself. The writing goes on to the end, the edit is in
# Data/PREF.BIN, and only then does the second signal end the program, with its own default
# action. A save that never returns (a flush that hangs) cannot hold the program: after a further
# signal it ends within the bound.
#
#   tests/e2e/slowexit.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert od awk md5sum
require_built livestage stage e2e_slowsync.so
start_session e2e-slowexit

STAGE="$WORK/stage"
PREF="$STAGE/Data/PREF.BIN"
SLIDE0_TEXTURE="Images\\plasma-02.jpg"  # slide 0's texture in the demo show
BOUND=10                                # seconds a further signal leaves a stuck program

# Starts livestage on a fresh stage whose flushes take $1 ms longer; $2, when given, cuts the
# working show to that many bytes first (it then loads as damaged).
start_slow() {
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
  [ -n "${2:-}" ] && truncate -s "$2" "$PREF"
  SLOWSYNC_MATCH="$STAGE/" SLOWSYNC_MS="$1" LD_PRELOAD="$BUILD/e2e_slowsync.so" start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
}

# The edit on page 1: slide 0 cut, which takes its texture out of the show.
texture_count=0
cut_slide_0() {
  texture_count=$(count_in "$SLIDE0_TEXTURE" "$PREF")
  click_at 118 446 1
  sleep 0.5
}

cut_saved() {
  [ "$(count_in "$SLIDE0_TEXTURE" "$PREF")" -lt "$texture_count" ] && return 0
  REASON="the cut is not in the working show; stderr: $(stderr_tail)"
  return 1
}

# SIG$1, SIG$2 2.5 s later; the program ends within $3 s of the first with the second's status.
late_second_signal() {
  local want
  want=$((128 + $(kill -l "$2")))
  kill -"$1" "$PID"
  sleep 2.5
  kill -"$2" "$PID" 2>/dev/null || true
  wait_exit "$3" "SIG$1 then SIG$2" || return 1
  if [ "$STATUS" -ne "$want" ]; then
    REASON="status $STATUS, want $want (SIG$2); stderr: $(stderr_tail)"
    return 1
  fi
}

no_temporary_files() {
  local left
  left=$(find "$STAGE" -name '*.tmp*' | head -n 3 | tr '\n' ' ')
  [ -z "$left" ] && return 0
  REASON="temporary files left: $left"
  return 1
}

# The second signal lands while the working show is written.
case_working_show() {
  start_slow 3000 || return 1
  cut_slide_0
  late_second_signal TERM INT 15 || return 1
  cut_saved || return 1
  no_temporary_files
}

# The working show did not load whole: the exit steps first keep its bytes beside it, and the
# second signal lands while they do.
case_damaged_show_set_aside() {
  local kept="$PREF.unreadable"
  start_slow 3000 120000 || return 1
  cut_slide_0
  late_second_signal TERM TERM 15 || return 1
  if [ "$(stat -c %s "$kept" 2>/dev/null || echo 0)" -ne 120000 ]; then
    REASON="the damaged show was not kept whole in $kept"
    return 1
  fi
  if [ "$(stat -c %s "$PREF")" -le 120000 ]; then
    REASON="the working show was not written after the damaged one was set aside"
    return 1
  fi
  cut_saved || return 1
  no_temporary_files
}

# The performer saved a pattern just before the quit: the second signal lands while the pattern
# is written, and the working show is still written after it.
case_pattern_save_under_way() {
  local saved="$STAGE/zz-slow.ptr"
  # Flushes of 4 s: the pattern's is under way from the Return until well after the second signal.
  start_slow 4000 || return 1
  cut_slide_0
  click_at 368 446 1  # Save Pattern
  wait_dialog "Saving Pattern" || return 1
  type_file_name "zz-slow.ptr"
  sleep 0.2
  xdotool key Return
  sleep 0.1
  late_second_signal HUP INT 20 || return 1
  cut_saved || return 1
  if [ "$(stat -c %s "$saved" 2>/dev/null || echo 0)" -ne "$(stat -c %s "$PREF")" ]; then
    REASON="the pattern was not saved whole"
    return 1
  fi
  no_temporary_files
}

# A flush that never returns: the first signal's exit steps hang in it, and a further signal
# ends the program within the bound, the old working show whole.
case_hung_save_is_bounded() {
  local before start elapsed
  start_slow 600000 || return 1
  before=$(md5sum <"$PREF")
  cut_slide_0
  kill -TERM "$PID"
  sleep 2.5
  start=$(date +%s)
  kill -TERM "$PID"
  wait_exit $((BOUND + 5)) "a further SIGTERM with the save hung" || return 1
  elapsed=$(($(date +%s) - start))
  if [ "$STATUS" -ne 143 ]; then
    REASON="status $STATUS, want 143; stderr: $(stderr_tail)"
    return 1
  fi
  if [ "$(md5sum <"$PREF")" != "$before" ]; then
    REASON="the old working show was changed by the cut-off save"
    return 1
  fi
  echo "  (ended ${elapsed} s after the further signal)"
}

run_case "a late SIGINT while the working show is written: written first, status 130" case_working_show
run_case "a late SIGTERM while a damaged show is set aside: both written, status 143" case_damaged_show_set_aside
run_case "a late SIGINT during a pattern save: pattern and show written, status 130" case_pattern_save_under_way
run_case "a hung save: a further SIGTERM ends the program within the bound" case_hung_save_is_bounded

finish_cases
