#!/usr/bin/env bash
# End-to-end tests of the two programs' sound sources on a private PulseAudio whose default sink
# is the null sink "null": musicstage plays the stage folder's demo track there once the show
# starts; livestage records a second null sink, "tone", through its monitor (so it never records
# its own output) and a tone played into that sink drives a bass-sensor parameter of the show,
# which the working show it saves at exit shows; a sound thread stuck in a read holds no exit and
# keeps no later track from playing; a track on slow storage, and storage that never answers at a
# track change or a soundtrack's start, hold neither the picture nor the keys; opens in MUSIC that
# each take longer than the search's 3 s are waited for, at start-up and at BackSpace, and never
# bring the music error; a track's close that never answers holds neither a track change nor the
# exit; one stream's read held for good silences no other stream; a few seconds without threads
# end nothing, name the waiting file once, and the music comes back after; without a sound server
# both programs end at start-up with their message; an open failing once with EIO on every file of
# MUSIC brings no music error, and five opens that never answer keep the music waiting 3 s each.
# The storage that answers late, fails or never answers is played by preloaded calls
# (tests/e2e/stuckread.c, slowread.c), the thread shortage likewise (tests/e2e/nothread.c).
#
#   tests/e2e/sources.sh BUILD_DIR
#
# Prints PASS/FAIL per case and a final "N passed, M failed"; exits non-zero on any failure.
# Every wait is bounded.
set -euo pipefail

# shellcheck source=tests/e2e/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
use_build_dir "$@"
require_tools Xvfb xdotool xdpyinfo import convert pulseaudio pactl parec od
require_built livestage musicstage libe2e_stuckread.so libe2e_slowread.so e2e_nothread.so
if [ ! -f "$BUILD/stage/MUSIC/demo-120bpm.mp3" ]; then
  echo "missing $BUILD/stage/MUSIC/demo-120bpm.mp3: build everything first (cmake --build $BUILD)" >&2
  exit 2
fi
start_session sources-e2e
# Reads of files named "*slowread*" that take 200 ms each.
SLOWREAD="$BUILD/libe2e_slowread.so"

if [ -n "$HEADLESS_PULSE_PID" ]; then
  timeout 5 pactl load-module module-null-sink sink_name=tone >/dev/null
fi
# livestage records the sink "tone", never the default sink its own output goes to.
export PULSE_SOURCE=tone.monitor

SILENT_AT_MOST=100     # loudest sample of a sink that plays nothing (of 32768)
LOUD_AT_LEAST=3000     # loudest sample that shows music is playing

# The working show a first run without data files writes (no names, no sequences) and the
# offsets of slide 0's effect number, duration, first parameter value and first parameter sensor
# in it.
SMALLEST_SHOW=72732
EFFECT_AT=4868
DURATION_AT=5124
VALUE_AT=6420
SENSOR_AT=14196
BASS_SENSOR=1

needs_server() {
  if [ -z "$HEADLESS_PULSE_PID" ]; then
    REASON="no PulseAudio server could be started"
    return 1
  fi
}

# --- sound on the server ---

# The loudest sample (0..32768) the sink "null" plays during $1 seconds, from its monitor.
monitor_peak() {
  local raw="$WORK/monitor.raw"
  timeout -k 1 "$1" parec --device=null.monitor --format=s16le --channels=1 --rate=44100 --raw >"$raw" \
    2>/dev/null || true
  od -An -v -td2 -w2 "$raw" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}

# Whether the program under test has a playback stream on the sink "null".
stream_on_sink() {
  local sink
  sink=$(LC_ALL=C pactl list short sinks | awk '$2 == "null" { print $1 }')
  [ -n "$sink" ] || return 1
  LC_ALL=C pactl list sink-inputs | awk -v pid="$PID" -v sink="$sink" '
    /^Sink Input #/ { on = "" }
    /^[ \t]*Sink: / { on = $2 }
    index($0, "application.process.id = \"" pid "\"") && on == sink { found = 1 }
    END { exit !found }'
}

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

# --- bytes of the working show ---

# The little-endian int32 at offset $2 of file $1.
le32_at() {
  od -An -v -td4 -j "$2" -N 4 "$1" | tr -d ' \n'
}

# Writes the int32 $3 over file $1 at offset $2, little-endian.
patch_le32() {
  local v=$3 escaped
  escaped=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) \
    $(((v >> 24) & 255)))
  # shellcheck disable=SC2059  # the escapes are the data
  printf "$escaped" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# --- cases ---

