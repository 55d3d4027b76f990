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

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert od cmp
require_built livestage musicstage stage
start_session e2e-showfiles

# The stage folder without any data file: no settings, no working show.
STAGE="$WORK/stage"
cp -a "$BUILD/stage" "$STAGE"
find "$STAGE/Data" -maxdepth 1 \( -iname 'pref.bin*' -o -iname 'settings.bin*' \) -delete
PREF="$STAGE/Data/PREF.BIN"

# One run: start, right click past the prompt, Shift+Escape, exit status 0.
run_show() {
  start_program "$1" "$STAGE"
  if ! pass_prompt 15 || ! end_with_shift_escape; then
    REASON="$1: $REASON"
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

run_case "fresh start writes the smallest working show" case_fresh_start_writes_smallest_show
run_case "a show written by one run loads in the next: livestage and musicstage" case_show_loads_in_next_runs

finish_cases
