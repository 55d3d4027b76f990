#!/usr/bin/env bash
# End-to-end tests of a second quit signal that comes late, while the exit steps write to a slow
# disk: every flush to the disk of a file in the stage takes 3 s longer (4 s around a pattern
# save; a preloaded library), and the second signal comes 2.5 s after the first, whichever write
# it then finds under way: a damaged working show being set aside, a pattern save the performer
# started, or the working show itself. The writing goes on to the end, the edit is in
# Data/PREF.BIN, and only then does the second signal end the program, with its own default
# action. A save that never returns (a flush that hangs) cannot hold the program: after a further
# signal it ends within the bound, also where the save sleeps in the kernel where no signal reaches
# it (a frozen file system, as a hung share or disk is): every other thread ends at the bound, and
# the stuck one once its call returns, with the old working show whole; standard error says the
# working show was not saved. Nor can standard error hold it, a full pipe nobody reads.
#
#   tests/e2e/slowexit.sh BUILD_DIR
#
# The frozen file system is a small ext4 image mounted through a loop device under the work
# folder and frozen with fsfreeze; where mounting or freezing is not allowed (no root, a
# container without loop devices) that case is skipped and says so. It is always thawed and
# unmounted on the way out, whatever failed.
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert od awk md5sum
require_built livestage stage e2e_slowsync.so libe2e_stuckread.so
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

# The bound ended the program before the exit steps had written the working show: standard error
# says so, naming it.
unsaved_said() {
  grep -qF 'Ending without saving Data\PREF.BIN: ' "$WORK/stderr" && return 0
  REASON="nothing on standard error says the working show was not saved: $(stderr_tail)"
  return 1
}

# The further SIGTERM just sent ($1 says with what hung) ends the program within the bound, with
# its status, and the working show is still the one whose md5sum is $2.
ended_by_the_bound() {
  wait_exit $((BOUND + 5)) "a further SIGTERM $1" || return 1
  if [ "$STATUS" -ne 143 ]; then
    REASON="status $STATUS, want 143; stderr: $(stderr_tail)"
    return 1
  fi
  if [ "$(md5sum <"$PREF")" != "$2" ]; then
    REASON="the old working show was changed by the cut-off save"
    return 1
  fi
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
  ended_by_the_bound "with the save hung" "$before" || return 1
  elapsed=$(($(date +%s) - start))
  unsaved_said || return 1
  echo "  (ended ${elapsed} s after the further signal)"
}

# The rename that puts the exit's save at the name never returns (held from the moment the marker
# file is made; preloaded): a further signal ends the program within the bound, and standard error
# says what is true then, that the show holds either its old or its new contents, not that the
# edits are lost.
case_held_rename_is_bounded() {
  local before
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
  rm -f "$WORK/hold-rename"
  LD_PRELOAD="$BUILD/libe2e_stuckread.so" STUCKREAD_CALL=rename STUCKREAD_PATH=/Data/PREF.BIN \
    STUCKREAD_AFTER="$WORK/hold-rename" start_program livestage "$STAGE"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  before=$(md5sum <"$PREF")
  cut_slide_0
  touch "$WORK/hold-rename"
  kill -TERM "$PID"
  sleep 2.5
  kill -TERM "$PID"
  ended_by_the_bound "with the exit's rename held" "$before" || return 1
  if ! grep -qF 'Ending while Data\PREF.BIN is saved: ' "$WORK/stderr" ||
    ! grep -qF 'Data\PREF.BIN holds either its old or its new contents' "$WORK/stderr" ||
    grep -qF 'Ending without saving' "$WORK/stderr"; then
    REASON="standard error does not say the show holds its old or its new contents: $(stderr_tail)"
    return 1
  fi
}

# The same with standard error a full pipe nobody reads (a stalled log reader or pager): the
# bound's text cannot go out, and must not hold the program; it still ends within the bound with
# the further signal's status, the old working show whole.
case_hung_save_with_standard_error_full() {
  local fifo="$WORK/stderr.fifo" result=0
  rm -f "$fifo"
  mkfifo "$fifo"
  exec 3<>"$fifo"  # the reader that never reads
  hung_save_into_full_pipe "$fifo" || result=1
  stop_program
  exec 3<&-
  return "$result"
}

hung_save_into_full_pipe() {
  local fifo=$1 before
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
  : >"$WORK/stderr"
  (cd "$STAGE" && exec env --default-signal=HUP,INT SLOWSYNC_MATCH="$STAGE/" SLOWSYNC_MS=600000 \
    LD_PRELOAD="$BUILD/e2e_slowsync.so" "$BUILD/livestage") </dev/null >"$WORK/stdout" 2>"$fifo" &
  PID=$!
  WINDOW=""
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  before=$(md5sum <"$PREF")
  cut_slide_0
  # Filled a byte at a time up to its last byte: nothing more goes in until someone reads.
  dd if=/dev/zero of="$fifo" bs=1 count=1048576 oflag=nonblock status=none 2>/dev/null || true
  kill -TERM "$PID"
  sleep 2.5
  kill -TERM "$PID"
  ended_by_the_bound "with the save hung and standard error full" "$before"
}

# --- a file system that stops answering ---

MOUNT="$WORK/mnt"  # the loop-mounted image while the frozen case runs
MOUNTED=0