# The demo track starts with the show: nothing on the sink while the prompt waits, then
# musicstage's stream on the sink and the music on its monitor.
case_music_plays_on_the_sink() {
  needs_server || return 1
  local stage="$WORK/musicstage" peak
  cp -a "$BUILD/stage" "$stage"
  start_program musicstage "$stage"
  wait_window || return 1
  wait_screen 15 prompt_shown "no prompt on screen" || return 1
  peak=$(monitor_peak 1)
  if [ "$peak" -gt "$SILENT_AT_MOST" ]; then
    REASON="the sink plays before the right click (peak $peak)"
    return 1
  fi
  right_click
  wait_screen 5 prompt_gone "prompt still on screen after the right click" || return 1
  if ! wait_for 5 stream_on_sink; then
    REASON="no stream of musicstage (pid $PID) on the sink null: $(LC_ALL=C pactl list short sink-inputs | tr '\n' ' ')"
    return 1
  fi
  peak=$(monitor_peak 2)
  if [ "$peak" -lt "$LOUD_AT_LEAST" ]; then
    REASON="the sink's monitor is nearly silent while the track plays (peak $peak)"
    return 1
  fi
  end_with_shift_escape
}

# One livestage show in the stage folder $1: past the prompt, $2 seconds of show, Shift+Escape.
run_live_show() {
  start_program livestage "$1"
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep "$2"
  end_with_shift_escape
}

# Slide 0 plays with its first parameter on the bass sensor: in silence the parameter stays at 0,
# with a 100 Hz tone played into the recorded sink it follows the tone, and the working show saved
# at exit holds the value of the last frame.
case_live_input_drives_the_show() {
  needs_server || return 1
  local stage="$WORK/livestage" show value module
  cp -a "$BUILD/stage" "$stage"
  # Without data files a first run writes the smallest working show, whose offsets are known.
  find "$stage/Data" -maxdepth 1 \( -iname 'pref.bin*' -o -iname 'settings.bin*' \) -delete
  show="$stage/Data/PREF.BIN"
  run_live_show "$stage" 0 || return 1
  if [ ! -f "$show" ] || [ "$(stat -c %s "$show")" -ne "$SMALLEST_SHOW" ]; then
    REASON="the first run did not write the smallest working show"
    return 1
  fi
  patch_le32 "$show" "$EFFECT_AT" 0
  patch_le32 "$show" "$DURATION_AT" 4096
  patch_le32 "$show" "$SENSOR_AT" "$BASS_SENSOR"

  run_live_show "$stage" 2 || return 1
  value=$(le32_at "$show" "$VALUE_AT")
  if [ "$value" != 0 ]; then
    REASON="in silence the bass parameter ended at $value, want 0"
    return 1
  fi

  module=$(timeout 5 pactl load-module module-sine sink=tone frequency=100)
  run_live_show "$stage" 2 || {
    timeout 5 pactl unload-module "$module" || true
    return 1
  }
  timeout 5 pactl unload-module "$module" || true
  value=$(le32_at "$show" "$VALUE_AT")
  if [ "$value" -le 0 ]; then
    REASON="with a tone on the input the bass parameter ended at $value, want more than 0"
    return 1
  fi
}

# Without a sound server (and without a sound card) the program ends at start-up: the box
# titled "Warning" with the sound device's message, the code 8194 (0x2002) on the debugger
# output and a line saying the server could not be reached, and status 255 once the box is closed.
case_no_server_ends_at_startup() {
  if grep -qs '^ *[0-9]' /proc/asound/cards; then
    return 0  # a machine with a sound card may start on the card itself
  fi
  local program=$1 stage="$WORK/$1-no-server" box="" server=${PULSE_SERVER:-}
  cp -a "$BUILD/stage" "$stage"
  export PULSE_SERVER=unix:/nonexistent
  start_program "$program" "$stage"
  if [ -n "$server" ]; then export PULSE_SERVER="$server"; else unset PULSE_SERVER; fi
  for _ in $(seq 75); do
    box=$(xdotool search --onlyvisible --name '^Warning$' 2>/dev/null | head -n 1) || true
    [ -n "$box" ] && break
    if ! kill -0 "$PID" 2>/dev/null; then
      died_reason "no message box"
      return 1
    fi
    sleep 0.2
  done
  if [ -z "$box" ]; then
    REASON="no box titled Warning after 15 s"
    return 1
  fi
  xdotool windowfocus --sync "$box" key Return 2>/dev/null || true
  wait_exit 10 "Return on the message box" || return 1
  if [ "$STATUS" -ne 255 ]; then
    REASON="exit status $STATUS, want 255; stderr: $(stderr_tail)"
    return 1
  fi
  if ! grep -qx 8194 "$WORK/stderr"; then
    REASON="the debugger output lacks the code 8194: $(stderr_tail)"
    return 1
  fi
  # Beside the sound device's message, one plain line says the server could not be reached.
  if [ "$(grep -c '^Cannot reach the sound server (PulseAudio or PipeWire): ' "$WORK/stderr")" -ne 1 ]; then
    REASON="stderr does not say once that the sound server could not be reached: $(stderr_tail)"
    return 1
  fi
}

