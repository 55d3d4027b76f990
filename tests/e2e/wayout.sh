#!/usr/bin/env bash
# End-to-end tests of the ways a show ends and of what keeps it going: a music error, quit
# signals (from the first moment of start-up on, and where no thread can take them), saves with
# something in their way, a working show another version wrote, the sound server going away and
# coming back, and the Space freeze with presses of normal length.
#
#   tests/e2e/wayout.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# Every wait is bounded.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert pulseaudio pactl parec od md5sum
require_built livestage musicstage e2e_wmclose e2e_killearly e2e_quitatload.so e2e_nothread.so e2e_slowthread.so
start_session wayout-e2e

LOUD_AT_LEAST=3000  # loudest sample that shows music is playing (of 32768)

needs_server() {
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="no PulseAudio server could be started"
    return 1
  fi
}

# A fresh copy of the build's stage folder for one case.
stage_copy() {
  rm -rf "$WORK/stage"
  cp -a "$BUILD/stage" "$WORK/stage"
  echo "$WORK/stage"
}

# The program ended with status $1 and without an abort; STATUS is set.
ended_with() {
  if [ "$STATUS" -ne "$1" ]; then
    REASON="exit status $STATUS, want $1; stderr: $(stderr_tail)"
    return 1
  fi
  if grep -qE 'terminate called|Aborted|core dumped' "$WORK/stderr"; then
    REASON="aborted: $(stderr_tail)"
    return 1
  fi
}

# The loudest sample (0..32768) the sink "null" plays during $1 seconds.
monitor_peak() {
  local raw="$WORK/monitor.raw"
  timeout -k 1 "$1" parec --device=null.monitor --format=s16le --channels=1 --rate=44100 --raw >"$raw" \
    2>/dev/null || true
  od -An -v -td2 -w2 "$raw" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}

music_audible() { [ "$(monitor_peak 1)" -ge "$LOUD_AT_LEAST" ]; }

# Waits up to $1 seconds for the check $2 while the program runs.
wait_for() {
  local tenths=$(($1 * 10))
  while [ "$tenths" -gt 0 ]; do
    "$2" && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.1
    tenths=$((tenths - 1))
  done
  return 1
}

# CPU time (user + system, in clock ticks) the program has used so far.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$PID/stat"
}

# Two screenshots $1 seconds apart are the same.
screen_still() {
  shoot && cp "$SHOT" "$WORK/still.png"
  sleep "$1"
  shoot
  [ "$(compare -metric AE "$WORK/still.png" "$SHOT" null: 2>&1 || true)" = "0" ]
}

# A key pressed for $2 seconds, as a performer's finger does.
press() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# --- cases ---

