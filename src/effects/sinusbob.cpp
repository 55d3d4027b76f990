// "Sinus Bob !" (effect id 15): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxSinusBobInit() {}
void FxSinusBobRender() {}
void FxSinusBobLeave() {}
