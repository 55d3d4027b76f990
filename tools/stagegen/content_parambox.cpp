// The Parambox skins, knob strips and fader cap.
#include "content.h"
#include "output.h"

namespace stagegen {

void MakeParamboxPictures() {}

}  // namespace stagegen
