#include "panel/panel.h"

#include "panel/meters.h"
#include "panel/pagestate.h"
#include "panel/status.h"

#include <cstring>

#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace panel {

int32_t BrowserFirst = 0;
int32_t BrowserLimit = 0;

// The pages are not drawn yet: each shows the live preview of the show on a black page, page 1
// at half size at (5, 5), the Parambox paused at quarter size at (10, 10).
void OpenPanelPage(int page) { ui::PanelPage = page; }
void LeavePanelPage() {}
int GetPanelPage() { return ui::PanelPage; }

void DrawPanelPage() {
    if (GetPanelPage() == 2) {
        DrawParambox();
        return;
    }
    PlaySlideFrame();
    std::memset(screen::PanelPixels, 0, screen::PixelCount * sizeof(uint16_t));
    const int step = 2;
    const int at = 5;
    for (int y = 0; y < screen::Height / step; ++y) {
        const uint16_t* from = screen::FramePixels + y * step * screen::Width;
        uint16_t* to = screen::PanelPixels + (at + y) * screen::Width + at;
        for (int x = 0; x < screen::Width / step; ++x) to[x] = from[x * step];
    }
}

void HandleSequencerPanelMouse() {}

void Reset() {
    BrowserFirst = 0;
    BrowserLimit = 0;
    ResetPageState();
    ResetParambox();
    ResetMeters();
    ResetStatus();
}

}  // namespace panel