# Waits up to $1 seconds for music on the sink's monitor while the program runs.
wait_for_music() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$PID" 2>/dev/null || return 1
    [ "$(monitor_peak 1)" -ge "$LOUD_AT_LEAST" ] && return 0
  done
  return 1
}

# A sound thread stuck in a read (a file on a hung network mount; here the first track's header
# read, which never returns, preloaded) holds neither the show nor its end, nor the tracks after
# it: the next track plays a few seconds later (a BackSpace meanwhile asks for nothing more), and
# Shift+Escape or SIGTERM ends the program with status 0 and the working show saved.
case_stuck_sound_thread_holds_no_exit() {
  needs_server || return 1
  local how=$1 stage="$WORK/musicstage-stuck-$1"
  rm -rf "$stage"
  cp -a "$BUILD/stage" "$stage"
  rm -f "$stage/Data/PREF.BIN"
  head -c 5000 /dev/urandom >"$stage/MUSIC/0-stuck.mp3"  # the first track the search opens
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so"
  start_program musicstage "$stage"
  unset LD_PRELOAD
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  if [ "$how" = key ]; then
    hold_keys BackSpace
    if ! wait_for_music 10; then
      REASON="no music after the stuck first track; stderr: $(stderr_tail)"
      return 1
    fi
    end_with_shift_escape || return 1
  else
    kill -TERM "$PID"
    wait_exit 10 "SIGTERM" || return 1
    if [ "$STATUS" -ne 0 ]; then
      REASON="SIGTERM ended it with status $STATUS; stderr: $(stderr_tail)"
      return 1
    fi
  fi
  if [ ! -s "$stage/Data/PREF.BIN" ]; then
    REASON="the working show was not saved"
    return 1
  fi
}

# Milliseconds since the epoch.
now_ms() {
  date +%s%3N
}

# Pixels of the whole screen that differ between the screenshot $1 and the last one.
screen_changes() {
  convert "$1" "$SHOT" -compose difference -composite -channel RGB -separate -evaluate-sequence Max \
    -threshold 10% -format '%[fx:round(mean*w*h)]' info:
}

# The longest time in ms, over $1 seconds of screenshots, that the screen stayed the same.
longest_still_ms() {
  local end=$(($(now_ms) + $1 * 1000)) changed longest=0 at
  shoot || return 1
  cp "$SHOT" "$WORK/before.png"
  changed=$(now_ms)
  while [ "$(now_ms)" -lt "$end" ]; do
    kill -0 "$PID" 2>/dev/null || break
    shoot || return 1
    at=$(now_ms)
    if [ "$(screen_changes "$WORK/before.png")" -gt 0 ]; then
      [ $((at - changed)) -gt "$longest" ] && longest=$((at - changed))
      changed=$at
      cp "$SHOT" "$WORK/before.png"
    fi
  done
  at=$(now_ms)
  [ $((at - changed)) -gt "$longest" ] && longest=$((at - changed))
  echo "$longest"
}

