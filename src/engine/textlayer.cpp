#include "engine/textlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/screen.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "engine/textline.h"
#include "platform/random/random.h"

namespace textlayer {

TextCharStateRecord TextCharState;
TextLineStateRecord TextLineState;
DrawTextCall DrawText = screen::DrawFrameText;

void Reset() {
    TextCharState = TextCharStateRecord{};
    TextLineState = TextLineStateRecord{};
    DrawText = screen::DrawFrameText;
}

}  // namespace textlayer

namespace {

using textlayer::AnimatedChars;
using textlayer::TextCharState;
using textlayer::TextLineState;

constexpr float EndProgress = 4096.0f;

// Float to int, truncating toward zero. Spacings, speeds and sizes come from files, so a value
// past the int range is held at its end and a NaN counts as 0 instead of being undefined.
int32_t Truncate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Progress is held to 0..4096; a NaN (only from damaged values) restarts it.
float ClampProgress(double p) {
    if (!(p > 0.0)) return 0.0f;
    return p < EndProgress ? static_cast<float>(p) : EndProgress;
}

// The distance one character moves the pen: its width times the spacing factor and the scale.
float CharStep(char c, const TextLine& line, int scale) {
    return screen::MeasureCharWidth(c) * line.SpaceW * static_cast<float>(scale);
}

void DrawChar(int x, int y, char c, int fontSlot, int variant) {
    const char one[2] = {c, '\0'};
    textlayer::DrawText(x, y, one, fontSlot, variant);
}

// The block a text is set in at its end point: the pen moves by each character's whole step and
// starts a new row once it has run a screen width (plus that step) along.
struct BlockLayout {
    int64_t a = 0;
    int64_t row = 0;

