// "3D Spectrum" (effect id 10): not drawn yet; the frame keeps its last picture.
#include "effects/effects.h"

void FxSpectrum3DInit() {}
void FxSpectrum3DRender() {}
void FxSpectrum3DLeave() {}
