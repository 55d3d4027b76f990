// "WormHoll" (effect id 21): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxWormHollInit() {}
void FxWormHollRender() {}
void FxWormHollLeave() {}
