// "Digital Clock" (effect id 26): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxDigitalClockInit() {}
void FxDigitalClockRender() {}
void FxDigitalClockLeave() {}
