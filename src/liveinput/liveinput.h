#pragma once
#include "engine/soundsource.h"

// The live sound input of livestage: records the default input device and feeds the analysis.
namespace liveinput {

int InitSound();
int StartSoundPlayback();
void CloseSound();
void SetInputLevel(int level);

extern const SoundSource Source;

}  // namespace liveinput
