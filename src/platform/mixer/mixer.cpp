/*
 * Forwards every mixer call to the backend that `Current` points at, after checking that the mixer
 * is open and that the element index is below the backend's element count. Channel and item
 * indexes are only checked here to be non-negative. Switching backend closes the mixer first, so
 * `IsOpen` always describes the backend in `Current`.
 */
#include "platform/mixer/mixer.h"

#include "platform/mixer/backend.h"

namespace platform::mixer {
namespace {
const Backend* Current = &AlsaBackend;
bool IsOpen = false;

bool Valid(int element) { return IsOpen && element >= 0 && element < Current->elementCount(); }
}  // namespace

bool Open() {
    Close();
    IsOpen = Current->open();
    return IsOpen;
}

void Close() {
    if (IsOpen) Current->close();
    IsOpen = false;
}

int ElementCount() { return IsOpen ? Current->elementCount() : 0; }

bool GetElement(int element, Element* info) { return info && Valid(element) && Current->getElement(element, info); }

bool GetItemName(int element, int item, char (&name)[NameLength]) {
    // The name is emptied first, so a call rejected by the checks leaves an empty string.
    name[0] = '\0';
    return Valid(element) && item >= 0 && Current->getItemName(element, item, name);
}

bool SetVolume(int element, int channel, int64_t value) {
    return Valid(element) && channel >= 0 && Current->setVolume(element, channel, value);
}

bool SetSwitch(int element, int channel, bool on) {
    return Valid(element) && channel >= 0 && Current->setSwitch(element, channel, on);
}

bool SetItem(int element, int channel, int item) {
    return Valid(element) && channel >= 0 && item >= 0 && Current->setItem(element, channel, item);
}

void UseReal() {
    Close();
    Current = &AlsaBackend;
}

void UseHeadless() {
    Close();
    Current = &HeadlessBackend;
    ResetHeadless();
}

}  // namespace platform::mixer