# A track on slow storage (each read of its file taking 200 ms, preloaded) holds neither the
# picture nor the keys: after BackSpace onto it the show goes on drawing (the screen keeps
# changing), and Shift+Escape pressed while the track is still being read ends the program with
# status 0. $1 = slow, or control with the same tracks read at full speed.
case_slow_track_holds_no_frame() {
  needs_server || return 1
  local stage="$WORK/musicstage-$1" still
  rm -rf "$stage"
  cp -a "$BUILD/stage" "$stage"
  # Three tracks in name order: the demo track, the one on slow storage, another.
  cp "$stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/e-slowread.mp3"
  cp "$stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/f-track.mp3"
  if [ "$1" = slow ]; then export LD_PRELOAD="$SLOWREAD"; fi
  start_program musicstage "$stage"
  unset LD_PRELOAD
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  hold_keys BackSpace
  still=$(longest_still_ms 10) || return 1
  # Control runs stand still no longer than a screenshot takes; a held pass, for seconds.
  if [ "$still" -gt 3000 ]; then
    REASON="after BackSpace onto the track the screen stood still for $still ms"
    return 1
  fi
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "ended during the track change"
    return 1
  fi
  end_with_shift_escape
}

# Storage that never answers (a hung network mount; here one call, preloaded, that never returns)
# holds neither the picture nor the keys where the show meets it: $1 = listing (MUSIC's listing
# at the track change after the demo track, the folder's only one), check (the next file's stat at
# a BackSpace) or soundtrack (the open of the soundtrack of a slide's movie, at the slide). The
# screen keeps changing, the track after a file that does not answer plays, and Shift+Escape ends
# the program with status 0.
case_storage_that_never_answers_holds_no_frame() {
  needs_server || return 1
  local stage="$WORK/musicstage-hung-$1" still
  rm -rf "$stage" "$WORK/hang-now"
  cp -a "$BUILD/stage" "$stage"
  case $1 in
  listing) export STUCKREAD_CALL=opendir STUCKREAD_PATH=MUSIC STUCKREAD_AFTER="$WORK/hang-now" ;;
  check)
    # In name order: the demo track, the one whose stat never returns, another.
    cp "$stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/e-hung.mp3"
    cp "$stage/MUSIC/demo-120bpm.mp3" "$stage/MUSIC/f-track.mp3"
    export STUCKREAD_CALL=stat STUCKREAD_PATH=e-hung.mp3
    ;;
  soundtrack)
    # The spinning flower of the show's fifth slide gets a soundtrack.
    cp "$stage/AnimBack/stars-1.wav" "$stage/AnimText/flower-1.wav"
    export STUCKREAD_CALL=open STUCKREAD_PATH=flower-1.wav
    ;;
  esac
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so"
  start_program musicstage "$stage"
  unset LD_PRELOAD STUCKREAD_CALL STUCKREAD_PATH STUCKREAD_AFTER
  wait_window || return 1
  pass_prompt 15 || return 1
  sleep 1
  case $1 in
  listing)
    touch "$WORK/hang-now"
    hold_keys BackSpace
    ;;
  check) hold_keys BackSpace ;;
  soundtrack)
    for _ in 1 2 3 4; do
      hold_keys Right
      sleep 0.2
    done
    ;;
  esac
  still=$(longest_still_ms 5) || return 1
  # A held pass stands still for good; a screenshot takes well under a second.
  if [ "$still" -gt 3000 ]; then
    REASON="the screen stood still for $still ms"
    return 1
  fi
  if [ "$1" = check ] && ! wait_for_music 5; then
    REASON="no music after the file whose storage never answers; stderr: $(stderr_tail)"
    return 1
  fi
  end_with_shift_escape
}

# --- storage that answers late or never, and threads that cannot be made, at a track change ---

MUSIC_ERROR=8197  # the code (0x2005) the debugger output shows when nothing in MUSIC plays any more

# Fails when the music error came: its box titled "Warning", its code on the debugger output, or
# the program gone.
no_music_error() {
  if ! kill -0 "$PID" 2>/dev/null; then
    died_reason "ended $1"
    return 1
  fi
  if xdotool search --onlyvisible --name '^Warning$' >/dev/null 2>&1 || grep -qx "$MUSIC_ERROR" "$WORK/stderr"; then
    REASON="the music error came $1; stderr: $(stderr_tail)"
    return 1
  fi
}

# Over $1 seconds of screenshots the screen never stood still for 3 s ($2 says when). A held pass
# stands still for as long as the call it waits for; a screenshot takes well under a second.
picture_moves() {
  local still
  still=$(longest_still_ms "$1") || return 1
  if [ "$still" -gt 3000 ]; then
    REASON="$2 the screen stood still for $still ms"
    return 1
  fi
}

# Waits up to $1 seconds for music on the sink's monitor, failing with $2 in the reason.
music_comes() {
  if ! wait_for_music "$1"; then
    REASON="no music $2 within $1 s; stderr: $(stderr_tail)"
    return 1
  fi
}

