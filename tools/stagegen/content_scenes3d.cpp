// The default 3D scene Data\objet.bin and the scenes of scenes\ with their previews.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

void MakeScenes() {}

void Scene3DSlides(int first) { (void)first; }

}  // namespace stagegen