# Mounts a fresh 32 MB ext4 image at MOUNT; fails with REASON where the machine does not allow it.
mount_image() {
  mkdir -p "$MOUNT"
  if ! truncate -s 32M "$WORK/fs.img" || ! mkfs.ext4 -q -F "$WORK/fs.img" >/dev/null 2>&1; then
    REASON="cannot make an ext4 image"
    return 1
  fi
  if ! mount -o loop "$WORK/fs.img" "$MOUNT" 2>"$WORK/mount.err"; then
    REASON="cannot loop-mount an image: $(tr '\n' ' ' <"$WORK/mount.err")"
    return 1
  fi
  MOUNTED=1
}

# Thaws and unmounts the image, whatever state it is in; the program on it is stopped in between.
# shellcheck disable=SC2317  # also run by the EXIT trap
release_mount() {
  [ "$MOUNTED" -eq 1 ] || return 0
  fsfreeze -u "$MOUNT" 2>/dev/null || true
  stop_program
  umount "$MOUNT" 2>/dev/null || umount -l "$MOUNT" 2>/dev/null || true
  MOUNTED=0
}
# Thawed and unmounted before the session's cleanup: a program asleep on a frozen mount could not
# be reaped, and the mount must not outlive the script.
trap 'release_mount; cleanup' EXIT

# Whether this machine lets the test mount and freeze an image: the reason it does not, if not.
freeze_allowed() {
  REASON=""
  if ! command -v fsfreeze >/dev/null || ! command -v mkfs.ext4 >/dev/null; then
    REASON="fsfreeze or mkfs.ext4 missing"
  elif mount_image; then
    fsfreeze -f "$MOUNT" 2>/dev/null && fsfreeze -u "$MOUNT" 2>/dev/null || REASON="cannot freeze a loop-mounted file system"
  fi
  release_mount
  [ -z "$REASON" ]
}

threads() { find "/proc/$PID/task" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }

# The first half, while the file system is frozen: after an edit, the file system freezes, SIGTERM
# starts the exit save, which sleeps on it, and a SIGTERM 3 s later starts the bound. Within a
# second of the bound every thread but the stuck one has ended, and not long before the bound.
frozen_until_bound() {
  local stage="$MOUNT/stage" start ended=""
  cp -a "$BUILD/stage" "$stage"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  FROZEN_BEFORE=$(md5sum <"$stage/Data/PREF.BIN")
  click_at 118 446 1  # Cut on page 1
  fsfreeze -f "$MOUNT"
  kill -TERM "$PID"
  sleep 3
  echo "  ($(threads) threads before the further signal)"
  start=$SECONDS
  kill -TERM "$PID"
  while [ $((SECONDS - start)) -le $((BOUND + 1)) ]; do
    if [ -z "$ended" ] && [ "$(threads)" -le 1 ]; then
      ended=$((SECONDS - start))
    fi
    sleep 0.2
  done
  if [ "$(threads)" -eq 0 ]; then
    REASON="the program ended with the file system frozen: its save did not wait on it"
    return 1
  fi
  if [ -z "$ended" ]; then
    REASON="$(threads) threads still running $((BOUND + 1)) s after the further SIGTERM"
    return 1
  fi
  if [ "$ended" -lt $((BOUND - 1)) ]; then
    REASON="the threads ended ${ended} s after the further SIGTERM, before the ${BOUND} s bound"
    return 1
  fi
  echo "  (one thread left ${ended} s after the further signal)"
}

# The exit save on a frozen file system: the bound ends every other thread, and once the file
# system answers the program is gone with SIGTERM's status, the old working show whole.
case_frozen_save_is_bounded() {
  local result=0
  mount_image || return 1
  frozen_until_bound || result=1
  fsfreeze -u "$MOUNT" 2>/dev/null || true
  [ "$result" -eq 0 ] || return 1
  wait_exit 10 "the thaw" || return 1
  if [ "$STATUS" -ne 143 ]; then
    REASON="status $STATUS, want 143; stderr: $(stderr_tail)"
    return 1
  fi
  if [ "$(md5sum <"$MOUNT/stage/Data/PREF.BIN")" != "$FROZEN_BEFORE" ]; then
    REASON="the working show was written after the program gave up"
    return 1
  fi
  unsaved_said
}

run_case "a late SIGINT while the working show is written: written first, status 130" case_working_show
run_case "a late SIGTERM while a damaged show is set aside: both written, status 143" case_damaged_show_set_aside
run_case "a late SIGINT during a pattern save: pattern and show written, status 130" case_pattern_save_under_way
run_case "a hung save: a further SIGTERM ends the program within the bound, saying the show is unsaved" \
  case_hung_save_is_bounded
run_case "a hung save, standard error a full pipe nobody reads: a further SIGTERM still ends it within the bound" \
  case_hung_save_with_standard_error_full
run_case "the exit's rename held: a further SIGTERM ends it within the bound, saying the show is old or new" \
  case_held_rename_is_bounded
if freeze_allowed; then
  run_case "a save on a frozen file system: every other thread ends at the bound, then status 143, the old show whole, said unsaved" \
    case_frozen_save_is_bounded
  release_mount
else
  echo "SKIP a save on a frozen file system: $REASON"
fi

finish_cases
