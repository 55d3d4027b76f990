#pragma once
#include <cstdint>

// The rendering kit's start-up work.
void BuildColorTables();
void InitLensFlare();
void BuildWaveMap(int32_t kind);
