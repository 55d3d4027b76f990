#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/soundsource.h"
#include "platform/sound/sound.h"

// The music-file player of musicstage: plays the "*.mp3" files of the MUSIC folder one after the
// other as a stream on channel 0, over and over, and the show analyses what it plays. The name
// of the file being played is kept in media::PathBuffer ("MUSIC\" and the name).
namespace musicplayer {

constexpr int GapPasses = 100;  // silent passes between two tracks

// The folder search, kept between tracks: the names found and the next one to try.
struct FolderSearch {
    bool open = false;
    std::vector<std::string> names;
    size_t next = 0;
};

extern platform::sound::Stream MusicStream;  // the track on channel 0; None when there is none
extern FolderSearch MusicSearch;
extern uint8_t MusicRescan;  // 1: the next track comes from a new search, from the first file
extern uint8_t NoMusic;      // 1: nothing in the folder played at start; the player does nothing
// Passes left before the next track starts while channel 0 is silent; -1 asks for the next
// track at once.
extern int32_t TrackGap;

// 0, 0x2001 (wrong library version) or 0x2002 (the library did not start). An empty folder is
// not an error: the show runs silent.
int InitSound();
// Plays the first track: 0, or -1 when it could not be played (the library is then closed).
int StartSoundPlayback();
void CloseSound();
void SetInputLevel(int level);  // the master volume, 0..255
// Once per drawn pass: counts the silence after a track and starts the next one. 0, or the error
// code that ends the run: 0x2004 (a stream would not stop or close), 0x2005 (nothing in the
// folder plays any more), 0x2006 (a stream would not stop before a change), 0x2007 (the new track
// would not play). The argument is not used.
int UpdateMusic(int32_t ticks);
void StopMusic();  // Space freezes the output
void PlayMusic();  // Space unfreezes it
void SkipTrack();  // BackSpace: the next track on the next pass

// A track opened as MusicStream, from a new search of the folder (only while MusicRescan is 1)
// or from the search going on. Files that do not fit the path buffer or do not open are passed
// over; false when the search ran out without a track.
bool OpenFirstTrack();
bool OpenNextTrack();

extern const SoundSource Source;

void Reset();

}  // namespace musicplayer
