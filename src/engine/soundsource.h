#pragma once
#include <cstdint>

// The operations through which the main loop drives the program's sound source: the live input
// in livestage, the music-file player in musicstage. Each program hands its own to the main loop.
struct SoundSource {
    int (*InitSound)();            // 0 or an error code
    int (*StartSoundPlayback)();
    void (*CloseSound)();
    void (*SetInputLevel)(int level);
    // The music player's hooks; null in livestage.
    int (*UpdateMusic)(int32_t ticks);  // once per drawn pass; 0 or an error code
    void (*StopMusic)();                // Space freezes the output
    void (*PlayMusic)();                // Space unfreezes it
    void (*SkipTrack)();                // BackSpace
};
