#pragma once

// Draws one show frame of the current slide and moves the show on when its time is up.
void PlaySlideFrame();