# musicstage's MUSIC folder empties during the show and BackSpace asks for the next track: the
# working show is saved, "MP3 Failed !" is shown, and the program ends with 255 after the box is
# closed, without an abort.
case_music_error_saves_and_ends() {
  needs_server || return 1
  local stage box
  stage=$(stage_copy)
  rm -f "$stage/Data/PREF.BIN"
  start_program musicstage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  rm -f "$stage"/MUSIC/*
  hold_keys BackSpace
  for _ in $(seq 50); do
    box=$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | head -n 1) || true
    [ -n "$box" ] && break
    if ! kill -0 "$PID" 2>/dev/null; then
      died_reason "no message box"
      return 1
    fi
    sleep 0.2
  done
  if [ -z "$box" ]; then
    REASON="no \"Warning\" box 10 s after BackSpace"
    return 1
  fi
  # The show is saved before the box shows.
  if [ ! -s "$stage/Data/PREF.BIN" ]; then
    REASON="the working show was not saved before the message"
    return 1
  fi
  "$BUILD/e2e_wmclose" "$box"
  wait_exit 10 "closing the message box" || return 1
  ended_with 255
}

# SIGTERM, SIGINT and SIGHUP end the show as Shift+Escape does: status 0, the show saved.
case_signal_saves_and_ends() {
  local signal=$1 stage
  stage=$(stage_copy)
  rm -f "$stage/Data/PREF.BIN"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  kill -"$signal" "$PID"
  wait_exit 10 "SIG$signal" || return 1
  ended_with 0 || return 1
  if [ ! -s "$stage/Data/PREF.BIN" ]; then
    REASON="SIG$signal did not save the working show"
    return 1
  fi
}

# SIG$1, then SIG$2 $3 seconds later, as a repeated ^C or a session manager's SIGTERM and SIGHUP:
# the second cuts nothing short. Status 0, the whole show saved, no temporary file left.
case_second_signal_loses_nothing() {
  local stage size
  stage=$(stage_copy)
  size=$(stat -c %s "$stage/Data/PREF.BIN")
  touch -d 2000-01-01 "$stage/Data/PREF.BIN"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  kill -"$1" "$PID"
  sleep "$3"
  kill -"$2" "$PID" 2>/dev/null || true
  wait_exit 10 "SIG$1 then SIG$2" || return 1
  ended_with 0 || return 1
  if [ "$(stat -c %Y "$stage/Data/PREF.BIN")" -lt 946771200 ] || [ "$(stat -c %s "$stage/Data/PREF.BIN")" -ne "$size" ]; then
    REASON="the working show was not saved whole"
    return 1
  fi
  if [ -n "$(find "$stage" -name '*.tmp')" ]; then
    REASON="temporary files left: $(find "$stage" -name '*.tmp' | tr '\n' ' ')"
    return 1
  fi
}

# Started with SIGHUP ignored (nohup), the program keeps it ignored: SIGHUP leaves it running, and
# SIGTERM, which it then still answers, saves and ends it with 0.
case_nohup_keeps_running() {
  local stage
  stage=$(stage_copy)
  rm -f "$stage/Data/PREF.BIN"
  start_program livestage "$stage" nohup
  wait_window || return 1
  pass_prompt 15 || return 1
  kill -HUP "$PID"
  sleep 2
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "SIGHUP ended a program started under nohup"
    return 1
  fi
  kill -TERM "$PID"
  wait_exit 10 "SIGTERM" || return 1
  ended_with 0 || return 1
  if [ ! -s "$stage/Data/PREF.BIN" ]; then
    REASON="SIGTERM did not save the working show"
    return 1
  fi
}

# Started with SIGTERM blocked, as a supervisor or a script can pass it on: one SIGTERM after an
# edit (slide 0 cut on page 1) still ends the program with 0 and the edit in the working show.
case_blocked_term_caught() {
  local stage texture='Images\plasma-02.jpg' before mask
  # The premise: env hands the program SIGTERM (signal 15, bit 14 of the mask) blocked.
  mask=$(env --block-signal=TERM grep '^SigBlk' /proc/self/status | cut -f2)
  if [ $((0x$mask >> 14 & 1)) -ne 1 ]; then
    REASON="env --block-signal=TERM did not block SIGTERM"
    return 1
  fi
  stage=$(stage_copy)
  before=$(count_in "$texture" "$stage/Data/PREF.BIN")
  (cd "$stage" && exec env --default-signal=HUP,INT --block-signal=TERM "$BUILD/livestage") \
    </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  PID=$!
  WINDOW=""
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  click_at 118 446 1  # Cut on page 1: slide 0 and its texture leave the show
  kill -TERM "$PID"
  wait_exit 10 "SIGTERM with SIGTERM blocked at start" || return 1
  ended_with 0 || return 1
  if [ "$(count_in "$texture" "$stage/Data/PREF.BIN")" -ge "$before" ]; then
    REASON="the cut is not in the working show; stderr: $(stderr_tail)"
    return 1
  fi
}

# The working show is as it was in $1 (its md5sum then: $2), with nothing beside it: no copy set
# aside, no temporary file.
show_untouched() {
  if [ "$(md5sum <"$1/Data/PREF.BIN")" != "$2" ]; then
    REASON="the working show was changed"
    return 1
  fi
  if [ -n "$(find "$1/Data" -name 'PREF.BIN?*')" ]; then
    REASON="left beside the show: $(find "$1/Data" -name 'PREF.BIN?*' | tr '\n' ' ')"
    return 1
  fi
}

# A quit asked for at start-up, from the first moment after exec on: SIGTERM from the dynamic
# loader's first step, before it has mapped or linked any of the program's libraries (an audit
# library), and from outside 10, 100 and 1000 ms after exec, each to a fresh start. Every run ends
# with status 0 and leaves the working show as it was, read whole and written back the same.
case_quit_at_start() {
  local stage before when
  stage=$(stage_copy)
  before=$(md5sum <"$stage/Data/PREF.BIN")
  for when in loader 10 100 1000; do
    if [ "$when" = loader ]; then
      (cd "$stage" && exec env --default-signal=HUP,INT LD_AUDIT="$BUILD/e2e_quitatload.so" E2E_QUIT_AT_LOAD=livestage \
        "$BUILD/livestage") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    else
      (cd "$stage" && exec "$BUILD/e2e_killearly" "$when" "$BUILD/livestage") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    fi
    PID=$!
    wait_exit 50 "SIGTERM at start-up ($when)" || return 1
    if ! ended_with 0 || ! show_untouched "$stage" "$before"; then
      REASON="SIGTERM at start-up ($when): $REASON"
      return 1
    fi
  done
}

# Where no thread can be made (a full pids cgroup; here preloaded, pthread_create or the call that
# gives a thread its signal mask fails), nothing could take the quit signals: the program says so
# and ends with status 1 at once, the working show untouched.
case_no_waiting_thread() {
  local stage before how
  stage=$(stage_copy)
  before=$(md5sum <"$stage/Data/PREF.BIN")
  for how in create sigmask; do
    (cd "$stage" && exec env --default-signal=HUP,INT LD_PRELOAD="$BUILD/e2e_nothread.so" E2E_NO_THREAD="$how" \
      "$BUILD/livestage") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    PID=$!
    wait_exit 10 "a failed thread start ($how)" || return 1
    if ! ended_with 1 || ! show_untouched "$stage" "$before"; then
      REASON="no thread ($how): $REASON"
      return 1
    fi
    if ! grep -q 'Cannot start: the thread that takes the quit signals .* could not be made: ' "$WORK/stderr"; then
      REASON="no thread ($how): no message: $(stderr_tail)"
      return 1
    fi
  done
}

# Threads that cannot be made part way through start-up (a pids cgroup that fills up as the
# program starts): for each N, the program's Nth thread and every later one fail. While N falls on
# a thread start-up needs, the program says which could not be made and ends with status 1, never
# an abort, the working show untouched; from the first N past them it comes up to its prompt. Each
# of the quit signals' thread, the sound server's and the mixing thread must have been named on the
# way. The threads the GL driver and the ALSA control plugin make are let through uncounted (see
# nothread.c): those libraries wait for ever on one they could not make, telling their caller
# nothing.
case_threads_fail_part_way() {
  local program=$1 stage before n named="" thread up=0
  stage=$(stage_copy)
  before=$(md5sum <"$stage/Data/PREF.BIN")
  for n in $(seq 1 40); do
    (cd "$stage" && exec env --default-signal=HUP,INT LD_PRELOAD="$BUILD/e2e_nothread.so" \
      E2E_NO_THREAD="$n" "$BUILD/$program") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
    PID=$!
    WINDOW=""
    if up_or_ended 20; then
      up=1
      break
    fi
    if [ -n "$PID" ]; then
      REASON="threads failing from the ${n}th: neither ended nor showed its prompt within 20 s"
      return 1
    fi
    if ! ended_with 1 || ! show_untouched "$stage" "$before"; then
      REASON="threads failing from the ${n}th: $REASON"
      return 1
    fi
    thread=$(sed -n 's/^Cannot start: \(.*\) could not be made: .*/\1/p' "$WORK/stderr" | head -n 1)
    if [ -z "$thread" ]; then
      REASON="threads failing from the ${n}th: no message naming the thread: $(stderr_tail)"
      return 1
    fi
    named="$named|$thread"
  done
  if [ "$up" -ne 1 ]; then
    REASON="no prompt even with the first 40 threads made"
    return 1
  fi
  for thread in "takes the quit signals" "talks to the sound server" "mixes the sound"; do
    if [[ "$named" != *"$thread"* ]]; then
      REASON="no thread that $thread was named; named: $named"
      return 1
    fi
  done
  echo "  ($program: $((n - 1)) start-up threads checked:$(tr '|' '\n' <<<"$named" | sort -u | tr '\n' ';'))"
}

