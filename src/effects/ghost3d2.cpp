// "3D Ghost 2" (effect id 20): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhost3D2Init() {}
void FxGhost3D2Render() {}
void FxGhost3D2Leave() {}
