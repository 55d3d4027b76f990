#pragma once
#include <cstdint>

// The sequencer page's status line (counters, timeline, Sequencer Line numbers) and help box.
namespace panel {

// The pulse that makes the current slide blink: ui::PulseLevel moves by PulseStep each frame.
extern int32_t PulseStep;  // +8 or -8
extern uint16_t PulseColor;
// The "Playing :" scroller of the help box.
constexpr int MarqueeBytes = 29 + 256 + 10 + 1;
extern char MarqueeText[MarqueeBytes];
extern int32_t MarqueePos;

// The help texts: 31 entries of a title and three lines ("" for an empty line).
constexpr int HelpEntries = 31;
extern const char* const HelpTable[HelpEntries][4];

// Called by the sequencer page's drawing pass on each frame of page 1.
void DrawPanelStatus();

// The texts of the counter row and of the help box, as DrawPanelStatus writes them. Each fills
// `out` (TextBytes bytes).
constexpr int TextBytes = 48;
void FormatTimer(int timerMode, int32_t ticks, char* out);   // "TS 00:59/24"; "" for a mode outside 0..3
void FormatDuration(int timerMode, int32_t duration, char* out);
void FormatSpeed(int32_t generalSpeed, char* out);           // "NORMAL", "  + 08", "PAUSE"
// The four help lines shown now: the entry of HelpIndex, or the scroller (which moves it on).
void HelpLines(char lines[4][32]);

void ResetStatus();

}  // namespace panel
