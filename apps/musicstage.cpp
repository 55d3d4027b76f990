#include "leaks.h"
#include "engine/mainloop.h"
#include "musicplayer/musicplayer.h"

int main(int, char**, char**) {
    mainloop::QuitOnSignals();
    return mainloop::Main(musicplayer::Source);
}
