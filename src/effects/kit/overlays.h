#pragma once
#include <cstdint>

// Drawings that effects lay over their frame: the beat flash, the oscilloscopes, the spectrum
// bars and the random noise. The sound overlays take their geometry and colours from
// analysis::ScopeSettings, written by the calling effect just before. All of them draw into the
// frame FramePixels points at when they run; their colours are RGB565 whatever the screen format.
// Whatever the settings hold, nothing is written outside the frame.

// Decays BeatFlash one step (red and blue by 2, green by 4) and paints rows 0..39 and 440..479 in
// its colour: from full white the bars fade to black in 16 calls.
void DrawBeatFlash();

// An oscilloscope of the latest samples over ScopeWidth columns from (ScopeX, ScopeY), each
// column a vertical run between two samples BufferLength / ScopeWidth apart, ScopeAmplitude rows
// high. Stores the read position in SoundRingRead. A column past 639 goes on on the next row;
// pixels whose index falls outside 1..307,199 are skipped.
void DrawScope();

// The same trace turned by ScopeAngle degrees about its centre, clipped to the frame; at angle 0
// it stands upside down compared with DrawScope.
void DrawRotatedScope();

// Up to 512 spectrum bars (BarCount) with peaks that jump up and fall 8 rows a frame, in colour
// scheme BarScheme (0..26), optionally mirrored below the baseline and two pixels wide; first the
// bottom 40 rows or the whole frame are cleared as asked. Without a spectrum the bars read
// 512 zeros, as in a silent frame: the peaks fall. Bar pixels outside the frame are not drawn.
void DrawSpectrumBars();

// With a chance of about (chance + 1) in 100, one of seven noises (kind 0..6): dots, dust with
// sparkles of TextureImages[texture], horizontal and vertical lines, in `colour` or copied from
// background 0; `amount` sets how many.
void DrawRandomOverlay(int32_t kind, int32_t chance, int32_t amount, int32_t texture, int32_t colour);
