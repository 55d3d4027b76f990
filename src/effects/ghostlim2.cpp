// "GhostLim 2" (effect id 18): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhostLim2Init() {}
void FxGhostLim2Render() {}
void FxGhostLim2Leave() {}
