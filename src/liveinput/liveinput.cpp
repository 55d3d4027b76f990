#include "liveinput/liveinput.h"

namespace liveinput {

// Recording is not wired up yet: the show runs silent and every operation succeeds.
int InitSound() { return 0; }
int StartSoundPlayback() { return 0; }
void CloseSound() {}
void SetInputLevel(int) {}

const SoundSource Source = {InitSound, StartSoundPlayback, CloseSound, SetInputLevel,
                            nullptr,   nullptr,            nullptr,    nullptr};

}  // namespace liveinput