# Waits up to $1 seconds for the sink to fall silent, failing with $2 in the reason.
music_stops() {
  local deadline=$((SECONDS + $1))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(monitor_peak 1)" -le "$SILENT_AT_MOST" ] && return 0
  done
  REASON="the music still plays $1 s $2"
  return 1
}

# A copy of the stage folder for a case named $1 in STAGE, its working show older than the run,
# so that the one written at exit is told from it. With $2 = two, MUSIC holds the demo track's
# copy f-track.mp3 after it.
STAGE=""
case_stage() {
  STAGE="$WORK/musicstage-$1"
  rm -rf "$STAGE"
  cp -a "$BUILD/stage" "$STAGE"
  if [ "${2:-}" = two ]; then cp "$STAGE/MUSIC/demo-120bpm.mp3" "$STAGE/MUSIC/f-track.mp3"; fi
  touch -d '2001-01-01' "$STAGE/Data/PREF.BIN"
  touch "$WORK/started"
}

# Shift+Escape ends the program with status 0, the working show written at the exit.
end_with_show_saved() {
  end_with_shift_escape || return 1
  if [ ! "$STAGE/Data/PREF.BIN" -nt "$WORK/started" ]; then
    REASON="the working show was not saved"
    return 1
  fi
}

# Slowness is not failure: every open of a file in MUSIC takes 4 s (a disk spinning up, a share
# over a weak network; preloaded), longer than the 3 s after which the search asks for the next
# file as well; MUSIC holds the demo track alone, so the search has run out of files while the
# open is still to answer. $1 = start: the show's first track is looked for so; the music plays
# once the open answers, and the show is not left silent. $1 = key: the same at a BackSpace; no
# music error comes, and the track plays again. The picture moves throughout.
case_slow_opens_are_waited_for() {
  needs_server || return 1
  case_stage "slow-opens-$1"
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so" STUCKREAD_CALL=open STUCKREAD_PATH=/MUSIC/ STUCKREAD_DELAY_MS=4000
  start_program musicstage "$STAGE"
  unset LD_PRELOAD STUCKREAD_CALL STUCKREAD_PATH STUCKREAD_DELAY_MS
  wait_window || return 1
  pass_prompt 15 || return 1
  # The first track is asked for with the show's start: its open answers 4 s later.
  if [ "$1" = start ]; then
    picture_moves 5 "while the first track opened" || return 1
    no_music_error "while the first track opened" || return 1
  fi
  music_comes 15 "once the first track's open answered" || return 1
  if [ "$1" = key ]; then
    hold_keys BackSpace
    picture_moves 6 "after BackSpace" || return 1
    no_music_error "after BackSpace" || return 1
    music_comes 15 "once the track's open answered again" || return 1
  fi
  no_music_error "after the music came back" || return 1
  end_with_show_saved
}

# Starts musicstage in $STAGE with the call $1 on paths holding $2 hanging for good once the
# marker file $WORK/hang-now exists (preloaded), and waits until the show plays the demo track.
start_hanging_once_armed() {
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so" STUCKREAD_CALL=$1 STUCKREAD_PATH=$2 \
    STUCKREAD_AFTER="$WORK/hang-now"
  start_program musicstage "$STAGE"
  unset LD_PRELOAD STUCKREAD_CALL STUCKREAD_PATH STUCKREAD_AFTER
  wait_window || return 1
  pass_prompt 15 || return 1
  music_comes 10 "from the demo track"
}

# The old track's close never answers at a BackSpace (the close of the demo track's file, held
# from the moment the marker file is made; preloaded): the picture moves, the next track plays,
# and Shift+Escape ends the program with status 0 and the show written. $1 = key; exit: the same
# close held at Shift+Escape itself holds no exit.
case_held_close_holds_nothing() {
  needs_server || return 1
  case_stage "held-close-$1" two
  rm -f "$WORK/hang-now"
  start_hanging_once_armed close demo-120bpm.mp3 || return 1
  touch "$WORK/hang-now"
  if [ "$1" = key ]; then
    hold_keys BackSpace
    picture_moves 5 "after BackSpace, the old track's close held," || return 1
    music_comes 10 "from the next track, the old track's close held," || return 1
  fi
  end_with_show_saved
}

