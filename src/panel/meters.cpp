#include "panel/meters.h"

namespace panel {

// Not drawn yet.
void DrawSpectrumMeter(int) {}
void DrawScopeMeter(int) {}

}  // namespace panel
