/*
 * Writes diagnostic text to stderr, flushed at once, or appends it to an in-memory string while
 * capture is on. Outputf formats into a 1024-byte buffer, so longer output is cut short, and then
 * passes the result to Output.
 */
#include "platform/debug/debug.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform::debug {
namespace {
bool Capturing = false;
std::string CapturedText;
}  // namespace

void Output(const char* text) {
    if (Capturing) {
        CapturedText += text;
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void Outputf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Output(line);
}

void Capture(bool on) { Capturing = on; }
const char* Captured() { return CapturedText.c_str(); }
void ClearCaptured() { CapturedText.clear(); }

}  // namespace platform::debug
