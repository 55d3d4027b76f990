// "Spectros" (effect id 13): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxSpectrosInit() {}
void FxSpectrosRender() {}
void FxSpectrosLeave() {}
