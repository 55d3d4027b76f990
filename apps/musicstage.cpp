#include "engine/mainloop.h"
#include "musicplayer/musicplayer.h"

int main(int, char**, char**) { return mainloop::Main(musicplayer::Source); }
