// Media for the water effects.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

void MakeWaterMedia() {}

void WaterSlides(int first) { (void)first; }

}  // namespace stagegen
