#pragma once
#include <cstdint>

// Parameter modulation of the current slide's 24 parameters; reset 1 on a slide's first frame.
void UpdateParamModulation(uint8_t reset);
