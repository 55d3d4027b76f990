#!/usr/bin/env bash
# End-to-end tests of the working show: the programs run on a private X server from a stage
# folder without data files, pass the prompt with a right click and end with Shift+Escape; the
# working show Data/PREF.BIN they write at exit is checked byte for byte, and a show written by
# one run must load in the next, in livestage and in musicstage.
#
#   tests/e2e/showfiles.sh BUILD_DIR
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

for tool in Xvfb xdotool xdpyinfo import convert od cmp; do
  if ! command -v "$tool" >/dev/null; then
    echo "missing $tool: run scripts/install-deps" >&2
    exit 2
  fi
done
for file in livestage musicstage stage; do
  if [ ! -e "$BUILD/$file" ]; then
    echo "missing $BUILD/$file: build everything first (cmake --build $BUILD)" >&2
    exit 2
  fi
done

# shellcheck source=scripts/headless.sh
source "$ROOT/scripts/headless.sh"
headless_start --private

WORK=$(mktemp -d "${TMPDIR:-/tmp}/e2e-showfiles.XXXXXX")
STAGE="$WORK/stage"
PID=""      # the program under test
STATUS=""   # its exit status once reaped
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

# The stage folder without any data file: no settings, no working show.
cp -a "$BUILD/stage" "$STAGE"
find "$STAGE/Data" -maxdepth 1 \( -iname 'pref.bin*' -o -iname 'settings.bin*' \) -delete
PREF="$STAGE/Data/PREF.BIN"

# The prompt's frame area 436..639 x 471..479, doubled on the 1280x1024 screen below a 32-pixel bar.
PROMPT_AREA=408x18+872+974
WHITE_AT_LEAST=80%
PROMPT_MIN_PIXELS=30

# --- the program under test ---

start_program() {
  (cd "$STAGE" && exec "$BUILD/$1") </dev/null >"$WORK/stdout" 2>"$WORK/stderr" &
  PID=$!
}

reap() {
  STATUS=0
  wait "$PID" || STATUS=$?
  PID=""
}

stderr_tail() {
  tail -c 400 "$WORK/stderr" | tr '\n' ' '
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

shoot() {
  SHOT="$WORK/shot.png"
  timeout 10 import -window root "$SHOT"
}

white_pixels() {
  convert "$SHOT" -crop "$1" +repage -channel RGB -separate -evaluate-sequence Min \
    -threshold "$WHITE_AT_LEAST" -format '%[fx:round(mean*w*h)]' info:
}

prompt_area_changes() {
  convert "$WORK/prompt.png" "$SHOT" -crop "$PROMPT_AREA" +repage -compose difference -composite \
    -channel RGB -separate -evaluate-sequence Max -threshold 10% -format '%[fx:round(mean*w*h)]' info:
}

prompt_shown() {
  shoot && [ "$(white_pixels "$PROMPT_AREA")" -ge "$PROMPT_MIN_PIXELS" ] && cp "$SHOT" "$WORK/prompt.png"
}

prompt_gone() {
  shoot && [ "$(prompt_area_changes)" -ge "$PROMPT_MIN_PIXELS" ]
}

# Waits up to $1 seconds for the screen check $2 while the program runs; $3 says what failed.
wait_screen() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if ! kill -0 "$PID" 2>/dev/null; then
      reap
      REASON="$3: exited with status $STATUS; stderr: $(stderr_tail)"
      return 1
    fi
    "$2" && return 0
    sleep 0.3
  done
  REASON="$3 after $1 s"
  return 1
}

