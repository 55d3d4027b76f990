// "3D-Back" (effect id 2): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxBack3DInit() {}
void FxBack3DRender() {}
void FxBack3DLeave() {}
