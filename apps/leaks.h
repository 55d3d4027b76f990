#pragma once

// Sanitizer builds of the programs: the toolkit's font cache keeps the fontconfig patterns it
// made, and deleting the GL window at exit drops them unfreed. That leak inside the library is
// not reported, so a sanitizer run of a program ends clean and any other leak stands out. The
// unit tests do not take this list, so a fontconfig leak of our own text code still shows there.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
