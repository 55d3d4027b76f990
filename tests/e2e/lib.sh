#!/usr/bin/env bash
# What the end-to-end scripts share: the build folder and tools they need, the private servers
# and work folder, the program under test, input, the screen and its prompt, and the case runner.
#
# Source it from a script running under `set -euo pipefail`, then:
#   use_build_dir "$@"           the one argument BUILD_DIR (usage and exit 2 otherwise); sets BUILD
#   require_built FILE...        exit 2 unless the build made each FILE in BUILD
#   require_tools TOOL...        exit 2 unless each TOOL is on PATH
#   start_session NAME           our own X server and PulseAudio, the work folder WORK (named
#                                after NAME), and cleanup at exit that stops the program under
#                                test, the servers and removes WORK
#   run_case NAME FUNCTION ARGS...   prints "PASS NAME" or "FAIL NAME: REASON"
#   finish_cases                 prints "N passed, M failed"; fails on any failure, so as the
#                                script's last command it makes the exit status
# and the panel helpers below: clicks at panel pixels, painting Parambox steps, the file chooser
# and the input box, and what the saved files hold.
# A case function fails by setting REASON and returning non-zero. Every wait is bounded, so a hung
# program is a FAIL, never a hung suite.

# shellcheck source=scripts/headless.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/headless.sh"

BUILD=""    # the build folder, absolute
WORK=""     # our temporary folder: stage copies, the program's output, screenshots
PID=""      # the program under test
STATUS=""   # its exit status once reaped
WINDOW=""   # its "Preview" window
SHOT=""     # the last screenshot
REASON=""   # why the current case failed
passed=0
failed=0

# Screen geometry: the 640x480 frame doubled to 1280x960 on the 1280x1024 screen, 32-pixel bars
# above and below. The prompt's frame area 436..639 x 471..479 becomes this screen rectangle.
PROMPT_AREA=408x18+872+974
WHITE_AT_LEAST=80%             # darkest channel value a white-ish pixel has
PROMPT_MIN_PIXELS=30           # white-ish pixels that show the prompt text is there

# --- set-up ---

use_build_dir() {
  if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
  fi
  BUILD=$(cd "$1" && pwd)
}

require_built() {
  local file
  for file in "$@"; do
    if [ ! -x "$BUILD/$file" ]; then
      echo "missing $BUILD/$file: build everything first (cmake --build $BUILD)" >&2
      exit 2
    fi
  done
}

require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "missing $tool: run scripts/install-deps" >&2
      exit 2
    fi
  done
}

# Always our own servers: the tests press keys, take screenshots and play sound. Call it in the
# main shell, not in $(...), as headless_start wants.
start_session() {
  headless_start --private
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap cleanup EXIT
}

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  stop_program
  headless_stop
  rm -rf "$WORK"
}

# --- the program under test ---

# Starts BUILD/$1 in the stage folder $2, which must be a copy: the program writes there. It
# starts with SIGINT and SIGHUP at their default actions, as from a terminal (a background job of a
# script starts with SIGINT ignored, which the program keeps); with $3 = nohup, SIGHUP is ignored.
start_program() {
  if [ "${3:-}" = nohup ]; then
    (cd "$2" && trap '' HUP && exec env --default-signal=INT "$BUILD/$1") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  else
    (cd "$2" && exec env --default-signal=HUP,INT "$BUILD/$1") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  fi
  PID=$!
  WINDOW=""
}

# Sets STATUS to the program's exit status; call only once it has ended.
reap() {
  STATUS=0
  wait "$PID" || STATUS=$?
  PID=""
}

# The end of the program's stderr on one line, for failure reasons.
stderr_tail() {
  tail -c 400 "$WORK/stderr" | tr '\n' ' '
}

died_reason() {
  reap
  REASON="$1: exited with status $STATUS; stderr: $(stderr_tail)"
}

stop_program() {
  [ -n "$PID" ] || return 0
  kill "$PID" 2>/dev/null || true
  for _ in $(seq 20); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  PID=""
}

# Waits up to 15 s for the program's visible window; sets WINDOW. Found by the process id it
# records on the window (_NET_WM_PID), so the cases that are not about the title do not depend on it.
wait_window() {
  for _ in $(seq 75); do
    WINDOW=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | head -n 1) || true
    [ -n "$WINDOW" ] && return 0
    if ! kill -0 "$PID" 2>/dev/null; then
      died_reason "no window"
      return 1
    fi
    sleep 0.2
  done
  REASON="no visible window after 15 s"
  return 1
}

# Waits up to $1 seconds for the program to end; sets STATUS. $2 says what should have ended it.
wait_exit() {
  local tenths=$(($1 * 10))
  while [ "$tenths" -gt 0 ] && kill -0 "$PID" 2>/dev/null; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  if kill -0 "$PID" 2>/dev/null; then
    REASON="still running $1 s after $2"
    return 1
  fi
  reap
}

# --- input: the program polls held state each frame, so everything stays down a while ---

hold_keys() {
  xdotool keydown "$@"
  sleep 0.3
  xdotool keyup "$@"
}

right_click() {
  xdotool mousemove 640 512 mousedown 3
  sleep 0.2
  xdotool mouseup 3
}

# --- the screen ---

