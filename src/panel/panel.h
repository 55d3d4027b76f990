#pragma once
#include <cstdint>

#include "panel/parambox.h"

// The control panel's two pages as the main loop sees them.
namespace panel {

// The resource browser's first shown item and its last page start; the arrow keys page it.
extern int32_t BrowserFirst;
extern int32_t BrowserLimit;

void OpenPanelPage(int page);  // 1 sequencer page, 2 Parambox
void LeavePanelPage();
int GetPanelPage();
void DrawPanelPage();
void HandleSequencerPanelMouse();

void Reset();

}  // namespace panel