# The sound server's client thread made but first running 3 s later (a machine under heavy load;
# preloaded): start-up waits for it, names no thread that could not be made, and comes up to its
# prompt; Shift+Escape ends it with status 0.
case_slow_sound_server_thread() {
  local stage
  stage=$(stage_copy)
  (cd "$stage" && exec env --default-signal=HUP,INT LD_PRELOAD="$BUILD/e2e_slowthread.so" E2E_SLOW_THREAD_MS=3000 \
    "$BUILD/livestage") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  PID=$!
  WINDOW=""
  if ! up_or_ended 25; then
    REASON="no prompt within 25 s (status ${STATUS:-none yet}); stderr: $(stderr_tail)"
    return 1
  fi
  if grep -q "could not be made" "$WORK/stderr"; then
    REASON="a slow thread was said not to be made: $(stderr_tail)"
    return 1
  fi
  right_click
  end_with_shift_escape
}

# Whether the program comes up to its prompt within $1 seconds: true once it shows it; false as
# soon as it has ended (it is reaped, STATUS set) or when the time is up.
up_or_ended() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$PID" 2>/dev/null; then
      reap
      return 1
    fi
    if [ -z "$WINDOW" ]; then
      WINDOW=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | head -n 1) || true
    fi
    [ -n "$WINDOW" ] && prompt_shown && return 0
    sleep 0.3
  done
  return 1
}

