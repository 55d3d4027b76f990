/*
 * Tests the mixer layer against whatever real card the machine has, only reading it, and against a
 * scripted headless card. Element, item, channel or volume numbers outside the card must make
 * every call return false, as must any call while the mixer is closed. The headless test builds
 * one recording element and checks the edges of each range.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/mixer/mixer.h"

namespace mixer = platform::mixer;

namespace {

class Mixer : public ::testing::Test {
protected:
    // The headless test switches backends, so each test ends back on the real one.
    void TearDown() override { mixer::UseReal(); }
};

mixer::Element Recording(const char* name) {
    // Zero-initialised, so volumeMin is 0 and the volume range is 0..100; snprintf cuts the name
    // to fit the field.
    mixer::Element e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.channels = 2;
    e.hasVolume = e.hasSwitch = true;
    e.volumeMax = 100;
    // Two items, matching the two item names handed to HeadlessAddElement.
    e.items = 2;
    return e;
}

// Every call a caller can make with a number that is not there, which must fail without reaching
// the card.
void ExpectAllFail(int element, int channel, int item, const char* when) {
    SCOPED_TRACE(when);
    mixer::Element info;
    char name[mixer::NameLength];
    EXPECT_FALSE(mixer::GetElement(element, &info));
    EXPECT_FALSE(mixer::GetItemName(element, item, name));
    EXPECT_FALSE(mixer::SetVolume(element, channel, 50));
    EXPECT_FALSE(mixer::SetSwitch(element, channel, true));
    EXPECT_FALSE(mixer::SetItem(element, channel, item));
}

}  // namespace

// The real card is only read: whatever the machine has (often nothing), opening either fails
// quietly or gives elements that all read consistently.
TEST_F(Mixer, RealCardOpensOrFailsQuietlyAndReadsConsistently) {
    mixer::UseReal();
    ExpectAllFail(0, 0, 0, "real mixer, closed");
    // A closed mixer reports no elements.
    EXPECT_EQ(mixer::ElementCount(), 0);
    if (!mixer::Open()) {
        EXPECT_EQ(mixer::ElementCount(), 0);
        GTEST_SKIP() << "no sound card to read";
    }
    const int count = mixer::ElementCount();
    for (int e = 0; e < count; ++e) {
        mixer::Element info;
        ASSERT_TRUE(mixer::GetElement(e, &info)) << e;
        EXPECT_NE(info.name[0], '\0') << e;
        if (info.hasVolume) {
            EXPECT_LE(info.volumeMin, info.volumeMax) << info.name;
        }
        for (int i = 0; i < info.items; ++i) {
            char name[mixer::NameLength];
            EXPECT_TRUE(mixer::GetItemName(e, i, name)) << info.name << " item " << i;
        }
    }
    // count is one past the last valid element.
    ExpectAllFail(count, 0, 0, "real mixer, past the last element");
    ExpectAllFail(-1, 0, 0, "real mixer, element -1");
    mixer::Close();
    // A second Close on a closed mixer must leave the count at 0.
    mixer::Close();
    EXPECT_EQ(mixer::ElementCount(), 0);
}

TEST_F(Mixer, NumbersOutsideTheCardFail) {
    mixer::UseHeadless();
    mixer::HeadlessSetCard(true);
    mixer::HeadlessAddElement(Recording("Mic"), {"Mic", "Line"});
    ExpectAllFail(0, 0, 0, "closed");
    ASSERT_TRUE(mixer::Open());
    ExpectAllFail(1, 0, 0, "past the last element");
    ExpectAllFail(-1, 0, 0, "element -1");
    // The element has two channels, so channel 2 and channel -1 are both outside.
    EXPECT_FALSE(mixer::SetVolume(0, 2, 50));
    EXPECT_FALSE(mixer::SetVolume(0, -1, 50));
    EXPECT_FALSE(mixer::SetVolume(0, 0, 101));  // outside the range
    // There are two items, so item 2 is past the last one.
    EXPECT_FALSE(mixer::SetItem(0, 0, 2));
    char name[mixer::NameLength];
    EXPECT_FALSE(mixer::GetItemName(0, -1, name));
    EXPECT_TRUE(mixer::GetItemName(0, 1, name));
    EXPECT_STREQ(name, "Line");
    // Channel 1 at the top of the range is accepted and stored in the headless element's volume
    // array.
    EXPECT_TRUE(mixer::SetVolume(0, 1, 100));
    EXPECT_EQ(mixer::HeadlessGetElement(0).volume[1], 100);
    mixer::Close();
    ExpectAllFail(0, 0, 0, "closed again");
}
