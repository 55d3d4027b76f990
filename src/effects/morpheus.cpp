// "Morpheus" (effect id 17): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxMorpheusInit() {}
void FxMorpheusRender() {}
void FxMorpheusLeave() {}
