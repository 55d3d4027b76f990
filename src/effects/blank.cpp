/*
 * Clears the whole frame to zero for an empty slide; NoOp does nothing.
 */
#include "engine/catalogue.h"

#include <cstring>

#include "engine/screen.h"

void BlankEffect() { std::memset(screen::FramePixels, 0, screen::PixelCount * sizeof(uint16_t)); }

void NoOp() {}
