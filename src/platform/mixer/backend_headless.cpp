/*
 * The headless card for tests: a test sets whether a card is present and adds elements, then reads
 * back what the program set through HeadlessGetElement. OpenCard succeeds only while a card is
 * present. The getters and setters then work on the stored element records, and each setter
 * refuses what the described element lacks.
 */
#include <cstdio>
#include <vector>

#include "platform/mixer/backend.h"
#include "platform/mixer/mixer.h"

// The headless card: elements that tests describe, and the settings the program made on them.
namespace platform::mixer {
namespace {

constexpr int MaxChannels = 8;

bool CardPresent = false;
bool CardOpen = false;
int Opens = 0;
std::vector<HeadlessElement> Elements;

bool ValidChannel(int element, int channel) { return channel < Elements[element].info.channels; }

// Opening with no card fails and is not counted; each open that succeeds adds one to Opens, so two
// opens of a present card make HeadlessOpenCount return 2.
bool OpenCard() {
    CardOpen = CardPresent;
    if (CardOpen) ++Opens;
    return CardOpen;
}

void CloseCard() { CardOpen = false; }

int Count() { return static_cast<int>(Elements.size()); }

bool Get(int element, Element* info) {
    // An element marked unreadable fails here and leaves `info` untouched.
    if (Elements[element].unreadable) return false;
    *info = Elements[element].info;
    return true;
}

bool ItemName(int element, int item, char (&name)[NameLength]) {
    const HeadlessElement& e = Elements[element];
    // The item must be below both the reported count and the names given: with info.items 3 and
    // two names, item 2 fails.
    if (item >= e.info.items || item >= static_cast<int>(e.items.size())) return false;
    std::snprintf(name, NameLength, "%s", e.items[item].c_str());
    return true;
}

bool Volume(int element, int channel, int64_t value) {
    HeadlessElement& e = Elements[element];
    if (!e.info.hasVolume || !ValidChannel(element, channel)) return false;
    // A value outside the element's range is refused and changes nothing.
    if (value < e.info.volumeMin || value > e.info.volumeMax) return false;
    e.volume[channel] = value;
    return true;
}

bool Switch(int element, int channel, bool on) {
    HeadlessElement& e = Elements[element];
    if (!e.info.hasSwitch || !ValidChannel(element, channel)) return false;
    e.on[channel] = on;
    return true;
}

bool Item(int element, int channel, int item) {
    HeadlessElement& e = Elements[element];
    // Only the reported item count is checked, so an item with no name can still be chosen.
    if (item >= e.info.items || !ValidChannel(element, channel)) return false;
    e.item[channel] = item;
    return true;
}

}  // namespace

const Backend HeadlessBackend = {OpenCard, CloseCard, Count, Get, ItemName, Volume, Switch, Item};

void ResetHeadless() {
    CardPresent = false;
    CardOpen = false;
    Opens = 0;
    Elements.clear();
}

// Setting the card drops every element added before, so tests add elements after this call; the
// open state stays as it was.
void HeadlessSetCard(bool present) {
    CardPresent = present;
    Elements.clear();
}

int HeadlessAddElement(const Element& info, const std::vector<std::string>& items) {
    HeadlessElement e;
    e.info = info;
    // The channel count is capped at MaxChannels.
    if (e.info.channels > MaxChannels) e.info.channels = MaxChannels;
    e.items = items;
    // Every one of the MaxChannels volume slots starts at the minimum, those past the channel
    // count included.
    for (int c = 0; c < MaxChannels; ++c) e.volume[c] = info.volumeMin;
    Elements.push_back(e);
    return Count() - 1;
}

HeadlessElement& HeadlessGetElement(int element) { return Elements.at(element); }

bool HeadlessIsOpen() { return CardOpen; }

int HeadlessOpenCount() { return Opens; }

}  // namespace platform::mixer