# A working show written by another version (19) loads as an empty show; at exit its bytes are
# kept beside the new one, and standard error says where.
case_other_version_survives() {
  local stage before
  stage=$(stage_copy)
  printf '\x13' | dd of="$stage/Data/PREF.BIN" bs=1 seek=0 conv=notrunc status=none
  before=$(md5sum <"$stage/Data/PREF.BIN")
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  end_with_shift_escape || return 1
  if [ ! -f "$stage/Data/PREF.BIN.unreadable" ] || [ "$(md5sum <"$stage/Data/PREF.BIN.unreadable")" != "$before" ]; then
    REASON="the version-19 show was not kept in Data/PREF.BIN.unreadable"
    return 1
  fi
  if ! grep -q 'PREF.BIN.unreadable' "$WORK/stderr"; then
    REASON="standard error does not say where the old show went: $(stderr_tail)"
    return 1
  fi
}

# Whatever stands at the temporary file's name is not written through: a link there to a file
# outside the stage leaves that file as it was, a folder there is passed by; the save goes
# through, the working show a file of its own, and nothing is left beside it.
case_save_passes_by_the_temporary_name() {
  local how=$1 stage
  stage=$(stage_copy)
  touch -d 2000-01-01 "$stage/Data/PREF.BIN"
  printf 'outside the stage' >"$WORK/outside.txt"
  case "$how" in
    link) ln -s "$WORK/outside.txt" "$stage/Data/PREF.BIN.tmp" ;;
    folder) mkdir "$stage/Data/PREF.BIN.tmp" ;;
  esac
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  end_with_shift_escape || return 1
  if grep -q "Could not save" "$WORK/stderr"; then
    REASON="the save failed: $(stderr_tail)"
    return 1
  fi
  if [ ! -f "$stage/Data/PREF.BIN" ] || [ -L "$stage/Data/PREF.BIN" ] ||
    [ "$(stat -c %Y "$stage/Data/PREF.BIN")" -lt 946771200 ]; then
    REASON="the working show was not saved as a file of its own"
    return 1
  fi
  if [ "$(cat "$WORK/outside.txt")" != "outside the stage" ]; then
    REASON="the file the link points to was written"
    return 1
  fi
  if [ "$how" = folder ] && [ ! -d "$stage/Data/PREF.BIN.tmp" ]; then
    REASON="the folder at the temporary name is gone"
    return 1
  fi
  if [ -n "$(find "$stage/Data" -name 'PREF.BIN.tmp*' ! -type d)" ]; then
    REASON="temporary files left: $(find "$stage/Data" -name 'PREF.BIN.tmp*' ! -type d | tr '\n' ' ')"
    return 1
  fi
}

