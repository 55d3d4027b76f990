#include "effects/kit/fluidripples.h"
#include "leaks.h"
#include "musicplayer/musicplayer.h"
#include "platform/files/files.h"
#include "program/mainloop.h"

int main(int, char**, char**) {
    if (!mainloop::QuitOnSignals()) return 1;  // first, so every thread blocks the quit signals
    platform::files::IgnoreFileSizeSignal();  // as the first step did: a size limit fails writes instead
    ripples::DoublePrecisionDropRoot = true;  // musicstage's drops take their root in double precision
    return mainloop::Main(musicplayer::Source);
}
