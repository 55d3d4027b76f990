#include "panel/texttab.h"

namespace panel::texttab {

// The editor pages come next; until then the Text tab shows a black window and changes nothing.
void EnterTextLine() {}
void DrawTextTabPage(int32_t) {}
void TextTabAction(int32_t) {}

}  // namespace panel::texttab