# A read-only folder: for a user other than root, whom it stops, the writable show in it is
# written in place and standard error says so.
case_read_only_folder() {
  local stage
  stage=$(stage_copy)
  if [ "$(id -u)" -eq 0 ]; then
    chmod a-w "$stage/Data/PREF.BIN"
  fi
  chmod a-w "$stage/Data"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  end_with_shift_escape || return 1
  chmod u+w "$stage/Data" "$stage/Data/PREF.BIN" 2>/dev/null || true
  if [ "$(id -u)" -ne 0 ]; then
    if grep -q "Could not save .*PREF.BIN" "$WORK/stderr"; then
      REASON="the writable show in a read-only folder was not saved: $(stderr_tail)"
      return 1
    fi
    if ! grep -q "Saving .*PREF.BIN in place" "$WORK/stderr"; then
      REASON="the save in place was not reported: $(stderr_tail)"
      return 1
    fi
  fi
}

# Under `ulimit -f 100` (100 KB, below the working show's size and the sound client's 64 MB
# shared-memory file), with SIGXFSZ at its default: the program starts and runs on with no save
# made yet; leaving the panel page then saves the show and fails, standard error says "File too
# large", the program goes on, the old show stays whole and no temporary file is left; Shift+Escape
# still ends it with 0. $1: the program, livestage or musicstage.
case_file_size_limit() {
  local program=$1 stage before
  stage=$(stage_copy)
  before=$(md5sum <"$stage/Data/PREF.BIN")
  if [ "$(stat -c %s "$stage/Data/PREF.BIN")" -le 102400 ]; then
    REASON="the demo show is not larger than the limit"
    return 1
  fi
  (cd "$stage" && ulimit -f 100 && exec env --default-signal=HUP,INT,XFSZ "$BUILD/$program") \
    </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  PID=$!
  WINDOW=""
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 3
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "the program ended under the limit before any save"
    return 1
  fi
  if grep -q "Could not save" "$WORK/stderr"; then
    REASON="a save was made before the page change: $(stderr_tail)"
    return 1
  fi
  hold_keys p
  for _ in $(seq 50); do
    grep -q "Could not save" "$WORK/stderr" && break
    sleep 0.2
  done
  sleep 1
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "the failed save ended the program"
    return 1
  fi
  if ! grep -q "Could not save .*PREF.BIN: File too large" "$WORK/stderr"; then
    REASON="no report of the save over the size limit: $(stderr_tail)"
    return 1
  fi
  end_with_shift_escape || return 1
  if [ "$(md5sum <"$stage/Data/PREF.BIN")" != "$before" ]; then
    REASON="the old working show was changed by the failed save"
    return 1
  fi
  if [ -n "$(find "$stage" -name '*.tmp*')" ]; then
    REASON="temporary files left: $(find "$stage" -name '*.tmp*' | tr '\n' ' ')"
    return 1
  fi
}

