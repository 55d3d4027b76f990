#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/soundsource.h"
#include "platform/sound/sound.h"

// The music-file player of musicstage: plays the "*.mp3" files of the MUSIC folder one after the
// other as a stream on channel 0, over and over, and the show analyses what it plays. The name
// of the file being played is kept in media::PathBuffer ("MUSIC\" and the name).
//
// The folder is listed and the tracks opened by the sound layer's readers, while the show goes
// on: a track change asks for the next file and a later pass plays it once its header is read,
// or, when it will not play, asks for the next one at once. So a track change makes no storage
// call on the program thread, and a pass never waits for a file. The folder plays in turn: after a
// track, the first file after it that is ready plays. Slow storage is waited for, however long it
// takes: a file whose open is slow (StorageWaitMs) has the next file asked for beside it, and the
// first in turn of them to answer plays; a late answer is kept open for its file's turn in a later
// round. A file whose open fails for an error of the moment (a read error, no memory) is asked for
// again at its next turn. Only a folder in which every file was found missing, refused or not
// sound ends the music; while files fail for the moment, the music waits, silent, and the folder is
// tried again about once a second. The sound layer remembers the files that do not play, so an
// unchanged one is not read again in later rounds.
namespace musicplayer {

constexpr int GapPasses = 100;  // silent passes between two tracks

// The folder search, kept between tracks: the names found and the next one to try, or the
// listing a new search waits for.
struct FolderSearch {
    bool open = false;
    std::vector<std::string> names;
    size_t next = 0;
    platform::sound::Listing listing = platform::sound::Listing::None;
};

// Tracks asked for by a search and not played: still opening, or open and kept for their turn.
// `search` is the track change that asked for one last, `asked` orders them. There are as many
// places as the sound layer counts readers that have not answered, so files whose storage never
// answers are each kept opening, and cost a later round nothing. When every place is taken and
// another file is asked for, the track asked for longest ago gives its place up, its reader left
// behind if it is still opening.
struct OpenedTrack {
    std::string name;
    platform::sound::Stream stream = platform::sound::Stream::None;
    uint32_t search = 0;
    uint64_t asked = 0;
};
constexpr int MaxOpenedTracks = platform::sound::MaxStuckReaders;
extern OpenedTrack OpenedTracks[MaxOpenedTracks];

extern platform::sound::Stream MusicStream;  // the track on channel 0; None when there is none
extern FolderSearch MusicSearch;
extern uint8_t MusicRescan;  // 1: the next track comes from a new search, from the first file
extern uint8_t NoMusic;      // 1: nothing in the folder played at start; the player does nothing
// 1 while the next track is being looked for (from start-up, or since a track change). Until then
// the silent-channel count waits.
extern uint8_t TrackChange;
// Passes left before the next track starts while channel 0 is silent; -1 asks for the next
// track at once.
extern int32_t TrackGap;

// 0, 0x2001 (wrong library version) or 0x2002 (the library did not start). Starts opening the
// first file; the search goes on in StartSoundPlayback and UpdateMusic. A folder with nothing that
// plays is not an error: the show runs silent (NoMusic is set once that is known).
int InitSound();
// Plays the first track if it is open by now (else UpdateMusic plays it once it is): 0, or -1
// when it could not be played (the library is then closed).
int StartSoundPlayback();
void CloseSound();
void SetInputLevel(int level);  // the master volume, 0..255
// Once per drawn pass: counts the silence after a track and starts the next one, asking after one
// file per pass until one plays. 0, or the error
// code that ends the run: 0x2004 (a stream would not stop or close), 0x2005 (nothing in the
// folder plays any more), 0x2006 (a stream would not stop before a change), 0x2007 (the new track
// would not play). The argument is not used.
int UpdateMusic(int32_t ticks);
void StopMusic();  // Space freezes the output
void PlayMusic();  // Space unfreezes it
void SkipTrack();  // BackSpace: the next track on the next pass; nothing while one is looked for

// Ask for the next track of the search going on, or the first of a new search of the folder (only
// while MusicRescan is 1): it joins OpenedTracks. Names that do not fit the path buffer are passed
// over; false when no track was asked for. OpenFirstTrack asks for the folder to be listed and returns false
// while the listing is under way (MusicSearch.listing is then not None); a later call takes the
// names once they have come and opens the first.
bool OpenFirstTrack();
bool OpenNextTrack();

extern const SoundSource Source;

void Reset();

}  // namespace musicplayer
