#include "effects/kit/fluidripples.h"
#include "leaks.h"
#include "liveinput/liveinput.h"
#include "platform/files/files.h"
#include "program/mainloop.h"

int main(int, char**, char**) {
    if (!mainloop::QuitOnSignals()) return 1;  // first, so every thread blocks the quit signals
    platform::files::IgnoreFileSizeSignal();  // as the first step did: a size limit fails writes instead
    ripples::DoublePrecisionDropRoot = false;  // livestage's drops take their root in single precision
    return mainloop::Main(liveinput::Source);
}
