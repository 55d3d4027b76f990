#include "effects/kit/fluidripples.h"
#include "leaks.h"
#include "engine/mainloop.h"
#include "liveinput/liveinput.h"

int main(int, char**, char**) {
    ripples::DoublePrecisionDropRoot = false;  // livestage's drops take their root in single precision
    mainloop::QuitOnSignals();
    return mainloop::Main(liveinput::Source);
}
