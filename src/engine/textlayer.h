#pragma once

// Animates text line `line` (0..7) of the text slide: animation -6..-1 sets it up with that
// set-up kind, 0..6 steps it with that step kind.
void DrawTextLine(int animation, int x0, int y0, int x1, int y1, float speed, int fontSlot, int variant, int line,
                  int restart);
