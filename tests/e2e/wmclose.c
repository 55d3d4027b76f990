// Asks a window to close the way a window manager's close button does: a WM_PROTOCOLS
// ClientMessage carrying WM_DELETE_WINDOW, sent to the window itself.
//
//   e2e_wmclose WINDOW_ID     (decimal, or hexadecimal with 0x)
//
// Exit status: 0 sent; 1 no display, no such window or the send failed; 2 bad arguments.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Set by the error handler: Xlib reports a bad window id asynchronously, and its default handler
// would end the process with its own message and status.
static int x_error_code = 0;

static int record_error(Display* display, XErrorEvent* event) {
    (void)display;
    if (x_error_code == 0) x_error_code = event->error_code;
    return 0;
}

// Parses "123" or "0x7b" (a leading zero is still decimal, never octal); a sign or any other
// character is refused.
static int parse_window_id(const char* text, Window* out) {
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (text[0] == '\0' || strspn(text, base == 16 ? "0123456789abcdefABCDEF" : "0123456789") != strlen(text)) {
        return 0;
    }
    errno = 0;
    unsigned long value = strtoul(text, NULL, base);
    // X resource ids use 29 bits; 0 is None.
    if (errno != 0 || value == 0 || value > 0x1FFFFFFFUL) return 0;
    *out = (Window)value;
    return 1;
}

static int lists_protocol(Display* display, Window window, Atom protocol) {
    Atom* protocols = NULL;
    int count = 0;
    int found = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) found |= protocols[i] == protocol;
        XFree(protocols);
    }
    return found;
}

int main(int argc, char** argv) {
    Window window = 0;
    if (argc != 2 || !parse_window_id(argv[1], &window)) {
        fprintf(stderr, "usage: %s WINDOW_ID (decimal or 0x hexadecimal)\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "e2e_wmclose: cannot open display '%s'\n", XDisplayName(NULL));
        return 1;
    }
    XSetErrorHandler(record_error);

    Atom wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "e2e_wmclose: no window 0x%lx\n", (unsigned long)window);
        XCloseDisplay(display);
        return 1;
    }
    // A window manager only asks windows that list WM_DELETE_WINDOW (others it kills outright),
    // but the message still reaches the client's handling, so send it anyway and say so.
    if (!lists_protocol(display, window, wm_delete_window)) {
        fprintf(stderr, "e2e_wmclose: note: window 0x%lx does not list WM_DELETE_WINDOW in WM_PROTOCOLS\n",
                (unsigned long)window);
    }

    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = wm_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)wm_delete_window;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    if (x_error_code != 0) {
        char text[256];
        XGetErrorText(display, x_error_code, text, sizeof text);
        fprintf(stderr, "e2e_wmclose: sending to window 0x%lx failed: %s\n", (unsigned long)window, text);
        XCloseDisplay(display);
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
