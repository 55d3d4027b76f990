#!/usr/bin/env bash
# End-to-end tests of the programs on a FAT file system served in user space (fusefat on an image
# made by mkfs.vfat), which has neither a rename that refuses a taken name nor hard links, and whose
# server can be made to stop answering (SIGSTOP), as a hung share or a stuck FUSE server does: a
# close of a file there then sleeps in the kernel, where no signal, SIGKILL included, reaches it.
#
#   tests/e2e/fusefat.sh BUILD_DIR
#
# - A working show cut short on such a mount is kept byte for byte beside it, and a speed change,
#   a page visit and the quit save a whole show, which the next run loads whole.
# - The old track's close held at a BackSpace (the music on such a mount, its server stopped), then
#   Shift+Escape: within 3 s the show is written and nothing of musicstage is left on the screen or
#   on the sound server, though the process lingers until the close returns; then it ends with
#   status 0.
#
# Needs root and /dev/fuse (as CI has): a mount that cannot be made fails the case, never skips it.
# Every mount is unmounted on the way out, and a stopped server resumed first, whatever failed.
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert fusefat mkfs.vfat pactl cmp od
require_built livestage musicstage stage
start_session e2e-fusefat

# --- FAT through FUSE ---

MOUNT=""       # the mounted folder, while one is
SERVER_PID=""  # its fusefat server

# Makes a 32 MB FAT image and serves it read-write through fusefat at $1 (made if missing); fails
# with REASON where that cannot be done.
mount_fat() {
  local image="$WORK/fat-$RANDOM.img"
  mkdir -p "$1"
  if ! truncate -s 32M "$image" || ! mkfs.vfat "$image" >/dev/null 2>"$WORK/mkfs.err"; then
    REASON="cannot make a FAT image: $(tr '\n' ' ' <"$WORK/mkfs.err")"
    return 1
  fi
  fusefat -f -o rw+ "$image" "$1" >/dev/null 2>"$WORK/fusefat.err" &
  SERVER_PID=$!
  MOUNT=$1
  for _ in $(seq 50); do
    grep -q " $1 fuse.fusefat " /proc/mounts && return 0
    if ! kill -0 "$SERVER_PID" 2>/dev/null; then
      REASON="fusefat could not mount $image: $(tr '\n' ' ' <"$WORK/fusefat.err")"
      return 1
    fi
    sleep 0.1
  done
  REASON="fusefat did not mount $image within 5 s"
  return 1
}

# The server answers again, the program on the mount is stopped, and the mount goes.
# shellcheck disable=SC2317  # also run by the EXIT trap
release_fat() {
  [ -n "$SERVER_PID" ] && kill -CONT "$SERVER_PID" 2>/dev/null
  stop_program
  if [ -n "$MOUNT" ]; then
    # fusermount comes with fuse, fusermount3 with fuse3 (either serves fusefat); root may umount.
    fusermount -u "$MOUNT" 2>/dev/null || fusermount3 -u "$MOUNT" 2>/dev/null || umount "$MOUNT" 2>/dev/null ||
      umount -l "$MOUNT" 2>/dev/null || true
  fi
  # Unmounted, the server ends; one left by a mount that would not go is ended here.
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  MOUNT=""
  SERVER_PID=""
}
trap 'release_fat; cleanup' EXIT

# A copy of the stage in the new folder $1 on the mount, without the modes FAT cannot hold.
copy_stage() {
  mkdir "$1"
  (cd "$BUILD/stage" && tar cf - -- * .made) | tar xf - -C "$1" --no-same-permissions --no-same-owner -m
}

# --- a damaged show saved on FAT ---

