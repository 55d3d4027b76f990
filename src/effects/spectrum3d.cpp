// "3D Spectrum" (effect id 10): the spectrum written as a spiral of heights into raw map 0,
// blurred, and shown as a turning field of coloured particles settled on that map, with a sprite
// on top.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/particles.h"
#include "effects/kit/sprites.h"
#include "engine/banks.h"
#include "engine/screen.h"
#include "engine/soundanalysis.h"

namespace {

// Bin i of the spectrum lands at angle 4i (radians) and radius (i x scale + EffectTimer) / 5 from
// the map's column 0, row 128, wrapping at the map's edges; higher bins are weighted more, as
// the spectrum falls off with frequency. Without a spectrum the bins read 0.
void WriteSpiral(uint8_t* map, float scale, int amplitude) {
    const float* spectrum = analysis::SpectrumOrSilence();
    for (int i = 0; i < 512; ++i) {
        const float a = static_cast<float>(4 * i);
        const double r = (i * static_cast<double>(scale) + labels::EffectTimer) / 5;
        const float sine = static_cast<float>(std::sin(static_cast<double>(a)));
        const float cosine = static_cast<float>(std::cos(static_cast<double>(a)));
        const int x = fx::TruncateToInt(sine * r) & 255;
        const int y = (fx::TruncateToInt(cosine * r) - 128) & 255;
        const double weight = (i + 1) * (i + 1) / 500 + 1.0;
        // A height above 255 is stored as 255; a spectrum never holds negative magnitudes, and
        // one that did would give 0 rather than wrap.
        const double h = std::trunc(weight * amplitude * spectrum[i]);
        map[y * 256 + x] = static_cast<uint8_t>(h >= 255.0 ? 255 : h > 0.0 ? h : 0);
    }
}

// In place, in index order: each byte from the second row on (but the very first and last) becomes
// the mean of its eight neighbours, rounded down. Those above and to the left have already been
// replaced, so the blur smears down and to the right. The neighbours of the last bytes reach the
// map's last byte exactly.
void BlurMap(uint8_t* map) {
    for (int k = 1; k <= 65022; ++k)
        map[k + 256] = static_cast<uint8_t>((map[k - 1] + map[k] + map[k + 1] + map[k + 255] + map[k + 257] +
                                             map[k + 511] + map[k + 512] + map[k + 513]) >> 3);
}

}  // namespace

void FxSpectrum3DInit() {
    labels::EffectTimer = 0;
    particles::InitParticleField(0);
}

void FxSpectrum3DRender() {
    const int amplitude = ParamLabelInt(0, "Amplitude", 256, 0, false, true, false, true);
    const float scale = ParamLabelFloat(3, "Scale", 4.0f, 0.0f, true, true, false, false);
    const int image = ParamLabelInt(4, "Image", 3, 0, false, true, false, false);
    const int distance = ParamLabelInt(5, "Zoom", 25600, 0, true, true, false, false);
    const int size = ParamLabelInt(6, "Zoom", 256, 128, true, true, false, false);
    const int posX = ParamLabelInt(7, "Pos X", 512, 128, true, true, false, false);
    const int posY = ParamLabelInt(8, "Pos Y", 512, 128, true, true, false, false);
    const int rota = ParamLabelInt(9, "Rota", 256, 128, true, true, true, false);
    const int transp = ParamLabelInt(10, "Transp", 31, 0, false, true, false, true);

    uint8_t* map = banks::RawMaps[0];
    WriteSpiral(map, scale, amplitude);
    BlurMap(map);
    particles::ColorParticleField(image);

    const int blur = ParamLabelInt(1, "Blur", 1, 0, false, false, false, false);
    // "Wait" shows its label and drives nothing: the timer it would set stays 0.
    ParamLabelInt(2, "Wait", 256, 0, true, true, false, true);
    const int32_t blackSet = fx::BlackSwitch(11);

    if (blur == 1) SmoothFrame();
    else std::memset(screen::FramePixels, 0, sizeof(uint16_t) * 640 * 480);
    // Settled on raw map 0, re-seeded every 300 frames, the camera at the "Zoom" distance.
    particles::RunParticleField(0, -1, -1, 300, 0, distance);
    sprites::DrawSprite(posX + 320, posY + 240, size, blackSet, 4, rota, transp, 20);
}

void FxSpectrum3DLeave() {}
