#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <GL/gl.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/pacer.h"
#include "platform/display/picture.h"

// The real display: an FLTK window on X11. The frame goes up as an OpenGL texture drawn to the
// picture rectangle; without GLX a double-buffered window scales it in software instead.
namespace platform::display::fltk {
namespace {

// -1 not probed yet, 0 no display, 1 a display FLTK is using.
int DisplayState = -1;

bool Available() {
    if (DisplayState < 0) {
        if (fl_display) {
            DisplayState = 1;
        } else {
            // FLTK ends the process when it cannot open a display, so open it here first and
            // hand the connection over; FLTK then never tries on its own.
            ::Display* display = XOpenDisplay(nullptr);
            DisplayState = display ? 1 : 0;
            if (display) fl_open_display(display);
            // One plain line beside the screen's own error texts, which do not say what is missing.
            const char* name = XDisplayName(nullptr);
            if (!display && *name) std::fprintf(stderr, "Cannot open the X display %s (DISPLAY)\n", name);
            if (!display && !*name) std::fputs("No X display: DISPLAY is not set\n", stderr);
        }
    }
    return DisplayState == 1;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The frame on show, kept for redraws the window system asks for.
uint16_t Frame[FrameWidth * FrameHeight];
bool Frame555 = false;
bool FrameChanged = true;  // the texture does not hold Frame yet

int PressedButtons = 0;  // bit n-1: button n pressed since the last TakeButtonPresses

// Both window classes record presses: a click can start and end within one Fl::check, and the
// input service reads only the held state at its poll.
void NotePress(int event) {
    if (event != FL_PUSH) return;
    int button = Fl::event_button();
    if (button >= 1 && button <= 3) PressedButtons |= 1 << (button - 1);
}

// Close requests and Escape run the window callback; the program window stays until the
// program deletes it, so the callback does nothing.
void IgnoreClose(Fl_Widget*, void*) {}

bool HasGlxExtension(const char* list, const char* name) {
    size_t length = std::strlen(name);
    for (const char* at = list; at && (at = std::strstr(at, name)) != nullptr; at += length) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// Asks for one refresh per swap through whichever swap-control extension the driver offers.
// Whether it then really waits is measured separately.
void RequestVsync(::Window drawable) {
    const char* list = glXQueryExtensionsString(fl_display, fl_screen);
    auto proc = [](const char* name) { return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)); };
    if (HasGlxExtension(list, "GLX_EXT_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(proc("glXSwapIntervalEXT"))) {
            set(fl_display, drawable, 1);
            return;
        }
    }
    if (HasGlxExtension(list, "GLX_MESA_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(proc("glXSwapIntervalMESA"))) {
            set(1);
            return;
        }
    }
    if (HasGlxExtension(list, "GLX_SGI_swap_control")) {
        if (auto set = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(proc("glXSwapIntervalSGI"))) set(1);
    }
}

// The texture is the next power-of-two size up, so it needs no non-power-of-two support; only
// its top-left 640x480 is used.
constexpr int TextureWidth = 1024;
constexpr int TextureHeight = 512;

class GlPreview : public Fl_Gl_Window {
public:
    GlPreview() : Fl_Gl_Window(0, 0, FrameWidth, FrameHeight, "Preview") { mode(FL_RGB | FL_DOUBLE); }

    int handle(int event) override {
        NotePress(event);
        int used = Fl_Gl_Window::handle(event);
        return event == FL_PUSH ? 1 : used;
    }

    void draw() override { Paint(); }

    // Draws the frame into the back buffer; the context must be current.
    void Paint() {
        if (!context_valid() || context() != textureContext_) {
            // A new context: the old texture went with the old one.
            glGenTextures(1, &texture_);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, TextureWidth, TextureHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                         nullptr);
            textureContext_ = context();
            context_valid(1);
            FrameChanged = true;
            RequestVsync(fl_xid(this));
        }
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (FrameChanged) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // RGB555 is 0RRRRRGGGGGBBBBB: with the components reversed that is B, G, R, then the
            // unused top bit as alpha, which the RGB texture drops.
            if (Frame555) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FrameWidth, FrameHeight, GL_BGRA,
                                GL_UNSIGNED_SHORT_1_5_5_5_REV, Frame);
            } else {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FrameWidth, FrameHeight, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                                Frame);
            }
            FrameChanged = false;
        }

        int width = pixel_w(), height = pixel_h();
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Rect picture = PictureRect(width, height);
        glViewport(picture.x, height - picture.y - picture.h, picture.w, picture.h);  // GL counts rows up
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        const float u = float(FrameWidth) / TextureWidth, v = float(FrameHeight) / TextureHeight;
        glBegin(GL_QUADS);  // frame row 0 at the top
        glTexCoord2f(0, 0);
        glVertex2f(-1, 1);
        glTexCoord2f(u, 0);
        glVertex2f(1, 1);
        glTexCoord2f(u, v);
        glVertex2f(1, -1);
        glTexCoord2f(0, v);
        glVertex2f(-1, -1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

    void ReleaseTexture() {
        if (texture_ && context() == textureContext_ && shown()) {
            make_current();
            glDeleteTextures(1, &texture_);
        }
        texture_ = 0;
        textureContext_ = nullptr;
    }

private:
    GLuint texture_ = 0;
    void* textureContext_ = nullptr;
};

