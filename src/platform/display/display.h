#pragma once
#include <cstdint>

// The program window and the presentation of 640x480 16-bit frames, in place of an exclusive
// full-screen video mode. The shown frame is scaled to the window with its aspect kept (black
// bars), and WaitVerticalBlank paces the main loop to the display refresh.
namespace platform::display {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;

struct Window;  // the program window; the caller owns it

// Whether an X display can be reached. Probed once, before the toolkit touches the display,
// because the toolkit ends the process when it cannot open one.
bool DisplayAvailable();

// The 640x480 window titled "Preview" at (0, 0). Close requests and the Escape key do not close
// it. Returns null when no display can be reached.
Window* CreatePreviewWindow();
void MakeFullscreen(Window* window);  // border off, show, full screen
void DeleteWindow(Window* window);

// Presentation. Open prepares the window for presenting; false when it cannot.
bool Open(Window* window);
void Close();

// Lets go of the display at the end of the program: every window still shown is taken off the
// screen, the X server is waited on until it has done so, and the connection is closed. Nothing
// then depends on the process ending: a thread of it asleep in the kernel (a file system that does
// not answer) keeps nothing on the screen. Delete the program window first; nothing of the display
// works afterwards (DisplayAvailable is false).
void Disconnect();
// The 16-bit layout the presenter takes: 16 = RGB565, 15 = RGB555, anything else = another format.
int NativePixelBits();
// Shows one 640x480 frame (rows of 640 pixels) in the given layout (16 or 15).
void Present(const uint16_t* pixels, int pixelFormatBits);
// Waits for the next refresh: vsync where the system gives it, otherwise a 60 Hz deadline.
void WaitVerticalBlank();
// Handles pending window events without waiting.
void Pump();

// Maps a position in window pixels to frame pixels through the scaled picture, clamped to
// 0..639, 0..479.
void WindowToFrame(int windowX, int windowY, int* frameX, int* frameY);
// The reverse, for warping the pointer: frame pixels to window pixels.
void FrameToWindow(int frameX, int frameY, int* windowX, int* windowY);
// The toolkit window of the program window (an Fl_Window*), or null; for the input service.
void* ToolkitWindow();
// Buttons pressed in the program window since the previous call (bit n-1 for button n), so the
// input service still sees a click whose press and release fell between two of its polls.
int TakeButtonPresses();

// Backends: the real one (FLTK, OpenGL where available) and a headless one that keeps the last
// presented frame in memory and never waits. UseHeadless starts it afresh: no frame (all zero),
// no counts, 16 bits, Open succeeding.
void UseReal();
void UseHeadless();
bool IsHeadless();

// Headless backend inspection and set-up.
const uint16_t* HeadlessFrame();     // the last presented frame, 640x480
int HeadlessPresentCount();
int HeadlessWaitCount();
void SetHeadlessPixelBits(int bits);  // what NativePixelBits reports (16 by default)
void SetHeadlessOpenFails(bool fails);
int HeadlessDisconnectCount();
// Called on every Pump: lets a test deliver input while the program waits in a loop of its own.
void SetHeadlessPumpHook(void (*hook)());

}  // namespace platform::display