    void Advance(char c, const TextLine& line, int scale) {
        const int64_t s = Truncate(CharStep(c, line, scale));
        a += s;
        if (scale == 4 && a > 640 + s) {
            row = Truncate(double(row) + line.SpaceH);
            a = 0;
        } else if (scale == 2 && a > (640 + s) / 2) {
            row = Truncate(double(row) + line.SpaceH / 2.0f);
            a = 0;
        }
    }
};

void SetUp(int kind, int x0, int y0, int x1, int y1, int line, int restart, int scale) {
    const TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    const int length = static_cast<int>(TextLength(rec));
    float* progress = TextCharState.CharProgress[line];

    if (kind == 1) {
        TextLineState.LinePhase[line] = 0;
        TextLineState.LineCount[line] = 0;
    }
    if (restart == 1) {
        // A negative boundary starts the line finished.
        const bool finished = rec.Boundary < 0;
        std::fill(progress, progress + AnimatedChars, finished ? EndProgress : 0.0f);
        TextLineState.LinePhase[line] = finished ? EndProgress : 0.0f;
        TextLineState.LineCount[line] = finished ? static_cast<float>(length) : 0.0f;
    }
    if (length == 0) return;

    const int chars = std::min(length, AnimatedChars);
    // The layout of kinds 1 and 6 wraps to a new row after a screen width from x0.
    const int64_t wrapAt = scale == 2 ? (640 - int64_t(x0)) / 2 : 640 - int64_t(x0);
    int64_t a = 0;
    int64_t row = 0;
    for (int c = 0; c < chars; ++c) {
        float sx = 0;
        float sy = 0;
        switch (kind) {
            case 1: {  // V.RND: in a row at A, scattered up and down
                const int r = platform::random::Rand();
                sx = static_cast<float>(x0 + a);
                sy = static_cast<float>(double(y0 + row) + std::sin(double(r)) * 240.0 * scale);
                break;
            }
            case 2: {  // H.RND: mostly at the clamp limits, left or right and above or below
                const int r1 = platform::random::Rand();
                const int r2 = platform::random::Rand();
                sx = static_cast<float>(scale * std::clamp(16752 - r1, -25, 200));
                sy = static_cast<float>(scale * std::clamp(16752 - r2, -25, 100));
                break;
            }
            case 3:  // CENT.: all at A
                sx = static_cast<float>(x0);
                sy = static_cast<float>(y0);
                break;
            case 4:  // CIR.1: a slow arc, a tenth of a radian per character
                sx = static_cast<float>(x0 + std::cos(c / 10.0) * 320.0 * scale);
                sy = static_cast<float>(y0 + std::sin(c / 10.0) * 240.0 * scale);
                break;
            case 5:  // CIR.2: one radian per character, scattered round the ellipse
                sx = static_cast<float>(x0 + std::cos(double(c)) * 320.0 * scale);
                sy = static_cast<float>(y0 + std::sin(double(c)) * 240.0 * scale);
                break;
            default:  // 6, CIR.3: in a row at A, spread by the spacing
                sx = static_cast<float>(x0 + a) + rec.SpaceW * static_cast<float>(scale) * static_cast<float>(c);
                sy = static_cast<float>(y0 + row);
                break;
        }
        TextCharState.CharStartX[line][c] = sx;
        TextCharState.CharStartY[line][c] = sy;
        TextCharState.CharEndX[line][c] = static_cast<float>(x1);
        TextCharState.CharEndY[line][c] = static_cast<float>(y1);
        if (kind == 1 || kind == 6) {
            a += Truncate(CharStep(rec.Text[c], rec, scale));
            if (a > wrapAt) {
                row = Truncate(double(row) + rec.SpaceH * static_cast<float>(scale) / 4.0f);
                a = 0;
            }
        }
    }
}

// Kind 0, TEXT LINE: the whole string moves from A to B and stays there.
void StepLine(int x0, int y0, int x1, int y1, float speed, int fontSlot, int variant, int line) {
    const TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    float& p = TextCharState.CharProgress[line][0];
    p = ClampProgress(double(p) + speed);
    TextLineState.LineCount[line] = 0;
    char text[sizeof rec.Text + 1];
    const size_t length = TextLength(rec);
    std::memcpy(text, rec.Text, length);
    text[length] = '\0';
    const int x = Truncate(x0 + double(int64_t(x1) - x0) * p / 4096.0);
    const int y = Truncate(y0 + double(int64_t(y1) - y0) * p / 4096.0);
    textlayer::DrawText(x, y, text, fontSlot, variant);
}

// Kind 1, TEXT BLOCK: the characters set in their block at B.
void StepBlock(int scale, int fontSlot, int variant, int line) {
    const TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    const int length = static_cast<int>(TextLength(rec));
    TextLineState.LineCount[line] = static_cast<float>(length);
    BlockLayout layout;
    for (int c = 0; c < std::min(length, AnimatedChars); ++c) {
        TextCharState.CharProgress[line][c] = EndProgress;
        DrawChar(Truncate(double(TextCharState.CharEndX[line][c]) + double(layout.a)),
                 Truncate(double(TextCharState.CharEndY[line][c]) + double(layout.row)), rec.Text[c], fontSlot,
                 variant);
        layout.Advance(rec.Text[c], rec, scale);
    }
}

// Kind 2, CHARIN: one character after another flies from its start to its place in the block.
void StepCharIn(float speed, int scale, int fontSlot, int variant, int line) {
    const TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    const int length = static_cast<int>(TextLength(rec));
    float& count = TextLineState.LineCount[line];
    count = std::min(count + speed / 16.0f, static_cast<float>(length));
    if (!(count > 0)) return;
    // Boundary comes from a file: the step is worked out in 64 bits.
    const double step = double(int64_t(rec.Boundary) * 4 + 4) * playback::FrameStep;
    BlockLayout layout;
    for (int c = 0; c < std::min(length, AnimatedChars) && c < count; ++c) {
        float& p = TextCharState.CharProgress[line][c];
        p = ClampProgress(double(p) + step);
        const int e = static_cast<int>(p);
        const double sx = TextCharState.CharStartX[line][c];
        const double sy = TextCharState.CharStartY[line][c];
        const double ex = double(TextCharState.CharEndX[line][c]) + double(layout.a);
        const double ey = double(TextCharState.CharEndY[line][c]) + double(layout.row);
        DrawChar(Truncate(sx + (ex - sx) * e / 4096.0), Truncate(sy + (ey - sy) * e / 4096.0), rec.Text[c], fontSlot,
                 variant);
        layout.Advance(rec.Text[c], rec, scale);
    }
}

// Kind 3, CHAROUT: one character after another leaves its start for B and vanishes there.
void StepCharOut(float speed, int fontSlot, int variant, int line) {
    const TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    const int length = static_cast<int>(TextLength(rec));
    float& count = TextLineState.LineCount[line];
    count = std::min(count + speed / 16.0f + 1.0f, static_cast<float>(length));
    const double step = double(int64_t(rec.Boundary) * 4 + 4);
    for (int c = 0; c < std::min(length, AnimatedChars); ++c) {
        float& p = TextCharState.CharProgress[line][c];
        p = ClampProgress(c < count && rec.Boundary > 0 ? double(p) + step : double(p));
        if (p >= EndProgress) continue;
        const int e = static_cast<int>(p);
        const double sx = TextCharState.CharStartX[line][c];
        const double sy = TextCharState.CharStartY[line][c];
        const double ex = TextCharState.CharEndX[line][c];
        const double ey = TextCharState.CharEndY[line][c];
        DrawChar(Truncate(sx + (ex - sx) * e / 4096.0), Truncate(sy + (ey - sy) * e / 4096.0), rec.Text[c], fontSlot,
                 variant);
    }
}

// Non-negative remainder, for indices from state another kind may have left negative.
int PositiveMod(int64_t v, int n) { return static_cast<int>(((v % n) + n) % n); }

// Kinds 4 to 6: the text repeats without end, entering at x0 and leaving at x1 on the left;
// kind 5 waves it on a sine, kind 6 also drives it by the bass.
void StepScroll(int kind, int x0, int x1, int y1, float speed, int scale, int fontSlot, int variant, int line) {
    TextLine& rec = show::SlideTexts[playback::TextSlide][line];
    const int length = static_cast<int>(TextLength(rec));
    if (kind >= 5 && rec.Boundary == 0) rec.Boundary = 1;  // kept in the record, so saved that way
    if (length == 0) return;

    float& phase = TextLineState.LinePhase[line];
    float& count = TextLineState.LineCount[line];
    const float phaseStep =
        kind == 6 ? static_cast<float>(analysis::SensorLevels.BassLevel) * speed / 8.0f : speed / 8.0f;
    const int64_t n = Truncate(count);
    phase += phaseStep;
    if (phase > CharStep(rec.Text[PositiveMod(n + 1, length)], rec, scale)) {
        phase = phaseStep;
        count = n + 1 >= length ? 0.0f : static_cast<float>(n + 1);
    }
    if (x1 >= x0) return;

    // Drawn until a character stands at or past x0. A spacing that never moves the pen (zero,
    // negative, tiny or not a number) ends the run after one pass over the text that gained
    // nothing, and no frame draws more than MaxScrollChars characters.
    const int first = PositiveMod(int64_t(Truncate(count)) + 1, length);
    const double amplitude = kind == 6 ? rec.SpaceH : double(rec.SpaceH) * scale;
    int64_t a = 0;
    int64_t passStart = 0;
    int c = first;
    for (int drawn = 0; drawn < textlayer::MaxScrollChars;) {
        const int x = Truncate(double(x1) + double(a) - phase);
        int y = y1;
        if (kind >= 5) y = Truncate(y1 + std::sin(double(x) / rec.Boundary) * amplitude);
        DrawChar(x, y, rec.Text[c], fontSlot, variant);
        ++drawn;
        if (x >= x0) break;
        a = Truncate(double(a) + CharStep(rec.Text[c], rec, scale));
        if (++c == length) c = 0;
        if (c == first) {
            if (a <= passStart) break;
            passStart = a;
        }
    }
}

}  // namespace

void DrawTextLine(int animation, int x0, int y0, int x1, int y1, float speed, int fontSlot, int variant, int line,
                  int restart) {
    if (line < 0 || line >= textlayer::AnimatedLines) return;
    if (playback::TextSlide < 0 || playback::TextSlide >= show::SlideRows) return;
    if (!std::isfinite(speed)) speed = 0;  // a damaged speed holds the line still
    const int scale = variant == 2 ? 2 : 4;
    switch (animation) {
        case -6: case -5: case -4: case -3: case -2: case -1:
            SetUp(-animation, x0, y0, x1, y1, line, restart, scale);
            break;
        case 0: StepLine(x0, y0, x1, y1, speed, fontSlot, variant, line); break;
        case 1: StepBlock(scale, fontSlot, variant, line); break;
        case 2: StepCharIn(speed, scale, fontSlot, variant, line); break;
        case 3: StepCharOut(speed, fontSlot, variant, line); break;
        case 4: case 5: case 6: StepScroll(animation, x0, x1, y1, speed, scale, fontSlot, variant, line); break;
        default: break;
    }
}
