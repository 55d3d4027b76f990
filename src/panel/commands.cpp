#include "panel/commands.h"

#include "engine/playback.h"
#include "engine/show.h"

namespace panel::commands {

void FullScreen() { ui::PendingCommand = 'P'; }
void OpenParambox() { ui::PendingCommand = 'E'; }

// The editing commands come next; until then their buttons light and change nothing.
void CutSlide(int) {}
void CopySlide(int) {}
void PasteSlide(int) {}
void ClearAllSlides(int) {}
void Undo() {}
void SoundOnOff() {}
void LoadPattern(int) {}
void SavePattern(int) {}
void StepEffectDuration(int, int) {}
void StepEffectNumber(int, int) {}
void RestartEffect(int) { playback::SlideChanged = 1; }
void StepGeneralSpeed(int) {}
void LoadEffectPreset() {}

}  // namespace panel::commands
