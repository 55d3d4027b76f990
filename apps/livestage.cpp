#include "effects/kit/fluidripples.h"
#include "leaks.h"
#include "liveinput/liveinput.h"
#include "program/mainloop.h"

int main(int, char**, char**) {
    ripples::DoublePrecisionDropRoot = false;  // livestage's drops take their root in single precision
    mainloop::QuitOnSignals();
    return mainloop::Main(liveinput::Source);
}
