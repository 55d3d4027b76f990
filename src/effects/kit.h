#pragma once
#include <cstdint>

// The rendering kit's start-up work.
void InitLensFlare();