class SoftPreview : public Fl_Double_Window {
public:
    SoftPreview() : Fl_Double_Window(0, 0, FrameWidth, FrameHeight, "Preview") {}

    int handle(int event) override {
        NotePress(event);
        int used = Fl_Double_Window::handle(event);
        return event == FL_PUSH ? 1 : used;
    }

    void draw() override {
        Rect picture = PictureRect(w(), h());
        fl_color(FL_BLACK);
        if (picture.x > 0) {
            fl_rectf(0, 0, picture.x, h());
            fl_rectf(picture.x + picture.w, 0, w() - picture.x - picture.w, h());
        }
        if (picture.y > 0) {
            fl_rectf(0, 0, w(), picture.y);
            fl_rectf(0, picture.y + picture.h, w(), h() - picture.y - picture.h);
        }
        if (picture.w <= 0 || picture.h <= 0) return;
        if (!(picture == scaled_)) Resize(picture);

        // Nearest neighbour through the same mapping the pointer uses; a window row that repeats
        // the frame row above it is copied rather than converted again.
        const size_t rowBytes = size_t(picture.w) * 3;
        for (int y = 0; y < picture.h; ++y) {
            unsigned char* out = rgb_.data() + size_t(y) * rowBytes;
            if (y > 0 && rows_[y] == rows_[y - 1]) {
                std::memcpy(out, out - rowBytes, rowBytes);
                continue;
            }
            const uint16_t* in = Frame + size_t(rows_[y]) * FrameWidth;
            for (int x = 0; x < picture.w; ++x) {
                unsigned p = in[columns_[x]];
                unsigned r, g, b;
                if (Frame555) {
                    r = (p >> 10) & 31;
                    g = (p >> 5) & 31;
                    b = p & 31;
                    g = g << 3 | g >> 2;
                } else {
                    r = p >> 11;
                    g = (p >> 5) & 63;
                    b = p & 31;
                    g = g << 2 | g >> 4;
                }
                out[0] = static_cast<unsigned char>(r << 3 | r >> 2);  // 5 bits widened to 8
                out[1] = static_cast<unsigned char>(g);
                out[2] = static_cast<unsigned char>(b << 3 | b >> 2);
                out += 3;
            }
        }
        fl_draw_image(rgb_.data(), picture.x, picture.y, picture.w, picture.h, 3, 0);
    }

private:
    // Sizes the scaled picture and its lookup tables; runs only when the window size changes.
    void Resize(const Rect& picture) {
        rgb_.resize(size_t(picture.w) * picture.h * 3);
        columns_.resize(picture.w);
        rows_.resize(picture.h);
        int frameX, frameY;
        for (int x = 0; x < picture.w; ++x) {
            MapWindowToFrame(picture, picture.x + x, picture.y, &frameX, &frameY);
            columns_[x] = frameX;
        }
        for (int y = 0; y < picture.h; ++y) {
            MapWindowToFrame(picture, picture.x, picture.y + y, &frameX, &frameY);
            rows_[y] = frameY;
        }
        scaled_ = picture;
    }

    std::vector<unsigned char> rgb_;
    std::vector<int> columns_, rows_;
    Rect scaled_{0, 0, 0, 0};
};

Fl_Window* Program = nullptr;  // the window CreatePreviewWindow made last
GlPreview* Gl = nullptr;       // Program when it draws with OpenGL
SoftPreview* Soft = nullptr;   // Program when it scales in software
bool VsyncMeasured = false;
Pacer LoopPacer;

// Swaps the frame a few times back to back, then a few times with some work before each swap.
// Where vsync is in force each swap waits for the next refresh: the intervals settle at one
// refresh period and the work only shortens the wait. Otherwise they are as long as drawing and
// swapping take, and grow by the work.
void MeasureVsync() {
    constexpr int Settle = 2;  // drivers may queue a couple of swaps before the first wait
    constexpr int Measured = 6;
    constexpr auto Work = std::chrono::milliseconds(5);
    int64_t backToBack[Measured], withWork[Measured];
    int64_t last = 0;
    auto swap = [&last](int64_t* interval) {
        Gl->Paint();
        Gl->swap_buffers();
        glFinish();
        int64_t now = NowNs();
        if (interval) *interval = now - last;
        last = now;
    };
    for (int i = 0; i < Settle; ++i) swap(nullptr);
    for (int i = 0; i < Measured; ++i) swap(&backToBack[i]);
    for (int i = 0; i < Measured; ++i) {
        std::this_thread::sleep_for(Work);
        swap(&withWork[i]);
    }
    LoopPacer.vsync = SwapsLookVsynced(backToBack, withWork, Measured,
                                       std::chrono::duration_cast<std::chrono::nanoseconds>(Work).count());
    VsyncMeasured = true;
}

