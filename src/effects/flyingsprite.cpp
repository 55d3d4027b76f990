// "Flying Sprite" (effect id 9): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxFlyingSpriteInit() {}
void FxFlyingSpriteRender() {}
void FxFlyingSpriteLeave() {}
