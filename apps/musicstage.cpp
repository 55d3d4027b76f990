#include "effects/kit/fluidripples.h"
#include "leaks.h"
#include "musicplayer/musicplayer.h"
#include "program/mainloop.h"

int main(int, char**, char**) {
    ripples::DoublePrecisionDropRoot = true;  // musicstage's drops take their root in double precision
    mainloop::QuitOnSignals();
    return mainloop::Main(musicplayer::Source);
}
