/*
 * Draws the sequencer page's live status over the panel skin on each pass: the pulsing highlight,
 * the timeline bar, the Sequencer Line cells, the help box or the path marquee, the two meters and
 * the counter row. DrawPanelStatus drives it and advances the pulse first, so the timeline and the
 * current cell use this pass's level and color. State is shared through the globals defined here
 * and through ui, playback and show; ResetStatus returns these globals to their starting values.
 * The text formatters and HelpLines sit outside the anonymous namespace, so callers outside this
 * file can use them too.
 */
#include "panel/status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/media.h"
#include "engine/screen.h"
#include "engine/show.h"
#include "panel/meters.h"
#include "panel/pagestate.h"
#include "panel/panel.h"

namespace panel {

// Direction and size of the pulse's change per frame step; AdvancePulse flips it between +8 and -8
// at the ends of 0..255.
int32_t PulseStep = 8;
// The pulse level packed into a 16-bit color; it highlights the current slide's span on the
// timeline.
uint16_t PulseColor = 0;
char MarqueeText[MarqueeBytes] = {};
// Counts calls to HelpLines; the marquee moves one character every four counts.
int32_t MarqueePos = 0;

// One row per help subject, chosen by HelpIndex: a title, then up to three lines, with "" for an
// empty line.
const char* const HelpTable[HelpEntries][4] = {
    {"Windows for preview ", "Right DBClick : FullScreen", "Left DBClick : ParamBox", ""},
    {"Windows for ressource", "Drag ressource on left", "windows...", ""},
    {"Texture", "Drag ressource from right", "to left window", ""},
    {"Background", "Drag ressource from right", "to left window", ""},
    {"Movie", "Use Texture or Background", "button to select texture", " or background movie"},
    {"WebCam", "Use Texture or Background", "button to select texture", " or background webcam"},
    {"Bump", "relief for 3D Object", "texture", ""},
    {"3D Object", "Drag ressource from right", "to left window", ""},
    {"Text", "Use up/down button", "to select text option", ""},
    {"Color", "Use up/down button", "to select color layer", "Click on desired color"},
    {"Visual Effect Input", "Drag ressource from right", "to left window...", ""},
    {"Bass Sensor", "right click to adapt", "bass level detector", ""},
    {"Medium Sensor", "right click to adapt", "medium level detector", ""},
    {"Trebble Sensor", "right click to adapt", "trebble level detector", ""},
    {"Input", "right click to adapt", "input signal", ""},
    {"Sequencer Line", "click on case to", "select dynamic slide", ""},
    {"Command Pattern", "click on icon to", "change cursor position", ""},
    {"Play/Pause Mode", "left click to switch", "play/pause or right click", "to change display timer"},
    {"Effect duration", "left/right click to change", "effect duration", ""},
    {"Effect number", "left/right click to select", "visual effect", ""},
    {"General Speed", "change general speed of", "dynamic slide show", ""},
    {"Full Screen", "switch to fullscreen", "", ""},
    {"Parambox", "switch to the parameters", " screen", ""},
    {"Cut", "left/right click to cut", "or cut/scroll", "dynamic slide"},
    {"Copy", "left click to copy", "dynamic slide", ""},
    {"Paste", "left/right to paste", "or insert/paste dynamic", "slide"},
    {"Clear", "left/right click to clear", "or clear/scroll dynamic", "slide"},
    {"Undo", "undo the last command", "", ""},
    {"Sound On/Off", "switch sound On/Off", "", ""},
    {"Load Pattern", "Load a pattern file", "", ""},
    {"Save Pattern", "Save a pattern file", "", ""},
};

namespace {

// Must match the skin's TimelineW; ends are clipped to this width.
constexpr int TimelineWidth = 610;  // x 10..619
constexpr int SequencerCells = 17;
// The panel tab on which the input counter is left blank.
constexpr int TextTab = 9;

void UseColors(const SkinColor& text, const SkinColor& back) {
    screen::SetTextColors(text.r, text.g, text.b, back.r, back.g, back.b);
}

bool IsEffectNumber(int32_t number) { return number >= 0 && number < show::EffectNumberCount; }

void AdvancePulse() {
    // Truncation keeps the level whole. For example, level 250 with step 8 and a frame step of 1
    // gives 258, so the level stops at 255 and the step turns to -8.
    const double v = std::trunc(double(PulseStep) * playback::FrameStep + ui::PulseLevel);
    if (v > 255) {
        ui::PulseLevel = 255;
        PulseStep = -8;
    } else if (v < 0) {
        ui::PulseLevel = 0;
        PulseStep = 8;
    } else {
        ui::PulseLevel = int32_t(v);
    }
    const int level = ui::PulseLevel;
    // Puts half the level into bits 11-15 and 5-10 and the full level into bits 0-4. For example,
    // level 255 gives 0x7800 | 0x03E0 | 0x001F = 0x7BFF.
    PulseColor = uint16_t((((level >> 1) & 0xF8) << 8) | (((level >> 1) & 0xFC) << 3) | (level >> 3));
}

void FillRows(int x0, int x1, uint16_t color) {
    // Rows 382..384 are the timeline's three rows; x1 is inclusive.
    for (int y = 382; y <= 384; ++y) std::fill(screen::PanelPixels + y * screen::Width + x0,
                                               screen::PanelPixels + y * screen::Width + x1 + 1, color);
}

// Each slide's share of the show. Durations come from files: the sums are taken in 64 bits and
// every end is clipped to the bar, so a negative or huge duration cannot draw outside it.
void DrawTimeline() {
    int64_t total = 0;
    for (int32_t d : show::SlideDuration) total += d;
    // With no positive total, nothing is drawn, which also avoids dividing by zero.
    if (total <= 0) return;
    int64_t sum = 0;
    int previous = 0;
    for (int k = 0; k < show::SlideCount; ++k) {
        sum += show::SlideDuration[k];
        // A running sum gives each slide its cumulative end. For example, durations 100 and 300
        // give ends 152 and 610, so slide 0 fills x 10..161.
        const int end = int(std::clamp<int64_t>(TimelineWidth * sum / total, 0, TimelineWidth));
        // A slide whose end does not move past the previous one (a zero or negative duration)
        // draws nothing.
        if (previous < end) {
            const uint16_t color = k == playback::CurrentSlide ? PulseColor : (k % 2 == 0 ? 0xFFFF : 0x0000);
            FillRows(10 + previous, 10 + end - 1, color);
        }
        previous = end;
    }
}

void DrawSequencerLine() {
    const int current = playback::CurrentSlide - FirstSlideShown;
    if (current >= 0 && current < SequencerCells) {
        // The current cell blinks: it is dark while the pulse is below 128 and shows the skin's
        // cell above that.
        if (ui::PulseLevel / 4 < 32) {
            DrawPanelRect(48 + 32 * current, 343, 32, 32, 0);
        } else {
            CopySkinRect(48 + 32 * current, 343, 32, 32);
        }
    }
    for (int j = 0; j < SequencerCells; ++j) {
        const int slide = FirstSlideShown + j;
        if (slide >= 0 && slide < show::SlideCount && SlideMarked[slide]) DrawPanelRect(48 + 32 * j, 343, 32, 32, 0);
    }
    for (int j = 0; j < SequencerCells; ++j) {
        const int slide = FirstSlideShown + j;
        if (slide < 0 || slide >= show::SlideCount) continue;
        char text[16];
        const int32_t number = show::SlideEffect[slide];
        if (IsEffectNumber(number)) {
            // Precision 2 pads the number with zeros, so 7 is shown as "07".
            std::snprintf(text, sizeof text, "%2.2d", number);
        } else {
            std::snprintf(text, sizeof text, "---");
        }
        screen::DrawPanelText(56 + 32 * j, 352, text, 0);
    }
}

void DrawHelpBox() {
    DrawPanelRect(386, 258, 235, 84, 0);
    char lines[4][32];
    HelpLines(lines);
    screen::SetTextColors(220, 220, 250, -1, -1, -1);
    screen::DrawPanelText(419, 273, lines[0], 0);
    screen::SetTextColors(0, 0, 40, -1, -1, -1);
    // The title and the three lines go 15 pixels apart, matching HelpLinePitch in the skin layout.
    for (int i = 1; i < 4; ++i) screen::DrawPanelText(419, 273 + 15 * i, lines[i], 0);
    UseColors(TextColorB, BackColorB);
    // The help text is shown for one pass only; unless HelpIndex is set again, the next pass shows
    // the marquee.
    HelpIndex = -1;
}

// The elapsed time of the current slide as an int; the clock is a float that can run far ahead.
int32_t ElapsedTicks() {
    const double t = std::trunc(double(playback::SlideTicks) - double(playback::SlideStartClock));
    // A NaN fails t == t. The clamp keeps the conversion inside the int32 range, where converting
    // out-of-range doubles is undefined.
    if (!(t == t)) return 0;
    return int32_t(std::clamp(t, -2147483648.0, 2147483647.0));
}

void ClockForm(const char* prefix, int32_t t, char* out) {
    // Ticks run 25 to the second. For example, t = 1560 gives s = 62 and m = 1, so the text is
    // "01:02/10"; minutes wrap at 60.
    const int32_t s = t / 25;
    const int32_t m = s / 60;
    std::snprintf(out, TextBytes, "%s%2.2d:%2.2d/%2.2d", prefix, m % 60, s - 60 * (m % 60), t - 25 * s);
}

const char* BankName() {
    int category = -1;
    // Only the texture, background and two movie tabs have banks; every other tab shows an empty
    // name.
    switch (ui::PanelTab) {
        case 0: category = 0; break;  // textures
        case 1: category = 1; break;  // backgrounds
        case 5: category = 2; break;  // texture movies
        case 6: category = 3; break;  // background movies
        default: return "";
    }
    if (BankIndex < 0 || BankIndex >= media::MaxBanks) return "";
    return media::BankNames[category][BankIndex];
}

void DrawCounters() {
    UseColors(TextColorA, BackColorA);
    const int slide = playback::CurrentSlide;
    const bool valid = slide >= 0 && slide < show::SlideCount;
    char text[TextBytes];

    // The timer is left blank while playback is paused.
    if (playback::PlaySpeed == playback::PauseSpeed) {
        text[0] = '\0';
    } else {
        // Modes 0 and 2 count up from the slide's start; modes 1 and 3 count down.
        const int32_t t = (TimerMode == 0 || TimerMode == 2) ? ElapsedTicks() : playback::RemainingTicks;
        FormatTimer(TimerMode, t, text);
    }
    screen::DrawPanelText(330, 396, text, 0);

    std::snprintf(text, sizeof text, "%4.4d", slide);
    screen::DrawPanelText(162, 396, text, 0);

    const int32_t duration = valid ? show::SlideDuration[slide] : 0;
    FormatDuration(TimerMode, duration, text);
    // The clock form of the duration is wider, so it starts 6 pixels further left.
    screen::DrawPanelText(TimerMode >= 2 ? 434 : 440, 396, text, 0);

    FormatSpeed(playback::GeneralSpeed, text);
    screen::DrawPanelText(576, 396, text, 0);

    const int32_t number = valid ? show::SlideEffect[slide] : show::EmptySlide;
    if (IsEffectNumber(number)) {
        std::snprintf(text, sizeof text, "%4.4d", number);
    } else {
        std::snprintf(text, sizeof text, "----------");
    }
    screen::DrawPanelText(510, 396, text, 0);

    DrawPanelRect(440, 177, 40, 31, 0);
    if (ui::PanelTab == TextTab) {
        text[0] = '\0';
    } else {
        // With %2.2d, the number is padded to at least two digits.
        std::snprintf(text, sizeof text, "%2.2d", FirstInputShown);
    }
    screen::DrawPanelText(450, 180, text, 0);

    DrawPanelRect(590, 177, 40, 31, 0);
    std::snprintf(text, sizeof text, "%3.3d", BrowserFirst);
    screen::DrawPanelText(600, 180, text, 0);

    DrawPanelRect(500, 178, 56, 22, 0);
    // %8.8s right-aligns the name in 8 characters and cuts longer names. The last argument 1
    // selects font slot 1, which the skin's bank field is sized for.
    std::snprintf(text, sizeof text, "%8.8s", BankName());
    screen::DrawPanelText(504, 180, text, 1);
}

}  // namespace

void FormatTimer(int timerMode, int32_t ticks, char* out) {
    switch (timerMode) {
        case 0: std::snprintf(out, TextBytes, "TF %8.8d", ticks); break;
        case 1: std::snprintf(out, TextBytes, "RF %8.8d", ticks); break;
        case 2: ClockForm("TS ", ticks, out); break;
        case 3: ClockForm("RS ", ticks, out); break;
        default: out[0] = '\0';
    }
}

void FormatDuration(int timerMode, int32_t d, char* out) {
    if (timerMode == 2 || timerMode == 3) {
        // The same minutes:seconds/frames form as ClockForm at 25 frames a second, except that
        // minutes are not wrapped. For example, 1560 gives "01:02/10".
        std::snprintf(out, TextBytes, "%2.2d:%2.2d/%2.2d", d / 1500, d / 25 - 60 * (d / 1500), d - 25 * (d / 25));
    } else {
        std::snprintf(out, TextBytes, "%4.4d", d);
    }
}

void FormatSpeed(int32_t g, char* out) {
    if (g == playback::NormalSpeed) {
        std::snprintf(out, TextBytes, "NORMAL");
    } else if (g == playback::PauseSpeed) {
        std::snprintf(out, TextBytes, "PAUSE");
    } else if (g < playback::NormalSpeed) {
        // Shows the distance from 8; for example, g = 6 gives "  + 02".
        std::snprintf(out, TextBytes, "  + %2.2d", 8 - g);
    } else {
        std::snprintf(out, TextBytes, "  - %2.2d", g - 8);
    }
}

void HelpLines(char lines[4][32]) {
    if (HelpIndex >= 0 && HelpIndex < HelpEntries) {
        // Each entry is copied cut to 31 characters.
        for (int i = 0; i < 4; ++i) std::snprintf(lines[i], 32, "%s", HelpTable[HelpIndex][i]);
        return;
    }
    // Spaces on both sides let the path scroll in from the right and out again; %.255s limits the
    // path's length.
    std::snprintf(MarqueeText, sizeof MarqueeText, "                             %.255s          ",
                  media::PathBuffer);
    const int32_t old = MarqueePos++;
    // The position wraps after passing 1024, which is 256 characters of scroll.
    if (old > 1024) MarqueePos = 0;
    // A path shorter than the last one leaves the position past the new text's end: restart there
    // too, never reading beyond the text.
    const size_t length = std::strlen(MarqueeText);
    if (size_t((MarqueePos / 4) % 256) >= length) MarqueePos = 0;
    std::snprintf(lines[0], 32, "Playing :");
    // A 30-character window, starting one character further on every four passes; for example,
    // position 9 starts at character 2.
    std::snprintf(lines[1], 32, "%.30s", MarqueeText + (MarqueePos / 4) % 256);
    lines[2][0] = '\0';
    lines[3][0] = '\0';
}

void DrawPanelStatus() {
    // The pulse must advance before the timeline and the Sequencer Line read PulseColor and
    // PulseLevel.
    AdvancePulse();
    DrawTimeline();
    // Set before the Sequencer Line's numbers. DrawHelpBox restores the same colors, and
    // DrawCounters switches to the A colors.
    UseColors(TextColorB, BackColorB);
    DrawSequencerLine();
    if (HelpShown == 1) DrawHelpBox();
    DrawSpectrumMeter(-1);
    DrawScopeMeter(-1);
    DrawCounters();
}

void ResetStatus() {
    PulseStep = 8;
    PulseColor = 0;
    // An empty marquee text; the next HelpLines call rebuilds it from the path.
    std::memset(MarqueeText, 0, sizeof MarqueeText);
    MarqueePos = 0;
}

}  // namespace panel
