#include "engine/playback.h"

#include "effects/blank.h"
#include "engine/show.h"

// Every slide shows the blank frame until slide playback and the effects arrive.
void PlaySlideFrame() {
    if (playback::CurrentSlide < 0 || playback::CurrentSlide >= show::SlideCount) playback::CurrentSlide = 0;
    playback::TextSlide = playback::CurrentSlide;
    BlankEffect();
    playback::GlobalTime = static_cast<int32_t>(playback::GlobalTime + playback::FrameStep);
    playback::PrevSlideClock = playback::SlideClock;
}
