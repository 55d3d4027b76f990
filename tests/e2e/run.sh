#!/usr/bin/env bash
# End-to-end tests: runs the built programs on a private X server and checks what a performer
# sees and does: the error report without a display, the window and its prompt on screen, the
# right click into the show, the keys and close requests that must not end it, and Shift+Escape
# that must.
#
#   tests/e2e/run.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# Every wait is bounded, so a hung program is a FAIL, never a hung suite.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

for tool in Xvfb xdotool xdpyinfo xwininfo import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps" >&2
    exit 2
  fi
done
for file in livestage musicstage e2e_wmclose stage; do
  if [ ! -e "$BUILD/$file" ]; then
    echo "missing $BUILD/$file: build everything first (cmake --build $BUILD)" >&2
    exit 2
  fi
done

# shellcheck source=scripts/headless.sh
source "$ROOT/scripts/headless.sh"
# Always our own X server: the tests press keys and take screenshots.
headless_start --private

WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
PID=""      # the program under test
STATUS=""   # its exit status once reaped
WINDOW=""   # its "Preview" window
SHOT=""     # the last screenshot
REASON=""   # why the current case failed
passed=0
failed=0

# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  stop_program
  headless_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

# Each program runs in its own copy of the stage folder, so nothing it writes reaches the build.
for program in livestage musicstage; do
  cp -a "$BUILD/stage" "$WORK/$program"
done

# Screen geometry: the 640x480 frame doubled to 1280x960 on the 1280x1024 screen, 32-pixel bars
# above and below. The prompt's frame area 436..639 x 471..479 becomes this screen rectangle.
PROMPT_AREA=408x18+872+974
ABOVE_PROMPT=1280x942+0+32     # the whole picture above the prompt's rows
TOP_BAR=1280x32+0+0
BOTTOM_BAR=1280x32+0+992
BLACK_AT_MOST=0.03             # brightest channel value, 0..1, still counted as black
WHITE_AT_LEAST=80%             # darkest channel value a white-ish pixel has
PROMPT_MIN_PIXELS=30           # white-ish pixels that show the prompt text is there

# --- the program under test ---

