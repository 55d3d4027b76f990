#pragma once
#include <cstdint>

#include "platform/display/display.h"
#include "platform/text/text.h"

// The display: two 640x480 16-bit off-screen surfaces that everything draws into in software
// (the show frame and the control panel), a back buffer the shown surface is copied to once a
// pass, and its presentation in the program window. Also the text output on the two surfaces:
// six font slots, the text colours, character widths and the installed font families.
namespace screen {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int PixelCount = Width * Height;
constexpr int RowBytes = Width * 2;

// Start-up failure codes of InitScreen.
constexpr uint16_t ErrorNoWindow = 0xEFF0;
constexpr uint16_t ErrorInit = 0xEFEF;
constexpr uint16_t ErrorCooperativeLevel = 0xEFED;
constexpr uint16_t ErrorDisplayMode = 0xEFEC;
constexpr uint16_t ErrorCreateScreenSurface = 0xEFD8;
constexpr uint16_t ErrorAttachedSurface = 0xEFD7;
constexpr uint16_t ErrorCreateOffScreen = 0xEFD0;
constexpr uint16_t ErrorLockSurface = 0xEFCF;
constexpr uint16_t ErrorUnlockSurface = 0xEFCE;

// Results of the display layer, as the error report names them.
enum DisplayResult : int32_t {
    ResultOk = 0,
    ResultNoWindow = 1,       // no program window (no display reachable)
    ResultCannotPresent = 2,  // the window cannot present frames
};

struct ScreenRecord {
    platform::display::Window* WindowHandle;
    bool DirectDraw;          // the presentation is open
    bool PrimarySurface;      // the window shows frames
    uint16_t* BackBuffer;     // the copy of the shown surface that is presented
    uint16_t* PanelSurface;   // the two off-screen surfaces' own memory
    uint16_t* FrameSurface;
    int32_t SurfacePitch;     // row pitch in bytes of the last locked off-screen surface
    int16_t SurfaceWidth, SurfaceHeight;
    int16_t DisplayWidth, DisplayHeight;
    uint8_t DisplayBpp;
    int32_t LastResult;       // DisplayResult of the last display call
    int32_t PixelFormatBits;  // 16 = RGB565, 15 = RGB555, -1 = another format
};
extern ScreenRecord Screen;

// The pixels effects and the panel draw into. A few parts point them at buffers of their own for
// a while; locking a surface points them back at the surface.
extern uint16_t* FramePixels;
extern uint16_t* PanelPixels;

// Display.
uint16_t InitScreen(platform::display::Window* window, int width, int height, int bpp, int surfaceWidth,
                    int surfaceHeight);
uint16_t CreateScreenSurface();
uint16_t CreateOffScreenSurfaceOne();
void LockBackBuffer();
void UnlockBackBuffer();
void LockPanelSurface();
void LockFrameSurface();
int CopyToBackBuffer();       // the panel surface while the panel is shown, else the frame surface
int CopyPanelToBackBuffer();  // the panel surface whatever is shown (the start-up prompt)
int WaitVerticalBlank();
int PresentScreen();
void ReleaseScreen();
void ReportDirectDrawError(int32_t result, const char* file, int line, const char* operation);
const char* DisplayResultName(int32_t result);

// Text.
constexpr int FontSlots = 6;
constexpr int TextLineSlot = 4;  // the slot text lines and SetFont use
extern platform::text::FontHandle FontTable[FontSlots];

constexpr int MaxFonts = 1024;
struct FontListRecord {
    char Names[MaxFonts][33];
    int32_t Charsets[MaxFonts];
    int32_t Count;
};
extern FontListRecord FontList;

struct TextColorsRecord {
    int32_t ForeR, ForeG, ForeB;  // ForeR -1: black text
    int32_t BackR, BackG, BackB;  // BackR -1: transparent background
};
extern TextColorsRecord TextColors;

void SetFont(int slot, int height, int width, const char* face);
void CreateDefaultFonts();
void SetTextColors(int r, int g, int b, int backR, int backG, int backB);
void DrawPanelText(int x, int y, const char* text, int slot);
void DrawFrameText(int x, int y, const char* text, int slot, int variant);
float MeasureCharWidth(char c);
void EnumerateFonts();

// Back to the state before InitScreen, for tests: surfaces cleared, fonts deleted.
void Reset();

}  // namespace screen
