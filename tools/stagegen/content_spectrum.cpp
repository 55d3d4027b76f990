// Media for the spectrum effects, "4 State", "Transitive" and "VideoMix".
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

void MakeSpectrumMedia() {}

void SpectrumSlides(int first) { (void)first; }

}  // namespace stagegen