case_damaged_show_on_fat() {
  local stage="$WORK/fat/stage" cut="$WORK/cut.bin"
  mount_fat "$WORK/fat" || return 1
  copy_stage "$stage"
  head -c 40000 "$BUILD/stage/Data/PREF.BIN" >"$cut"
  # Made anew: fusefat does not take a file written over in place past its first cluster.
  rm "$stage/Data/PREF.BIN"
  cat "$cut" >"$stage/Data/PREF.BIN"
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 0.5
  hold_keys KP_Add  # a speed change
  hold_keys s       # a visit to page 1, which saves the show
  sleep 0.5
  hold_keys p
  sleep 0.5
  end_with_shift_escape || return 1
  if grep -q "Could not save" "$WORK/stderr"; then
    REASON="a save failed: $(stderr_tail)"
    return 1
  fi
  if ! cmp -s "$cut" "$stage/Data/PREF.BIN.unreadable"; then
    REASON="the show cut short was not kept byte for byte in Data/PREF.BIN.unreadable; stderr: $(stderr_tail)"
    return 1
  fi
  if [ -e "$stage/Data/PREF.BIN.unreadable.1" ]; then
    REASON="the show cut short was kept twice"
    return 1
  fi
  if [ "$(od -An -tu4 -N4 "$stage/Data/PREF.BIN" | tr -d ' ')" != 18 ]; then
    REASON="Data/PREF.BIN is not a show of version 18"
    return 1
  fi
  # Whole: the next run loads it and keeps nothing more when it saves over it at its quit.
  start_program livestage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  end_with_shift_escape || return 1
  if grep -q "did not load whole\|Could not save\|Cannot read" "$WORK/stderr" ||
    [ -e "$stage/Data/PREF.BIN.unreadable.1" ]; then
    REASON="the saved show did not load whole in the next run: $(stderr_tail)"
    return 1
  fi
}

# --- the exit with a close stuck in the kernel ---

# Whether a thread of the program sleeps in a FUSE flush, the request a close makes.
close_held() {
  cat "/proc/$PID/task/"*/stack 2>/dev/null | grep -q fuse_flush
}

# Whether musicstage has a stream on the sound server.
stream_on_server() {
  [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]
}

program_windows() {
  xdotool search --pid "$PID" 2>/dev/null | wc -l
}

case_exit_with_a_close_held() {
  local stage="$WORK/music-stage" held=0 gone=0
  rm -rf "$stage"
  cp -a "$BUILD/stage" "$stage"
  touch -d '2001-01-01' "$stage/Data/PREF.BIN"
  touch "$WORK/started"
  # The music on a FAT mount of its own: the demo track and a copy of it after it.
  rm -rf "$stage/MUSIC"
  mount_fat "$stage/MUSIC" || return 1
  cp "$BUILD/stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/"
  cp "$BUILD/stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/f-track.mp3"
  start_program musicstage "$stage"
  wait_window || return 1
  pass_prompt 15 || return 1
  for _ in $(seq 50); do
    stream_on_server && break
    sleep 0.2
  done
  if ! stream_on_server; then
    REASON="no music stream on the sound server 10 s after the prompt; stderr: $(stderr_tail)"
    return 1
  fi
  # The server stops answering; BackSpace closes the old track, and that close sleeps in the kernel.
  kill -STOP "$SERVER_PID"
  hold_keys BackSpace
  for _ in $(seq 50); do
    close_held && held=1 && break
    sleep 0.1
  done
  if [ "$held" -ne 1 ]; then
    REASON="no close of the old track waits on the stopped server 5 s after BackSpace"
    return 1
  fi
  hold_keys Shift_L Escape
  for _ in $(seq 30); do
    if [ "$stage/Data/PREF.BIN" -nt "$WORK/started" ] &&
      [ "$(program_windows)" -eq 0 ] && ! stream_on_server; then
      gone=1
      break
    fi
    sleep 0.1
  done
  if [ "$gone" -ne 1 ]; then
    REASON="3 s after Shift+Escape: show written $([ "$stage/Data/PREF.BIN" -nt "$WORK/started" ] && echo yes || echo no)"
    REASON="$REASON, $(program_windows) windows of the program"
    REASON="$REASON, a stream on the sound server $(stream_on_server && echo yes || echo no); stderr: $(stderr_tail)"
    return 1
  fi
  # Still there, with the close asleep: the case did hold it.
  if ! kill -0 "$PID" 2>/dev/null || ! close_held; then
    REASON="the program did not linger on the held close; the case held nothing"
    return 1
  fi
  kill -CONT "$SERVER_PID"
  wait_exit 10 "the server answered again" || return 1
  if [ "$STATUS" -ne 0 ]; then
    REASON="status $STATUS after the close returned, want 0; stderr: $(stderr_tail)"
    return 1
  fi
}

# Each case ends with the server answering and its mount gone, whatever failed.
on_fat() {
  local result=0
  "$@" || result=$?
  release_fat
  return "$result"
}

run_case "a show cut short on FAT through FUSE: kept byte for byte; a speed change, a page visit, the quit save whole" \
  on_fat case_damaged_show_on_fat
run_case "a close held in the kernel at BackSpace, then Shift+Escape: in 3 s the show written, no window or stream left" \
  on_fat case_exit_with_a_close_held

finish_cases