# A FIFO at the files read at start-up (the settings and the working show): the program does not
# wait on them, says what is there, reaches the show (it answers keys), and one SIGTERM ends it
# with 0.
case_fifo_at_startup() {
  local stage name
  stage=$(stage_copy)
  rm -f "$stage/Data/PREF.BIN" "$stage/Data/SETTINGS.BIN"
  mkfifo "$stage/Data/PREF.BIN" "$stage/Data/SETTINGS.BIN"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  # The show (empty, so still) answers the keys: S brings the panel page up over it.
  hold_keys p
  sleep 1
  shoot && cp "$SHOT" "$WORK/show.png"
  hold_keys s
  sleep 1
  shoot
  if [ "$(compare -metric AE "$WORK/show.png" "$SHOT" null: 2>&1 || true)" = "0" ]; then
    REASON="the show did not answer S"
    return 1
  fi
  for name in SETTINGS.BIN PREF.BIN; do
    if ! grep -q "Cannot read .*Data/$name: it is a FIFO" "$WORK/stderr"; then
      REASON="the FIFO at Data/$name was not named: $(stderr_tail)"
      return 1
    fi
  done
  kill -TERM "$PID"
  wait_exit 10 "one SIGTERM" || return 1
  ended_with 0
}

# A FIFO put at the working show during the show: E opens the Parambox, which loads the saved
# show, without waiting on it; the program still draws and one SIGTERM ends it with 0.
case_fifo_during_show() {
  local stage
  stage=$(stage_copy)
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  hold_keys p
  sleep 1
  rm -f "$stage/Data/PREF.BIN"
  mkfifo "$stage/Data/PREF.BIN"
  hold_keys e
  sleep 1
  if ! grep -q "Cannot read .*Data/PREF.BIN: it is a FIFO" "$WORK/stderr"; then
    REASON="the FIFO at Data/PREF.BIN was not named on E: $(stderr_tail)"
    return 1
  fi
  if screen_still 0.5; then
    REASON="the program stopped drawing after E"
    return 1
  fi
  kill -TERM "$PID"
  wait_exit 10 "one SIGTERM" || return 1
  ended_with 0
}

# The sound server goes away during the show: one report, the show goes on, sound comes back
# once the server does, and Shift+Escape still ends the program with 0.
case_sound_server_comes_and_goes() {
  needs_server || return 1
  local stage lines
  stage=$(stage_copy)
  start_program musicstage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  if ! wait_for 8 music_audible; then
    REASON="no music on the sink before the server was killed"
    return 1
  fi
  kill -KILL "$HEADLESS_PULSE_PID"
  wait "$HEADLESS_PULSE_PID" 2>/dev/null || true
  HEADLESS_PULSE_PID=""
  sleep 4
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "the program ended when the server went away"
    return 1
  fi
  lines=$(wc -l <"$WORK/stderr")
  if [ "$(grep -c 'Sound server lost' "$WORK/stderr")" -ne 1 ] || [ "$lines" -gt 20 ]; then
    REASON="want one loss report, stderr has $lines lines: $(stderr_tail)"
    return 1
  fi
  # The show still draws.
  if screen_still 1; then
    REASON="the show stopped drawing without its sound server"
    return 1
  fi
  headless_start_pulse
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="could not start the sound server again"
    return 1
  fi
  if ! wait_for 15 music_audible; then
    REASON="no sound 15 s after the server came back; stderr: $(stderr_tail)"
    return 1
  fi
  if ! grep -q 'Sound server back' "$WORK/stderr"; then
    REASON="the return was not reported: $(stderr_tail)"
    return 1
  fi
  end_with_shift_escape
}

