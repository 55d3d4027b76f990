#pragma once
#include <cstdint>

// The Text tab of the sequencer page: the text entry of a line, and the four editor pages drawn
// in the effect-input window (and the browser window beside it).
namespace panel::texttab {

// Right button in the effect-input window on editor page 0: asks for the selected line's text.
void EnterTextLine();
// Draws editor page 0..3 into the effect-input and browser windows (the window redraw has
// cleared the input window to black before).
void DrawTextTabPage(int32_t page);
// One step of the editor in the drawing pass: code 81 (left button) or 82 (right button) in the
// effect-input or browser window. May set PanelAction back to -1 once done.
void TextTabAction(int32_t code);

}  // namespace panel::texttab
