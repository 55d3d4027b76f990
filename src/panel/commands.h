#pragma once

// The sequencer page's button-row commands and the two small switches beside it. The input pass
// finds the button, applies the gate, sets the action code and the delay, then calls the command
// here in the same pass. `button` is the mouse button that pressed it: 1 left, 3 right.
#include <cstdint>

namespace panel::commands {

extern uint8_t SoundOn;  // the Sound On/Off button's state

// Codes 18 and 19 leave the page only for the left button alone: the right one, by itself or with
// the left, just lights the button.
void FullScreen(int button);        // code 18: back to the show
void OpenParambox(int button);      // code 19: to the Parambox
void CutSlide(int button);          // code 20
void CopySlide(int button);         // code 21
void PasteSlide(int button);        // code 22
void ClearAllSlides(int button);    // code 23
void Undo();                        // code 30: the show as at the last page departure
void SoundOnOff();                  // code 31
void LoadPattern(int button);       // code 34
void SavePattern(int button);       // code 35
// Codes 32 and 33 on every marked slide: direction -1 or +1, by 1 (left) or 64 (right).
void StepEffectDuration(int direction, int button);
// Holds every marked slide's duration to 0..4096; every pass with the pointer on those buttons.
void HoldMarkedDurations();
// Codes 10 and 11 on every marked slide: direction -1 or +1.
void StepEffectNumber(int direction, int button);
void RestartEffect(int button);     // code 12
void StepGeneralSpeed(int direction);  // codes 36 (+1 faster) and 37 (-1 slower)
void LoadEffectPreset();            // the "Loading Effect" dialog, right button beside the effect number

void Reset();

}  // namespace panel::commands
