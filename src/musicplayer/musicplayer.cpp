#include "musicplayer/musicplayer.h"

namespace musicplayer {

int32_t TrackGap = 0;

// Playback is not wired up yet: the show runs silent and every operation succeeds.
int InitSound() { return 0; }
int StartSoundPlayback() { return 0; }
void CloseSound() {}
void SetInputLevel(int) {}
int UpdateMusic(int32_t) { return 0; }
void StopMusic() {}
void PlayMusic() {}
void SkipTrack() { TrackGap = -1; }

const SoundSource Source = {InitSound, StartSoundPlayback, CloseSound, SetInputLevel,
                            UpdateMusic, StopMusic,        PlayMusic,  SkipTrack};

}  // namespace musicplayer
