#include "panel/parambox.h"

#include <cstring>

#include "engine/playback.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace panel {

void HandleParamboxMouse() {}

// Not drawn yet: the paused show at quarter size at (10, 10) on a black page.
void DrawParambox() {
    playback::PlaySpeed = playback::PauseSpeed;
    PlaySlideFrame();
    std::memset(screen::PanelPixels, 0, screen::PixelCount * sizeof(uint16_t));
    for (int y = 0; y < screen::Height / 4; ++y) {
        const uint16_t* from = screen::FramePixels + y * 4 * screen::Width;
        uint16_t* to = screen::PanelPixels + (10 + y) * screen::Width + 10;
        for (int x = 0; x < screen::Width / 4; ++x) to[x] = from[x * 4];
    }
}

void CreateParamboxControls() {}
void DeleteParamboxControls() {}

}  // namespace panel
