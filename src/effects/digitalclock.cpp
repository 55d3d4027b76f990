// "Digital Clock" (effect id 26): background 0 under two sprites, and two of the slide's text
// lines turned into a clock or countdown and a score board; the text layer draws them.
#include "effects/digitalclock.h"

#include <cstdio>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/labels.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "platform/clock/clock.h"

namespace digitalclock {

int32_t Remaining, Total;
int32_t SeenYear, SeenMonth, SeenDay, SeenHour, SeenMinute, SeenSecond;
int32_t SavedScoreA, SavedScoreB;
uint8_t RestoreScores;

void Reset() {
    Remaining = Total = 0;
    SeenYear = SeenMonth = SeenDay = SeenHour = SeenMinute = SeenSecond = 0;
    SavedScoreA = SavedScoreB = 0;
    RestoreScores = 0;
}

}  // namespace digitalclock

namespace {

// Text line `line` of the slide whose texts are shown takes `text`; a line outside 0..7 (or a
// slide row outside the show) is left alone, and the text is cut to the line's field.
void WriteLine(int line, const char* text) {
    const int slide = playback::TextSlide;
    if (line < 0 || line >= show::DrawnTextLines || slide < 0 || slide >= show::SlideRows) return;
    TextLine& target = show::SlideTexts[slide][line];
    std::snprintf(target.Text, sizeof target.Text, "%s", text);
}

// The values here are bounded by the parameter rules; snprintf into a buffer this size cannot
// cut them, and a value outside them is cut rather than written past the buffer.
constexpr int TextBytes = 64;

}  // namespace

void FxDigitalClockInit() { digitalclock::RestoreScores = 1; }

void FxDigitalClockRender() {
    using namespace digitalclock;
    const int cs = playback::CurrentSlide;
    if (RestoreScores) {
        show::ParamValue[cs][5] = SavedScoreA;
        show::ParamValue[cs][6] = SavedScoreB;
        RestoreScores = 0;
    }

    const int timeLine = ParamLabelInt(0, "TD Assign", 7, 0, false, true, false, false);
    const int style = ParamLabelInt(1, "TD Style", 4, 0, false, true, false, false);
    const int minutes = ParamLabelInt(2, "Time Value", 180, 0, false, true, false, false);
    const int reset = ParamLabelInt(3, "Time Reset", 1, 0, false, true, false, false);
    const int scoreLine = ParamLabelInt(4, "SD Assign", 7, 0, false, true, false, false);
    const int scoreA = ParamLabelInt(5, "Score A", 64, 0, true, true, false, false);
    const int scoreB = ParamLabelInt(6, "Score B", 64, 0, true, true, false, false);
    SavedScoreA = show::ParamValue[cs][5];
    SavedScoreB = show::ParamValue[cs][6];
    const int ax = ParamLabelInt(7, "A.Pos X  ", 1024, 128, false, true, false, false);
    const int ay = ParamLabelInt(8, "A.Pos Y  ", 1024, 128, false, true, false, false);
    const int aSize = ParamLabelInt(9, "A.Size   ", 256, 0, true, true, false, false);
    const int aAngle = ParamLabelInt(10, "A.Rotation", 256, 128, true, true, true, false);
    const int aTrans = ParamLabelInt(11, "A.Trans", 31, 0, false, true, false, true);
    const int32_t aSet = fx::BlackSwitch(12);
    const int bx = ParamLabelInt(13, "B.Pos X", 1024, 128, false, true, false, false);
    const int by = ParamLabelInt(14, "B.Pos Y", 1024, 128, false, true, false, false);
    const int bSize = ParamLabelInt(15, "B.Size ", 256, 0, true, true, false, false);
    const int bAngle = ParamLabelInt(16, "B.Rotation", 256, 128, true, true, true, false);
    const int bTrans = ParamLabelInt(17, "B.Trans", 31, 0, false, true, false, true);
    const int32_t bSet = fx::BlackSwitch(18);

    std::memcpy(screen::FramePixels, banks::BackgroundImages[0], sizeof banks::BackgroundImages[0]);

    const platform::clock::UtcTime now = platform::clock::SystemTimeUtc();
    if (reset == 1) Remaining = Total = minutes * 60;

    // The texts show the countdown as it stands before this frame's tick.
    const int32_t R = Remaining, E = Total - Remaining;
    if (now.Hour != SeenHour || now.Minute != SeenMinute || now.Second != SeenSecond) {
        SeenYear = now.Year, SeenMonth = now.Month, SeenDay = now.Day;
        SeenHour = now.Hour, SeenMinute = now.Minute, SeenSecond = now.Second;
        if (Remaining > 0) --Remaining;
    }

    char text[TextBytes];
    bool timeText = true;
    switch (style) {
        case 0: std::snprintf(text, sizeof text, "%2.2d:%2.2d", now.Hour, now.Minute); break;
        case 1: std::snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", now.Hour, now.Minute, now.Second); break;
        case 2: std::snprintf(text, sizeof text, "%2.2d:%2.2d:%2.2d", R / 3600, R % 3600 / 60, R % 60); break;
        case 3: std::snprintf(text, sizeof text, "%3.2d:%2.2d", E / 60, E % 60); break;
        case 4: std::snprintf(text, sizeof text, "%3.2d:%2.2d", R / 60, R % 60); break;
        default: timeText = false; break;  // a style from a damaged value: the line keeps its text
    }
    if (timeText) WriteLine(timeLine, text);
    // Written second, so the scores win when both name the same line.
    std::snprintf(text, sizeof text, "%2.2d  - %2.2d", scoreA, scoreB);
    WriteLine(scoreLine, text);

    sprites::DrawSprite(ax, ay, aSize, aSet, 0, aAngle, aTrans, 20);
    sprites::DrawSprite(bx, by, bSize, bSet, 1, bAngle, bTrans, 20);
}

void FxDigitalClockLeave() {}
