// "3D-Ball" (effect id 3): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxBall3DInit() {}
void FxBall3DRender() {}
void FxBall3DLeave() {}