# One run: start, right click past the prompt, Shift+Escape, exit status 0.
run_show() {
  start_program "$1"
  wait_screen 15 prompt_shown "$1: no prompt on screen" || return 1
  xdotool mousemove 640 512 mousedown 3
  sleep 0.2
  xdotool mouseup 3
  wait_screen 5 prompt_gone "$1: prompt still on screen after the right click" || return 1
  xdotool keydown Shift_L Escape
  sleep 0.3
  xdotool keyup Shift_L Escape
  for _ in $(seq 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$PID" 2>/dev/null; then
    REASON="$1: still running 10 s after Shift+Escape"
    return 1
  fi
  reap
  if [ "$STATUS" -ne 0 ]; then
    REASON="$1: Shift+Escape ended it with status $STATUS; stderr: $(stderr_tail)"
    return 1
  fi
}

# --- bytes of the working show ---

# $2 bytes at offset $3 of file $1 as hex pairs without spaces.
hex_at() {
  od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'
}

# A little-endian int32 as hex pairs.
le32_hex() {
  printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}

# Writes the bytes given as hex pairs ($3) over file $1 at offset $2.
patch_hex() {
  local escaped
  escaped=$(echo "$3" | sed 's/../\\x&/g')
  # shellcheck disable=SC2059  # the escapes are the data
  printf "$escaped" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# Replaces the one byte at offset $2 of file $1 by the contents of file $3.
splice_file() {
  local out="$WORK/splice"
  head -c "$2" "$1" >"$out"
  cat "$3" >>"$out"
  tail -c +"$(($2 + 2))" "$1" >>"$out"
  mv "$out" "$1"
}

# --- cases ---

# With no data files the program writes the smallest working show at exit: version 18, every
# slide empty, the map n mod 27 and no text lines.
case_fresh_start_writes_smallest_show() {
  run_show livestage || return 1
  if [ ! -f "$PREF" ]; then
    REASON="no Data/PREF.BIN after the run"
    return 1
  fi
  local size
  size=$(stat -c %s "$PREF")
  if [ "$size" -ne 72732 ]; then
    REASON="Data/PREF.BIN is $size bytes, want 72732"
    return 1
  fi
  local want_map="" n
  for n in $(seq 0 49); do want_map+=$(le32_hex $((n % 27))); done
  local checks=(
    "version:0:4:$(le32_hex 18)"
    "empty slides:4868:256:$(printf 'ff%.0s' $(seq 256))"
    "text markers:39156:640:$(printf '2a%.0s' $(seq 640))"
    "map:39796:200:$want_map"
  )
  local check name offset length want
  for check in "${checks[@]}"; do
    IFS=: read -r name offset length want <<<"$check"
    if [ "$(hex_at "$PREF" "$offset" "$length")" != "$want" ]; then
      REASON="$name at $offset: $(hex_at "$PREF" "$offset" 16)..."
      return 1
    fi
  done
  if compgen -G "$STAGE/Data/*.tmp" >/dev/null; then
    REASON="a temporary file was left in Data/"
    return 1
  fi
}

# A show built from the fresh one, with something in several blocks of slide 5 (which the
# running show, all slides empty, never plays) and in the clipboard row: a name, a duration, a
# colour, a sequence, a text line, a clipboard parameter and a map entry.
make_show() {
  local show="$WORK/show.ptr" part="$WORK/part"
  cp "$PREF" "$show"
  patch_hex "$show" 39916 "$(le32_hex 5)"        # EffectNumberMap[30] = 5
  patch_hex "$show" 12564 "$(le32_hex 200)"      # ParamValue of the clipboard row, parameter 0
  patch_hex "$show" 5460 "1f80"                  # SlideColors[5][0] = 0x801f
  patch_hex "$show" 5144 "$(le32_hex 1234)"      # SlideDuration[5]
  # Back to front, so the offsets before each splice still hold: text line 0 of slide 5...
  {
    printf '!'
    head -c 24 /dev/zero
    printf 'Hello from the last run'
    head -c $((1164 - 24 - 23)) /dev/zero
  } >"$part"
  splice_file "$show" 39206 "$part"
  # ...the sequence of slide 5, parameter 0...
  { printf '\001'; head -c 99 /dev/zero; printf '\007'; } >"$part"
  splice_file "$show" 12780 "$part"
  # ...and the first texture name of slide 5.
  printf '\017Images\\face.jpg' >"$part"
  splice_file "$show" 84 "$part"
  echo "$show"
}

# A show written by one run loads in the next and is written back unchanged, in livestage twice
# and then in musicstage.
case_show_loads_in_next_runs() {
  if [ ! -f "$PREF" ]; then
    REASON="no working show from the first case to build on"
    return 1
  fi
  local show
  show=$(make_show)
  local size
  size=$(stat -c %s "$show")
  if [ "$size" -ne $((72732 + 1164 + 100 + 15)) ]; then
    REASON="the prepared show is $size bytes"
    return 1
  fi
  cp "$show" "$PREF"
  local program
  for program in livestage livestage musicstage; do
    run_show "$program" || return 1
    if ! cmp -s "$show" "$PREF"; then
      REASON="$program wrote back a different show: $(cmp "$show" "$PREF" 2>&1 | head -n 1)"
      return 1
    fi
  done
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

run_case "fresh start writes the smallest working show" case_fresh_start_writes_smallest_show
run_case "a show written by one run loads in the next: livestage and musicstage" case_show_loads_in_next_runs

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
