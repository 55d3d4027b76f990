// Media for "Nova", "Backbump", "Morpheus" and "Digital Clock".
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

void MakeLightMedia() {}

void LightSlides(int first) { (void)first; }

}  // namespace stagegen
