#include "panel/status.h"

namespace panel {

// Not drawn yet.
void DrawPanelStatus() {}

}  // namespace panel
