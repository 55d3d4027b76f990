// Reads arbitrary bytes as an effect preset into a current slide of any effect number (the empty
// slide, 0..48, 49 without defaults, damaged numbers), then checks the map entry and that the
// preset survives a write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/settings.h"
#include "engine/show.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int number = static_cast<int>(size % 53) - 2;  // -2..50
    playback::CurrentSlide = 1;
    show::SlideEffect[1] = number;
    ReadEffectPresetBytes(data, size);
    if (number < 0 || number > 48) return 0;
    if (show::EffectNumberMap[number] < 0 || show::EffectNumberMap[number] > 26) std::abort();
    const std::vector<uint8_t> written = EffectPresetBytes(number);
    if (written.size() != EffectPresetFileBytes) std::abort();
    ReadEffectPresetBytes(written.data(), written.size());
    if (EffectPresetBytes(number) != written) std::abort();
    return 0;
}
