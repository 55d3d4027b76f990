#include "effects/kit.h"

// The kit's tables are not built yet.
void BuildColorTables() {}
void InitLensFlare() {}
void BuildWaveMap(int32_t) {}
