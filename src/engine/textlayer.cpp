#include "engine/textlayer.h"

// Text lines are not animated yet.
void DrawTextLine(int, int, int, int, int, float, int, int, int, int) {}