# Writes $1: a WAV file of $2 seconds of loud noise, 44100 Hz stereo 16-bit, so that its stream
# reads it piece after piece as it plays (an MP3 is read whole in one or two reads).
write_noise_wav() {
  local bytes=$(($2 * 176400)) v escaped header=""
  for v in $((36 + bytes)) 16 $((1 | 2 << 16)) 44100 176400 $((4 | 16 << 16)) "$bytes"; do
    escaped=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) \
      $(((v >> 24) & 255)))
    header="$header$escaped"
  done
  # shellcheck disable=SC2059  # the escapes are the data
  {
    printf 'RIFF'
    printf "${header:0:16}"
    printf 'WAVEfmt '
    printf "${header:16:80}"
    printf 'data'
    printf "${header:96:16}"
    head -c "$bytes" /dev/urandom
  } >"$1"
}

# One stream's read held for good holds no other stream. $1 = track: the playing track's read
# (the first track, 40 s of noise read piece by piece, held from its next pread once the marker
# file is made; preloaded) silences it once what it decoded ahead has played, and BackSpace plays
# the next track at once. $1 = soundtrack: the read of a slide movie's soundtrack, held while
# it plays, leaves the music playing. The picture moves; Shift+Escape ends the program.
case_held_read_holds_no_other_stream() {
  needs_server || return 1
  case_stage "held-read-$1" two
  rm -f "$WORK/hang-now"
  local file=demo-120bpm.mp3
  if [ "$1" = track ]; then write_noise_wav "$STAGE/MUSIC/$file" 40; fi
  if [ "$1" = soundtrack ]; then
    # The spinning flower of the show's fifth slide gets a soundtrack of 4 s.
    cp "$STAGE/AnimBack/stars-1.wav" "$STAGE/AnimText/flower-1.wav"
    file=flower-1.wav
  fi
  start_hanging_once_armed pread "$file" || return 1
  if [ "$1" = track ]; then
    touch "$WORK/hang-now"
    # What the stream has decoded ahead (about 6 s) plays out first.
    music_stops 10 "after its read was held" || return 1
    hold_keys BackSpace
    music_comes 5 "from the next track, the old track's read held," || return 1
  else
    for _ in 1 2 3 4; do
      hold_keys Right
      sleep 0.2
    done
    sleep 0.5
    touch "$WORK/hang-now"
    sleep 1.5
    music_comes 3 "while the soundtrack's read is held" || return 1
  fi
  picture_moves 3 "with a read held" || return 1
  end_with_show_saved
}

# No thread can be made for 6 s across a BackSpace (a full pids group; pthread_create fails
# while a marker file exists, preloaded): nothing ends, the picture moves, standard error names the
# file that waits for its reader, once, and the next track plays once threads can be made again.
case_thread_shortage_ends_nothing() {
  needs_server || return 1
  case_stage thread-shortage two
  local said
  rm -f "$WORK/no-threads"
  export LD_PRELOAD="$BUILD/e2e_nothread.so" E2E_NO_THREAD=create E2E_NO_THREAD_WHILE="$WORK/no-threads"
  start_program musicstage "$STAGE"
  unset LD_PRELOAD E2E_NO_THREAD E2E_NO_THREAD_WHILE
  wait_window || return 1
  pass_prompt 15 || return 1
  music_comes 10 "from the demo track" || return 1
  touch "$WORK/no-threads"
  hold_keys BackSpace
  picture_moves 6 "with no thread to be had" || return 1
  no_music_error "with no thread to be had" || return 1
  rm -f "$WORK/no-threads"
  music_comes 10 "once threads could be made again" || return 1
  no_music_error "once threads could be made again" || return 1
  said=$(grep -c '^Cannot read MUSIC/f-track\.mp3 yet: no thread to do it: ' "$WORK/stderr" || true)
  if [ "$said" -ne 1 ]; then
    REASON="the file waiting for its reader was named $said times, want once; stderr: $(stderr_tail)"
    return 1
  fi
  end_with_show_saved
}

