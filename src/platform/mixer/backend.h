#pragma once
#include <cstdint>

#include "platform/mixer/mixer.h"

// The table each mixer backend fills in; mixer.cpp checks the open state and the element and
// channel numbers, then forwards to the backend in use.
namespace platform::mixer {

struct Backend {
    bool (*open)();
    void (*close)();
    int (*elementCount)();
    bool (*getElement)(int element, Element* info);
    bool (*getItemName)(int element, int item, char (&name)[NameLength]);
    bool (*setVolume)(int element, int channel, int64_t value);
    bool (*setSwitch)(int element, int channel, bool on);
    bool (*setItem)(int element, int channel, int item);
};

extern const Backend AlsaBackend;
extern const Backend HeadlessBackend;

void ResetHeadless();  // no card

}  // namespace platform::mixer