Window* Create() {
    if (!Available()) return nullptr;
    Gl = nullptr;
    Soft = nullptr;
    if (Fl_Gl_Window::can_do(FL_RGB | FL_DOUBLE)) {
        Program = Gl = new GlPreview;
    } else {
        Program = Soft = new SoftPreview;
    }
    Program->callback(IgnoreClose);
    Program->end();
    return new Window{&FltkBackend, Program};
}

void MakeFullscreen(Window* window) {
    auto* toolkit = static_cast<Fl_Window*>(window->toolkit);
    toolkit->border(0);
    toolkit->show();
    toolkit->fullscreen();
    // Without a window manager that takes full-screen requests, the toolkit recreates the window
    // as an override-redirect one with no title and no close protocol; name it again so it stays
    // findable as "Preview" and a close request still reaches (and is ignored by) the program.
    if (::Window xid = fl_xid(toolkit)) {
        XStoreName(fl_display, xid, toolkit->label() ? toolkit->label() : "Preview");
        Atom deleteWindow = XInternAtom(fl_display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(fl_display, xid, &deleteWindow, 1);
        XFlush(fl_display);
    }
}

void Close() {
    if (Gl) Gl->ReleaseTexture();
    VsyncMeasured = false;
    LoopPacer = Pacer{};
}

void Delete(Window* window) {
    auto* toolkit = static_cast<Fl_Window*>(window->toolkit);
    if (toolkit == Program) {
        Close();
        Program = nullptr;
        Gl = nullptr;
        Soft = nullptr;
    }
    delete toolkit;  // hides it and releases its GL context
    delete window;
}

// Windows deleted or hidden are only requests in the connection's buffer until it is flushed; a
// process that cannot end (a thread asleep in the kernel) would keep them, and its connection, on
// the screen. So every window still shown is hidden, the server is waited on until it has done
// all that was asked, and the connection is closed, which frees whatever else of the program it
// holds. The display is then gone for this process: nothing opens it again.
void Disconnect() {
    if (DisplayState != 1 || !fl_display) return;
    while (Fl_Window* shown = Fl::first_window()) shown->hide();
    XSync(fl_display, False);
    fl_close_display();
    fl_display = nullptr;
    DisplayState = 0;
}

bool Open(Window* window) {
    if (!window->toolkit || window->toolkit != Program) return false;
    Close();
    if (Gl && Gl->shown()) {
        Gl->make_current();
        Gl->Paint();  // creates the texture and asks for vsync
        Gl->swap_buffers();
    }
    return true;
}

int NativeBits() { return 16; }

void Present(const uint16_t* pixels, int pixelFormatBits) {
    std::memcpy(Frame, pixels, sizeof Frame);
    Frame555 = pixelFormatBits == 15;
    FrameChanged = true;
    if (Gl) {
        if (!Gl->shown()) return;
        Gl->make_current();
        if (!VsyncMeasured) MeasureVsync();
        Gl->Paint();
        Gl->swap_buffers();
        Gl->valid(1);
    } else if (Soft) {
        Soft->redraw();
        Fl::flush();
    }
}

void WaitVerticalBlank() {
    int64_t now = NowNs();
    int64_t wake = PaceNext(LoopPacer, now);
    if (wake > now) {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(wake)));
    }
}

void Pump() {
    if (Available()) Fl::check();
}

Rect Picture() {
    if (!Program) return {0, 0, FrameWidth, FrameHeight};
    return PictureRect(Program->w(), Program->h());
}

void* Toolkit() { return Program; }

int TakePresses() {
    int pressed = PressedButtons;
    PressedButtons = 0;
    return pressed;
}

}  // namespace
}  // namespace platform::display::fltk

namespace platform::display {

const Backend FltkBackend = {
    fltk::Available, fltk::Create, fltk::MakeFullscreen, fltk::Delete, fltk::Open, fltk::Close,
    fltk::Disconnect, fltk::NativeBits, fltk::Present, fltk::WaitVerticalBlank, fltk::Pump, fltk::Picture,
    fltk::Toolkit, fltk::TakePresses};

}  // namespace platform::display
