#pragma once
#include "paint.h"

// The panel pages' skin pictures as the generator paints them, before they are written as JPEG.
namespace stagegen {

// The JPEG quality the skins are written at: high, so thin lines and small letters stay sharp.
constexpr int SkinQuality = 95;

// The sequencer page's normal (lit = false) and lit skin.
Picture SequencerSkin(bool lit);
// The Parambox page's normal and lit skin.
Picture ParamboxSkin(bool lit);

}  // namespace stagegen
