#pragma once
#include <cstdint>

// The sequencer page's drawing pass and its redraw memories.
namespace panel {

extern uint16_t* PanelPixelsSaved;  // PanelPixels while the preview frame is played
extern int32_t LastInputShown;      // FirstInputShown of the last input-window redraw (start -1)
extern int32_t LastTabShown;        // PanelTab of the last browser listing (start -1)
extern uint8_t DragImageReady;      // PreviewTextures[1] holds the dragged entry's picture

// One frame of page 1 into PanelPixels, after the page's input pass of the same main-loop pass.
void DrawSequencerPanel();

void ResetSequencerDraw();

}  // namespace panel
