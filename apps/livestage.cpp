#include "engine/mainloop.h"
#include "liveinput/liveinput.h"

int main(int, char**, char**) { return mainloop::Main(liveinput::Source); }
