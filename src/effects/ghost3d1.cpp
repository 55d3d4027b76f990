// "3D Ghost 1" (effect id 19): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxGhost3D1Init() {}
void FxGhost3D1Render() {}
void FxGhost3D1Leave() {}