start_program() {
  local program=$1
  (cd "$WORK/$program" && exec "$BUILD/$program") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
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

# Fails unless the program is still running a moment after what it was just sent ($1) and its
# window is still on screen.
expect_running_after() {
  sleep 1.5
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "ended by $1"
    return 1
  fi
  if ! timeout 5 xwininfo -id "$WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable'; then
    REASON="window gone or unmapped after $1"
    return 1
  fi
}

# Waits up to $1 seconds for the program to end; sets STATUS.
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

# Brightest channel value (0..1) in a rectangle of the last screenshot.
brightest() {
  convert "$SHOT" -crop "$1" +repage -channel RGB -separate -evaluate-sequence Max -format '%[fx:maxima]' info:
}

# Number of white-ish pixels (every channel bright) in a rectangle of the last screenshot.
white_pixels() {
  convert "$SHOT" -crop "$1" +repage -channel RGB -separate -evaluate-sequence Min \
    -threshold "$WHITE_AT_LEAST" -format '%[fx:round(mean*w*h)]' info:
}

# Bounding box WxH+X+Y of the white-ish pixels on the whole screen.
white_box() {
  convert "$SHOT" -channel RGB -separate -evaluate-sequence Min -threshold "$WHITE_AT_LEAST" \
    -format '%@' info: 2>/dev/null
}

expect_black() {
  local value
  value=$(brightest "$1")
  if ! [[ "$value" =~ ^[0-9.e+-]+$ ]]; then
    REASON="could not measure the $2: \"$value\""
    return 1
  fi
  if awk -v v="$value" -v max="$BLACK_AT_MOST" 'BEGIN { exit !(v + 0 > max + 0) }'; then
    REASON="$2 not black (brightest channel $value)"
    return 1
  fi
}

# The loading picture is on screen in a rectangle: something there is clearly not black.
expect_picture() {
  local value
  value=$(brightest "$1")
  if ! [[ "$value" =~ ^[0-9.e+-]+$ ]]; then
    REASON="could not measure the $2: \"$value\""
    return 1
  fi
  if awk -v v="$value" 'BEGIN { exit !(v + 0 < 0.2) }'; then
    REASON="$2 shows no picture (brightest channel $value)"
    return 1
  fi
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

# Start-up up to the running show: window, prompt, right click, prompt gone.
start_show() {
  start_program "$1"
  wait_window || return 1
  wait_screen 10 prompt_shown "no prompt on screen" || return 1
  right_click
  wait_screen 5 prompt_gone "prompt still on screen after the right click" || return 1
}

end_with_shift_escape() {
  hold_keys Shift_L Escape
  wait_exit 10 "Shift+Escape" || return 1
  if [ "$STATUS" -ne 0 ]; then
    REASON="Shift+Escape ended it with status $STATUS; stderr: $(stderr_tail)"
    return 1
  fi
}

# --- cases ---

# A display number nothing answers on.
unreachable_display() {
  local n=999
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}

# Without a display the program reports the missing window and ends with 255; it neither hangs,
# nor aborts, nor leaves a core file.
# The working show's checksum in a stage folder (any case of Data/PREF.BIN), or "none".
working_show_state() {
  local file
  file=$(find "$1" -maxdepth 2 -ipath "$1/data/pref.bin*" -type f | sort | head -n 1)
  if [ -n "$file" ]; then md5sum <"$file"; else echo none; fi
}

case_no_display() {
  local program=$1 dir="$WORK/$1" display status
  for display in "" "$(unreachable_display)"; do
    local how="DISPLAY=$display"
    [ -n "$display" ] || how="DISPLAY unset"
    status=0
    local before
    before=$(working_show_state "$dir")
    if [ -z "$display" ]; then
      (cd "$dir" && timeout -k 2 10 env -u DISPLAY "$BUILD/$program") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" ||
        status=$?
    else
      (cd "$dir" && timeout -k 2 10 env DISPLAY="$display" "$BUILD/$program") </dev/null >"$WORK/stdout" \
        2>"$WORK/stderr" || status=$?
    fi
    local said
    said=$(stderr_tail)
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      REASON="$how: still running after 10 s"
      return 1
    fi
    if [ "$status" -ne 255 ]; then
      REASON="$how: exit status $status, want 255; stderr: $said"
      return 1
    fi
    if ! grep -q 61424 "$WORK/stderr" || ! grep -qF 'Unknow error...' "$WORK/stderr"; then
      REASON="$how: stderr lacks the error code 61424 or \"Unknow error...\": $said"
      return 1
    fi
    if grep -qiE 'abort|core dumped' "$WORK/stderr" || compgen -G "$dir/core*" >/dev/null; then
      REASON="$how: aborted or dumped core: $said"
      return 1
    fi
    # A start-up failure skips the exit steps: the working show is not written.
    if [ "$(working_show_state "$dir")" != "$before" ]; then
      REASON="$how: the working show was written after a start-up failure"
      return 1
    fi
  done
}

# The program's window is titled "Preview" and covers the whole screen.
case_preview_window() {
  start_program livestage
  wait_window || return 1
  local titled geometry
  titled=$(xdotool search --onlyvisible --name '^Preview$' 2>/dev/null | head -n 1) || true
  if [ "$titled" != "$WINDOW" ]; then
    REASON="window $WINDOW is titled \"$(xdotool getwindowname "$WINDOW" 2>/dev/null)\", want \"Preview\""
    return 1
  fi
  geometry=$(timeout 5 xwininfo -id "$WINDOW" | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }')
  if [ "$geometry" != "1280x1024+0+0" ]; then
    REASON="window is $geometry, want the whole 1280x1024 screen"
    return 1
  fi
}

# The frame is doubled with black bars above and below, the loading picture fills it, and the
# prompt sits at the frame's bottom right, the only white on screen (the picture has none).
case_prompt_on_screen() {
  start_program livestage
  wait_window || return 1
  wait_screen 10 prompt_shown "no prompt on screen" || return 1
  expect_black "$TOP_BAR" "bar above the picture" || return 1
  expect_black "$BOTTOM_BAR" "bar below the picture" || return 1
  expect_picture "$ABOVE_PROMPT" "frame above the prompt" || return 1
  # The text starts at frame x 436, doubled to 872; the first glyph may start a pixel or two in.
  local box left
  box=$(white_box)
  left=$(echo "$box" | awk -F'[x+]' '{ print $3 }')
  if ! [[ "$left" =~ ^[0-9]+$ ]] || [ "$left" -lt 872 ] || [ "$left" -gt 878 ]; then
    REASON="prompt text spans $box, want it to start at x 872"
    return 1
  fi
}

# A held right click starts the show, which Shift+Escape ends with status 0.
case_show_ends_on_shift_escape() {
  start_show "$1" || return 1
  end_with_shift_escape
}

# A click far shorter than a frame, released before the next poll, still gets past the prompt.
case_quick_click_passes_prompt() {
  start_program livestage
  wait_window || return 1
  wait_screen 10 prompt_shown "no prompt on screen" || return 1
  xdotool mousemove 640 512 mousedown 3 mouseup 3
  wait_screen 5 prompt_gone "prompt still on screen after a quick click"
}

# Neither Escape alone nor a window manager's close request ends the show; Shift+Escape still
# does afterwards.
case_escape_and_close_keep_running() {
  start_show livestage || return 1
  hold_keys Escape
  expect_running_after "a plain Escape" || return 1
  local said
  if ! said=$(timeout 10 "$BUILD/e2e_wmclose" "$WINDOW" 2>&1); then
    REASON="could not send the close request: $said"
    return 1
  fi
  expect_running_after "a close request" || return 1
  end_with_shift_escape
}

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

run_case "no display: livestage" case_no_display livestage
run_case "no display: musicstage" case_no_display musicstage
run_case "window titled Preview covers the screen" case_preview_window
run_case "prompt on screen" case_prompt_on_screen
run_case "show ends on Shift+Escape: livestage" case_show_ends_on_shift_escape livestage
run_case "show ends on Shift+Escape: musicstage" case_show_ends_on_shift_escape musicstage
run_case "quick click passes the prompt" case_quick_click_passes_prompt
run_case "Escape and close request keep it running" case_escape_and_close_keep_running

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
