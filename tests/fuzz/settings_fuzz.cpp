// Reads arbitrary bytes as the settings file for a current slide of any effect number (the empty
// slide, 0..48, 49 without defaults, damaged numbers), then checks that the tables survive a write
// and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/settings.h"
#include "engine/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    playback::CurrentSlide = 0;
    show::SlideEffect[0] = static_cast<int32_t>(size % 53) - 2;  // -2..50
    ReadSettingsBytes(data, size);
    const std::vector<uint8_t> written = SettingsBytes();
    if (written.size() != SettingsFileBytes) std::abort();
    ReadSettingsBytes(written.data(), written.size());
    if (SettingsBytes() != written) std::abort();
    for (int n = 0; n < show::EffectNumberCount; ++n) {
        if (show::EffectNumberMap[n] < 0 || show::EffectNumberMap[n] > 26) std::abort();
    }
    return 0;
}
