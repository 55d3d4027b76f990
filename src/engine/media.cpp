#include "engine/media.h"

// The banks are not built yet; the resource browser shows no media.
void ScanMediaBanks(const char*, int) {}
