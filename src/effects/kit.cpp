#include "effects/kit.h"

// The lens-flare tables are not built yet.
void InitLensFlare() {}
