#pragma once

// The text layer: animates the eight text lines of the text slide over the show frame. A line's
// mode splits into a set-up kind (where every character starts) and a step kind (how the line
// moves each frame); characters are drawn one at a time with screen::DrawFrameText.
namespace textlayer {

constexpr int AnimatedLines = 8;
// Characters with animation state per line; the per-character kinds (TEXT BLOCK, CHARIN,
// CHAROUT) show only this many, the scrolls use the whole text.
constexpr int AnimatedChars = 255;
// A scroll never draws more characters than this in one frame, whatever its spacing and span.
constexpr int MaxScrollChars = 2048;

// Where each character of a line starts and ends, and how far it has gone: 0 at the start point,
// 4096 at the end.
struct TextCharStateRecord {
    float CharStartX[AnimatedLines][AnimatedChars];
    float CharStartY[AnimatedLines][AnimatedChars];
    float CharEndX[AnimatedLines][AnimatedChars];
    float CharEndY[AnimatedLines][AnimatedChars];
    float CharProgress[AnimatedLines][AnimatedChars];
};
extern TextCharStateRecord TextCharState;

struct TextLineStateRecord {
    // How many characters take part; for the scrolls the index before the first character drawn.
    float LineCount[AnimatedLines];
    float LinePhase[AnimatedLines];  // scroll offset in pixels
};
extern TextLineStateRecord TextLineState;

// The call that draws one character (x, y, string, font slot, variant): screen::DrawFrameText;
// tests put a recorder here.
using DrawTextCall = void (*)(int x, int y, const char* text, int slot, int variant);
extern DrawTextCall DrawText;

// All state 0 and the real text output back, for tests.
void Reset();

}  // namespace textlayer

// Animates text line `line` (0..7) of the text slide: animation -6..-1 sets it up with that
// set-up kind (restart 1 also resets its progress), 0..6 steps it with that step kind; any other
// value does nothing. (x0, y0) and (x1, y1) are the line's start and end points. fontSlot and
// variant go to the text output; variant 2 halves the layout.
void DrawTextLine(int animation, int x0, int y0, int x1, int y1, float speed, int fontSlot, int variant, int line,
                  int restart);
