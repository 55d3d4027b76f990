// "Backbump" (effect id 24): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxBackbumpInit() {}
void FxBackbumpRender() {}
void FxBackbumpLeave() {}
