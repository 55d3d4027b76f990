// "Transitive" (effect id 8): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxTransitiveInit() {}
void FxTransitiveRender() {}
void FxTransitiveLeave() {}
