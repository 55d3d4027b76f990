// The sequencer page skins and Data\STAGESKIN.INI.
#include "content.h"
#include "output.h"

namespace stagegen {

void MakePanelSkins() {}

}  // namespace stagegen
