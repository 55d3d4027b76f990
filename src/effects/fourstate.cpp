// "4 State" (effect id 7): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxFourStateInit() {}
void FxFourStateRender() {}
void FxFourStateLeave() {}
