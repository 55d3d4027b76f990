#pragma once
#include <cstdint>

#include "engine/soundsource.h"

// The music-file player of musicstage: plays the MP3 files of the MUSIC folder in turn.
namespace musicplayer {

// Passes of silence before the next track starts; -1 asks for the next track at once.
extern int32_t TrackGap;

int InitSound();
int StartSoundPlayback();
void CloseSound();
void SetInputLevel(int level);
int UpdateMusic(int32_t ticks);
void StopMusic();
void PlayMusic();
void SkipTrack();

extern const SoundSource Source;

}  // namespace musicplayer
