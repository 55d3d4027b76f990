// "Fluid" (effect id 0): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxFluidInit() {}
void FxFluidRender() {}
void FxFluidLeave() {}
