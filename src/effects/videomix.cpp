// "VideoMix" (effect id 23): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxVideoMixInit() {}
void FxVideoMixRender() {}
void FxVideoMixLeave() {}
