#pragma once
#include "engine/soundsource.h"
#include "platform/sound/sound.h"

// The live sound input of livestage: records the default input device into a short looping
// sample that plays at the same time, so the mix, the sound tap and the spectrum follow the live
// input; selects the microphone as the recorded input and sets its level through the card's mixer.
namespace liveinput {

constexpr int RecordFrames = 2205;  // 50 ms at 44100 Hz, 16-bit mono

// The recording loop's sample, None before InitSound, after CloseSound and after a failure.
extern platform::sound::Sample RecordSample;

// 0, 0x2001 (wrong library version) or 0x2002 (the library did not start). A recording failure
// is not one: it is reported on the standard output and the show runs silent.
int InitSound();
int StartSoundPlayback();  // recording already runs: nothing to do
void CloseSound();
// The microphone's recording volume from a level 0..255 (values outside are held at the ends).
void SetInputLevel(int level);

// Starts the recording loop and its playback; on failure prints the library's error text and
// closes the library.
void StartRecording();
// Makes the microphone the recorded input: picks it in the card's capture-source list and
// switches its capture on.
void SelectMicrophoneInput();
// The sound library's text for an FSOUND_GetError code.
const char* FmodErrorText(int code);

extern const SoundSource Source;

void Reset();

}  // namespace liveinput
