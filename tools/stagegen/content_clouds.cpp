// Textures for the sprite and ghost-cloud effects.
#include "content.h"
#include "demoslides.h"
#include "output.h"

namespace stagegen {

void MakeCloudMedia() {}

void CloudSlides(int first) { (void)first; }

}  // namespace stagegen