# Space presses of 150 ms: one freezes (the screen stands still and the program idles), the next
# one after the freezing delay (about two seconds) unfreezes.
case_space_freezes_and_unfreezes() {
  local stage before after
  stage=$(stage_copy)
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  hold_keys p  # from the panel page start-up opens back to the show
  sleep 1
  if screen_still 0.5; then
    REASON="the show does not move before the freeze"
    return 1
  fi
  press space 0.15
  sleep 0.3
  local start=$(date +%s%N) ticks
  before=$(cpu_ticks)
  if ! screen_still 1; then
    REASON="a 150 ms Space press did not freeze the output"
    return 1
  fi
  after=$(cpu_ticks)
  # CPU in hundredths of a second against the time taken: a program that spins while frozen
  # keeps a core busy (100); one that waits between passes stays well below, even in a virtual
  # machine where each wait costs a system call's worth.
  ticks=$(( (after - before) * 1000000000 / ($(date +%s%N) - start) ))
  if [ "$ticks" -gt 75 ]; then
    REASON="frozen, the program kept $ticks% of a core busy"
    return 1
  fi
  sleep 2
  press space 0.15
  sleep 0.5
  if screen_still 0.5; then
    REASON="the next 150 ms Space press after the delay did not unfreeze the output"
    return 1
  fi
  end_with_shift_escape
}

run_case "music error: show saved, message, status 255" case_music_error_saves_and_ends
run_case "SIGTERM saves and ends with 0" case_signal_saves_and_ends TERM
run_case "SIGINT saves and ends with 0" case_signal_saves_and_ends INT
run_case "SIGHUP saves and ends with 0" case_signal_saves_and_ends HUP
run_case "a version-19 working show survives beside the new one" case_other_version_survives
run_case "SIGTERM twice 10 ms apart: nothing lost" case_second_signal_loses_nothing TERM TERM 0.01
run_case "SIGINT then SIGHUP 30 ms apart: nothing lost" case_second_signal_loses_nothing INT HUP 0.03
run_case "SIGHUP then SIGTERM 5 ms apart: nothing lost" case_second_signal_loses_nothing HUP TERM 0.005
run_case "SIGTERM from the loader's first step, 10, 100 and 1000 ms after exec: status 0, the show as it was" \
  case_quit_at_start
run_case "no thread for the quit signals: a message, status 1, the show as it was" case_no_waiting_thread
run_case "livestage, threads failing from each start-up thread on: a message naming it, status 1" \
  case_threads_fail_part_way livestage
run_case "musicstage, threads failing from each start-up thread on: a message naming it, status 1" \
  case_threads_fail_part_way musicstage
run_case "the sound server's thread 3 s slow to run: waited for, the prompt comes, no thread said missing" \
  case_slow_sound_server_thread
run_case "started under nohup, SIGHUP is ignored" case_nohup_keeps_running
run_case "started with SIGTERM blocked: one SIGTERM saves the edit and ends with 0" case_blocked_term_caught
run_case "a link at the temporary file's name: not followed, the show saved" case_save_passes_by_the_temporary_name link
run_case "a folder in the temporary file's place: passed by, the show saved" case_save_passes_by_the_temporary_name folder
run_case "read-only folder: the save is reported or done in place" case_read_only_folder
run_case "ulimit -f 100: livestage runs, a save fails, the old show whole" case_file_size_limit livestage
run_case "ulimit -f 100: musicstage runs, a save fails, the old show whole" case_file_size_limit musicstage
run_case "FIFOs at the settings and the working show at start-up: no wait, SIGTERM ends with 0" case_fifo_at_startup
run_case "a FIFO at the working show during the show: E does not wait, SIGTERM ends with 0" case_fifo_during_show
run_case "Space freezes and unfreezes with 150 ms presses" case_space_freezes_and_unfreezes
# Last: it restarts the sound server.
run_case "sound server killed and started again" case_sound_server_comes_and_goes

finish_cases
