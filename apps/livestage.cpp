#include "leaks.h"
#include "engine/mainloop.h"
#include "liveinput/liveinput.h"

int main(int, char**, char**) {
    mainloop::QuitOnSignals();
    return mainloop::Main(liveinput::Source);
}
