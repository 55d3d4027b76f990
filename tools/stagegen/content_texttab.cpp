// The Text tab's path pictures and the colour chart.
#include "content.h"
#include "output.h"

namespace stagegen {

void MakeTextTabPictures() {}

}  // namespace stagegen