shoot() {
  SHOT="$WORK/shot.png"
  timeout 10 import -window root "$SHOT"
}

# Number of white-ish pixels (every channel bright) in a rectangle of the last screenshot.
white_pixels() {
  convert "$SHOT" -crop "$1" +repage -channel RGB -separate -evaluate-sequence Min \
    -threshold "$WHITE_AT_LEAST" -format '%[fx:round(mean*w*h)]' info:
}

# Pixels of the prompt area that differ between the prompt's screenshot and the last one.
prompt_area_changes() {
  convert "$WORK/prompt.png" "$SHOT" -crop "$PROMPT_AREA" +repage -compose difference -composite \
    -channel RGB -separate -evaluate-sequence Max -threshold 10% -format '%[fx:round(mean*w*h)]' info:
}

# Keeps the screenshot that shows the prompt, to tell later when the show has replaced it.
prompt_shown() {
  shoot && [ "$(white_pixels "$PROMPT_AREA")" -ge "$PROMPT_MIN_PIXELS" ] && cp "$SHOT" "$WORK/prompt.png"
}

# The show has drawn over the prompt: the prompt area no longer looks as it did, whatever the
# show puts there.
prompt_gone() {
  shoot && [ "$(prompt_area_changes)" -ge "$PROMPT_MIN_PIXELS" ]
}

# Waits up to $1 seconds for the screen check $2 while the program runs; $3 says what failed.
wait_screen() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$PID" 2>/dev/null; then
      died_reason "$3"
      return 1
    fi
    "$2" && return 0
    sleep 0.3
  done
  REASON="$3 after $1 s"
  return 1
}

# --- start and end of a show ---

# The prompt shows within $1 seconds, a held right click passes it, and the show replaces it
# within 5 s.
pass_prompt() {
  wait_screen "$1" prompt_shown "no prompt on screen" || return 1
  right_click
  wait_screen 5 prompt_gone "prompt still on screen after the right click"
}

# Shift+Escape ends the program within 10 s with status 0.
end_with_shift_escape() {
  hold_keys Shift_L Escape
  wait_exit 10 "Shift+Escape" || return 1
  if [ "$STATUS" -ne 0 ]; then
    REASON="Shift+Escape ended it with status $STATUS; stderr: $(stderr_tail)"
    return 1
  fi
}

# --- the panel and its dialogs ---

# Panel pixel (x, y) on the screen: the panel is doubled, 32-pixel bars above. Presses button $3
# there long enough for a pass to see it.
click_at() {
  xdotool mousemove $(($1 * 2)) $(($2 * 2 + 32)) mousedown "$3"
  sleep 0.3
  xdotool mouseup "$3"
  sleep 0.5
}

# Occurrences of a text in a file.
count_in() {
  { grep -a -o -F "$1" "$2" 2>/dev/null || true; } | wc -l
}

# The longest run of byte value $2 in file $1.
longest_run() {
  od -An -v -tu1 "$1" | tr -s ' ' '\n' | awk -v want="$2" '
    $1 == "" { next }
    $1 == want { run++; if (run > best) best = run; next }
    { run = 0 }
    END { print best + 0 }'
}

# On the Parambox: drags the left button along row 254 of column 0's sequence graph from panel x
# $1 to $2, so each step it crosses becomes (280 - 254) x 256 / 53 = 125.
paint_steps() {
  local x
  xdotool mousemove $(($1 * 2)) $((254 * 2 + 32)) mousedown 1
  for x in $(seq "$1" "$2"); do
    xdotool mousemove $((x * 2)) $((254 * 2 + 32))
    sleep 0.03
  done
  xdotool mouseup 1
}

# Waits up to 10 s for a visible window of the program other than the show window; sets DIALOG.
DIALOG=""
wait_dialog() {
  DIALOG=""
  for _ in $(seq 50); do
    DIALOG=$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -v -x "$WINDOW" | head -n 1) || true
    [ -n "$DIALOG" ] && return 0
    sleep 0.2
  done
  REASON="no dialog window after 10 s ($1)"
  return 1
}

# Confirms the dialog with Return and waits up to 10 s for it to close.
confirm_dialog() {
  sleep 0.2
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -q -x "$DIALOG" || return 0
    sleep 0.2
  done
  REASON="the dialog is still open after Return"
  return 1
}

# Types a file name into the file chooser, which opens on the program's folder. The name goes
# after the folder in the chooser's name field (a click into it, then End); the chooser completes
# names as they are typed, so the name is one that completes to nothing, and whatever it still
# offers after the cursor is deleted.
type_file_name() {
  xdotool mousemove --window "$DIALOG" 300 335 click 1
  sleep 0.3
  xdotool key End
  xdotool type --delay 60 "$1"
  xdotool key shift+End Delete
}

# Types a line into the one-line input, replacing the text it offers.
type_input_line() {
  xdotool windowfocus --sync "$DIALOG" 2>/dev/null || xdotool windowfocus "$DIALOG"
  sleep 0.3
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
}

# --- cases ---

run_case() {
  local name=$1
  shift
  REASON=""
  if "$@"; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name: ${REASON:-unknown}"
    failed=$((failed + 1))
  fi
  stop_program
}

finish_cases() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
