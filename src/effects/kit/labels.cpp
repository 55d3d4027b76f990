#include "effects/kit/labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/show.h"

namespace labels {

char ParamLabels[LabelCount][LabelBytes];
int32_t EffectTimer;

void Reset() {
    std::memset(ParamLabels, 0, sizeof ParamLabels);
    EffectTimer = 0;
}

}  // namespace labels

namespace {

// Parameter values and range exponents come from show files, so neither is trusted: the exponent
// is held to 0..7 and the products are formed where they cannot overflow.
int ScaleOf(int param) { return std::clamp(show::ParamScale[playback::CurrentSlide][param], 0, 7); }

// A float's integer part for a label, held to the int32 range (and NaN to 0).
int64_t LabelInteger(double value) {
    if (!(value == value)) return 0;
    return static_cast<int64_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// A whole turn is 256: the label shows degrees, keeping the sign of r.
int64_t Degrees(int64_t r) { return r * 90 / 64 % 360; }

}  // namespace

int ParamLabelInt(int param, const char* text, int factor, int offset, bool useScale, bool show, bool degrees,
                  bool percent) {
    const int32_t v = show::ParamValue[playback::CurrentSlide][param];
    // The product is a 32-bit quantity that wraps; it is formed in 64 bits and wrapped explicitly.
    int32_t p = static_cast<int32_t>(static_cast<uint32_t>((int64_t{v} - offset) * factor));
    if (useScale) {
        const int scale = ScaleOf(param);
        if (scale >= 5) p = static_cast<int32_t>(static_cast<uint32_t>(p) << (scale - 5));
        else p >>= 5 - scale;  // toward minus infinity: Scale 0 turns -32768 into -1024
    }
    const int r = p / 255;
    char* label = labels::ParamLabels[param];
    if (show) std::snprintf(label, labels::LabelBytes, "%s:%d", text, r);
    else std::snprintf(label, labels::LabelBytes, "%s", text);
    if (degrees) std::snprintf(label, labels::LabelBytes, "%s:%lld\xB0", text, static_cast<long long>(Degrees(r)));
    if (percent) {
        // A zero factor has no percent form; it shows 0 rather than dividing by zero.
        const int64_t share = factor == 0 ? 0 : int64_t{r} * 100 / factor;
        std::snprintf(label, labels::LabelBytes, "%s:%lld%%", text, static_cast<long long>(share));
    }
    return r;
}

float ParamLabelFloat(int param, const char* text, float factor, float offset, bool useScale, bool show,
                      bool degrees, bool percent) {
    const int32_t v = show::ParamValue[playback::CurrentSlide][param];
    double p = (static_cast<double>(v) - offset) * factor;
    if (useScale) p *= ScaleOf(param) + 1;
    const float r = static_cast<float>(p / 255.0);
    char* label = labels::ParamLabels[param];
    if (show) std::snprintf(label, labels::LabelBytes, "%s:%4.2f", text, static_cast<double>(r));
    else std::snprintf(label, labels::LabelBytes, "%s", text);
    if (degrees) {
        const int64_t d = Degrees(LabelInteger(r));
        std::snprintf(label, labels::LabelBytes, "%s:%lld\xB0", text, static_cast<long long>(d));
    }
    if (percent) {
        // A zero factor gives no number (infinity or NaN): it shows 0.
        const int64_t share = LabelInteger(static_cast<double>(r) * 100 / (static_cast<double>(factor) * 8));
        std::snprintf(label, labels::LabelBytes, "%s:%lld%%", text, static_cast<long long>(share));
    }
    return r;
}
