#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The recording controls of the default sound card: which input is recorded and how loud. The
// card's mixer is seen as a list of elements in the card's order, each offering some of a
// capture volume, a capture switch and a capture-source enumeration (a list of inputs of which
// one is recorded). Elements are numbered 0..ElementCount() - 1 while the mixer is open; every
// call fails (false, or 0 elements) while it is closed and for an element, item or channel that
// is not there.
namespace platform::mixer {

constexpr int NameLength = 64;  // element and item names with their terminating zero

// What one element offers for recording.
struct Element {
    char name[NameLength];
    int channels;              // capture channels, 0..channels - 1; 0 when it records nothing
    bool hasVolume;            // a capture volume, from volumeMin to volumeMax
    int64_t volumeMin;
    int64_t volumeMax;
    bool hasSwitch;            // a capture switch: the input is recorded while it is on
    int items;                 // items of a capture-source enumeration; 0 when it is none
};

// Opens the default card's mixer; false when there is no card or it cannot be opened. Opening
// again closes the previous one first.
bool Open();
void Close();

int ElementCount();
bool GetElement(int element, Element* info);
bool GetItemName(int element, int item, char (&name)[NameLength]);
bool SetVolume(int element, int channel, int64_t value);
bool SetSwitch(int element, int channel, bool on);
bool SetItem(int element, int channel, int item);  // the enumeration's choice on one channel

// Backends, chosen while the mixer is closed (each call closes it first): the real one is the
// ALSA simple mixer of the "default" card; the headless one is a card that tests describe.
void UseReal();
void UseHeadless();

// Headless card. UseHeadless starts with no card. Settings start at the volume's minimum,
// switches off and item 0 on every channel.
struct HeadlessElement {
    Element info;
    std::vector<std::string> items;  // the enumeration's item names
    bool unreadable = false;         // GetElement fails for it
    int64_t volume[8] = {};
    bool on[8] = {};
    int item[8] = {};
};
void HeadlessSetCard(bool present);  // present: an empty card; absent: Open fails
// Adds an element (channels at most 8) and returns its index.
int HeadlessAddElement(const Element& info, const std::vector<std::string>& items = {});
HeadlessElement& HeadlessGetElement(int element);
bool HeadlessIsOpen();
int HeadlessOpenCount();  // successful opens since UseHeadless

}  // namespace platform::mixer
