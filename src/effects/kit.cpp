#include "effects/kit.h"

#include "effects/kit/flare.h"

// Start-up stage 3: the lens flare's start values and its distance table.
void InitLensFlare() {
    flare::Reset();
    flare::BuildDistanceTable();
}
