// Reads arbitrary bytes as a pattern file, then checks that what was read survives a write and a
// second read unchanged, and lays the text lines out from the hostile records.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/show.h"
#include "engine/showfiles.h"
#include "engine/textline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadPatternBytes(data, size);
    const std::vector<uint8_t> written = PatternBytes();
    ReadPatternBytes(written.data(), written.size());
    if (PatternBytes() != written) std::abort();
    for (int n = 0; n < show::EffectNumberCount; ++n) {
        if (show::EffectNumberMap[n] < 0 || show::EffectNumberMap[n] > 26) std::abort();
    }
    if (size > 0) {
        playback::TextSlide = data[0] % show::SlideCount;
        ApplyTextPath(data[size - 1] % 11, data[size / 2] % show::DrawnTextLines);
        for (const TextLine& line : show::SlideTexts[playback::TextSlide]) {
            if (TextModeKinds(line.Mode).DrawKind > 6 || TextLength(line) > sizeof line.Text) std::abort();
        }
    }
    return 0;
}
