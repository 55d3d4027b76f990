#include "engine/showfiles.h"

// Show files are not read or written yet.
void ReadPattern(const char*) {}
void WritePattern(const char*) {}
void ReadSettings() {}
void ResetAllTextPages() {}
