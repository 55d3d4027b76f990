#include "engine/soundanalysis.h"

// Nothing is analysed yet.
void CreateSoundTap() {}
void EnableFftUnit() {}
void FreeSoundTap() {}
void DisableFftUnit() {}