# An error of the moment fails that open only: MUSIC holds the demo track and a copy after it, and
# from a BackSpace on, the first open of each file in MUSIC fails with EIO (preloaded). No music
# error comes, the picture moves, and the music is back within seconds: the next round opens the
# files again.
case_read_error_once_on_every_open() {
  needs_server || return 1
  case_stage read-error two
  rm -f "$WORK/fail-now"
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so" STUCKREAD_CALL=open STUCKREAD_PATH=/MUSIC/ STUCKREAD_FAIL=EIO \
    STUCKREAD_AFTER="$WORK/fail-now"
  start_program musicstage "$STAGE"
  unset LD_PRELOAD STUCKREAD_CALL STUCKREAD_PATH STUCKREAD_FAIL STUCKREAD_AFTER
  wait_window || return 1
  pass_prompt 15 || return 1
  music_comes 10 "from the demo track" || return 1
  touch "$WORK/fail-now"
  hold_keys BackSpace
  picture_moves 3 "after BackSpace, each open failing once," || return 1
  no_music_error "after BackSpace, each open failing once," || return 1
  music_comes 10 "after BackSpace, each open failing once," || return 1
  no_music_error "once the music came back" || return 1
  end_with_show_saved
}

# Five files in MUSIC whose opens never answer (a hung network mount; preloaded), before the demo
# track: each keeps the music waiting the search's 3 s and no more, so the demo track plays within
# 25 s of the show's start, and Shift+Escape ends the program with the show saved.
case_five_stuck_opens_before_the_track() {
  needs_server || return 1
  case_stage stuck-opens
  local i
  for i in 1 2 3 4 5; do cp "$STAGE/MUSIC/demo-120bpm.mp3" "$STAGE/MUSIC/b-hung-$i.mp3"; done
  export LD_PRELOAD="$BUILD/libe2e_stuckread.so" STUCKREAD_CALL=open STUCKREAD_PATH=/MUSIC/b-hung-
  start_program musicstage "$STAGE"
  unset LD_PRELOAD STUCKREAD_CALL STUCKREAD_PATH
  wait_window || return 1
  pass_prompt 15 || return 1
  music_comes 25 "past five files whose opens never answer" || return 1
  no_music_error "past five files whose opens never answer" || return 1
  end_with_show_saved
}

run_case "musicstage plays the demo track on the sink" case_music_plays_on_the_sink
run_case "BackSpace onto a track on slow storage: the picture goes on, Shift+Escape ends musicstage" \
  case_slow_track_holds_no_frame slow
run_case "BackSpace onto a track read at full speed: the picture goes on, Shift+Escape ends musicstage" \
  case_slow_track_holds_no_frame control
run_case "a sound thread stuck in a read: the next track plays, Shift+Escape ends musicstage, show saved" \
  case_stuck_sound_thread_holds_no_exit key
run_case "a sound thread stuck in a read: SIGTERM ends musicstage, show saved" \
  case_stuck_sound_thread_holds_no_exit TERM
run_case "MUSIC's listing never answers at a track change: the picture goes on, Shift+Escape ends musicstage" \
  case_storage_that_never_answers_holds_no_frame listing
run_case "the next file's stat never answers at BackSpace: the picture goes on, the track after it plays" \
  case_storage_that_never_answers_holds_no_frame check
run_case "a soundtrack's open never answers: the picture goes on, Shift+Escape ends musicstage" \
  case_storage_that_never_answers_holds_no_frame soundtrack
run_case "every open in MUSIC takes 4 s at start-up: the music plays, the picture goes on" \
  case_slow_opens_are_waited_for start
run_case "every open in MUSIC takes 4 s at BackSpace: no music error, the track plays again" \
  case_slow_opens_are_waited_for key
run_case "the old track's close never answers at BackSpace: the next track plays, Shift+Escape saves" \
  case_held_close_holds_nothing key
run_case "the playing track's close never answers at Shift+Escape: musicstage ends, show saved" \
  case_held_close_holds_nothing exit
run_case "the playing track's read held: BackSpace plays the next track at once" \
  case_held_read_holds_no_other_stream track
run_case "a soundtrack's read held: the music plays on" case_held_read_holds_no_other_stream soundtrack
run_case "no thread for 6 s across BackSpace: the file is named once, the music comes back" \
  case_thread_shortage_ends_nothing
run_case "EIO once on every open in MUSIC from a BackSpace: no music error, the music comes back" \
  case_read_error_once_on_every_open
run_case "five opens in MUSIC never answer before the demo track: it plays within 25 s" \
  case_five_stuck_opens_before_the_track
run_case "livestage's recorded input drives the show" case_live_input_drives_the_show
run_case "no sound server: livestage ends at start-up" case_no_server_ends_at_startup livestage
run_case "no sound server: musicstage ends at start-up" case_no_server_ends_at_startup musicstage

finish_cases
