// "VideoMix" (effect id 23): the show's video mixer. Background A (usually movie A) is copied in
// now and then, shifted; the frame is fed back through smoothing and the wave map; then one of
// ten operations mixes it with background B (usually movie B), the mask (background 2) and a key
// colour. Every frame it also sets the two background movies' play range and play modes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "effects/effects.h"
#include "effects/kit/colortables.h"
#include "effects/kit/kernels.h"
#include "effects/kit/labels.h"
#include "effects/kit/remap.h"
#include "effects/spectrumstate.h"
#include "engine/banks.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/show.h"

namespace videomix {

int32_t Countdown = 0;

void Reset() { Countdown = 0; }

}  // namespace videomix

namespace {

constexpr int Pixels = 640 * 480;

MovieStream& MovieA() { return movies::MovieStreams[0]; }
MovieStream& MovieB() { return movies::MovieStreams[1]; }

// "PlayMode": 0 holds the start frame, 1 plays forward, 2 plays backwards (leaving Hold as it is).
void ApplyPlayMode(MovieStream& movie, int mode) {
    if (mode == 0) movie.Hold = 1, movie.Reverse = 0;
    else if (mode == 1) movie.Hold = 0, movie.Reverse = 0;
    else if (mode == 2) movie.Reverse = 1;
}

void PlayModes() {
    ApplyPlayMode(MovieA(), ParamLabelInt(11, "PlayMode A", 2, 0, false, true, false, false));
    ApplyPlayMode(MovieB(), ParamLabelInt(12, "PlayMode B", 2, 0, false, true, false, false));
}

// A frame of the movie last opened in the record: v x Length / 255, labelled with the number.
// Formed in 64 bits: a movie file may claim any length.
uint32_t FrameParam(int param, const char* text, const MovieStream& movie) {
    const int64_t v = show::ParamValue[playback::CurrentSlide][param];
    const int64_t frame = v * movie.Length / 255;
    std::snprintf(labels::ParamLabels[param], labels::LabelBytes, "%s:%lld", text, static_cast<long long>(frame));
    return static_cast<uint32_t>(frame);
}

int ZoomTypeParam() { return ParamLabelInt(21, "ZoomType", 6, 0, false, true, false, false); }

// Copies A into the frame shifted by (posX, posY): rows max(1, posY + 1) .. min(479, 479 + posY),
// each one run of 640 pixels from A's row r - posY, column posX. A column start off the picture
// moves the run along the bank's pixels in memory order, into the previous or next row of A (and
// past A's last row into background 1). posX is held to -640..640 and posY to -479..479, so every
// run lies inside the background bank.
void CopyShiftedA(int posX, int posY) {
    uint16_t* frame = screen::FramePixels;
    const uint16_t* bank = &banks::BackgroundImages[0][0];
    if (posX == 0 && posY == 0) {
        std::memcpy(frame, bank, sizeof(uint16_t) * Pixels);
        return;
    }
    posX = std::clamp(posX, -640, 640);
    posY = std::clamp(posY, -479, 479);
    for (int r = std::max(1, posY + 1); r <= std::min(479, 479 + posY); ++r)
        std::memcpy(frame + r * 640, bank + (r - posY) * 640 + posX, sizeof(uint16_t) * 640);
}

// The ramp period of operations 6 and 7 by the "Mosaic" value.
int64_t RampPeriod(int n) {
    static const int64_t periods[] = {8, 16, 32, 64, 128, 160, 320, 640, 641, 6400, 25600, 153600, 153601, 153608};
    return n < 0 ? periods[0] : n < 14 ? periods[n] : 153616;
}

struct MixSettings {
    int op;
    int fade, fadeC;  // weights 0..31 of the frame against B, of the key colour
    uint16_t key;
    int red, green, blue, delta;
    int64_t mosaic;   // operation 5: block length; 6 and 7: ramp period
};

// The mixing operations over all pixels in memory order; f the frame, b background B, m the
// mask (three distinct pictures, so the loops may run several pixels at once). mix(p, a, q, c)
// weighs p by a and q by c with a + c = 31, so a mix is a little darker than the weighted mean
// (white mixed with white gives 0xF7BE). Kept out of line, where the compiler holds to the three
// pointers being distinct.
template <bool Rgb565>
[[gnu::noinline]] void Mix(const MixSettings& s, uint16_t* __restrict f, const uint16_t* __restrict b, const uint16_t* __restrict m) {
    const int w = s.fade, c = s.fadeC;
    const auto mix = [](uint16_t p, int a, uint16_t q, int lq) { return tables::BlendFields<Rgb565>(p, a, q, lq); };
    const auto keyed = [&](int k) { return mix(mix(b[k], 31 - w, f[k], w), 31 - c, s.key, c); };
    switch (s.op) {
        case 1:
            for (int k = 0; k < Pixels; ++k) f[k] = mix(b[k], 31 - w, f[k], w);
            break;
        case 2:
            for (int k = 0; k < Pixels; ++k) f[k] = mix(b[k], 31 - w, f[k], w) & m[k];
            break;
        case 3:
            for (int k = 0; k < Pixels; ++k) f[k] = keyed(k);
            break;
        case 4:
            for (int k = 0; k < Pixels; ++k) f[k] = keyed(k) & m[k];
            break;
        case 5: {
            // Blocks run along the pixels across row ends.
            uint16_t last = 0;
            int64_t phase = 0;  // k mod the block length
            for (int k = 0; k < Pixels; ++k, ++phase) {
                if (phase == s.mosaic) phase = 0;
                if (phase == 0) last = keyed(k);
                f[k] = last;
            }
            break;
        }
        case 6:
        case 7: {
            // Along each period the frame fades from itself toward B: the counter starts at a
            // share of the period and the level follows it down to 0.
            const int64_t start = (s.op == 6 ? s.mosaic / 28 : s.mosaic / 8) * w;
            int64_t counter = 0, phase = 0;  // phase: k mod the period
            int level = w;
            for (int k = 0; k < Pixels; ++k, ++phase) {
                if (phase == s.mosaic) phase = 0;
                if (phase == 0) counter = start;
                if (counter > 0) {
                    --counter;
                    level = static_cast<int>(std::min<int64_t>(counter, 31));
                }
                const uint16_t mixed = mix(b[k], 31 - level, f[k], level);
                f[k] = s.op == 7 ? mixed & m[k] : mixed;
            }
            break;
        }
        case 8:
            // Green screen on B: where B is clearly green the mask shows, unless the mask holds
            // the key colour there; elsewhere B.
            for (int k = 0; k < Pixels; ++k) {
                const int r8 = (b[k] >> 8) & 0xF8, g8 = (b[k] >> 3) & 0xFC, b8 = (b[k] & 0x1F) * 8;
                if (g8 > r8 + s.delta && g8 > b8 + s.delta) {
                    if (m[k] != s.key) f[k] = m[k];
                } else {
                    f[k] = b[k];
                }
            }
            break;
        case 9:
        case 10:
            // Byte key: B's low byte against R, its high byte against G, and a third byte of 0
            // against B. Operation 9 keeps the frame where all three are near, 10 elsewhere.
            for (int k = 0; k < Pixels; ++k) {
                const bool near = std::abs((b[k] & 0xFF) - s.red) < s.delta && std::abs((b[k] >> 8) - s.green) < s.delta &&
                                  std::abs(0 - s.blue) < s.delta;
                if (near == (s.op == 10)) f[k] = b[k];
            }
            break;
        default: break;
    }
}

}  // namespace

void FxVideoMixInit() {
    // "Initial" renames movie A (its first character moved on by one), so the next open sees
    // another name and restarts the movie from frame 0 with a fresh clock.
    if (ParamLabelInt(21, "Initial", 1, 0, false, true, false, false) == 1) {
        char* name = MovieA().Name;
        name[0] = static_cast<char>(name[0] + 1);
        name[1] = '\0';
    }
    // Opening a movie resets Hold and Reverse; the per-frame hook applies the modes again.
    PlayModes();
    const int zoomType = ZoomTypeParam();
    videomix::Countdown = 0;
    BuildWaveMap(zoomType);
}

void FxVideoMixRender() {
    ParamLabelInt(21, "Initial", 1, 0, false, true, false, false);
    const int blurPower = std::clamp(ParamLabelInt(0, "Blur Power", 20, 0, true, true, false, false), 0, 4);
    const int zoom = ParamLabelInt(1, "Zoom", 256, 128, true, true, false, false);
    const int wait = ParamLabelInt(2, "Wait", 256, 0, true, true, false, false);
    const int posX = ParamLabelInt(3, "Pos X", 640, 128, true, true, false, false);
    const int posY = ParamLabelInt(4, "Pos Y", 480, 128, true, true, false, false);

    MovieStream& a = MovieA();
    MovieStream& b = MovieB();
    a.StartFrame = FrameParam(5, "Start A", a);
    a.EndFrame = FrameParam(6, "End   A", a);
    b.StartFrame = FrameParam(7, "Start B", b);
    b.EndFrame = FrameParam(8, "End   B", b);
    // Below v = 255 a movie plays once and stops at its end; at 255 it loops.
    a.PlayOnce = ParamLabelInt(9, "PlayOnce A", 1, 0, false, true, false, false) == 0;
    b.PlayOnce = ParamLabelInt(10, "PlayOnce B", 1, 0, false, true, false, false) == 0;
    PlayModes();

    MixSettings mix;
    mix.fade = ParamLabelInt(13, "Fade  ", 31, 0, false, true, false, false);
    mix.fadeC = ParamLabelInt(14, "Fade C", 31, 0, false, true, false, false);
    mix.op = ParamLabelInt(15, "Effect ", 10, 0, false, true, false, false);
    mix.red = ParamLabelInt(16, "R", 255, 0, false, true, false, false);
    mix.green = ParamLabelInt(17, "G", 255, 0, false, true, false, false);
    mix.blue = ParamLabelInt(18, "B", 255, 0, false, true, false, false);
    mix.key = static_cast<uint16_t>((mix.red >> 3) << 11 | (mix.green >> 2) << 5 | (mix.blue >> 3));
    if (wait < 256) --videomix::Countdown;

    const int clear = ParamLabelInt(19, "Clear", 1, 0, false, true, false, false);
    mix.delta = ParamLabelInt(20, "Delta", 255, 0, false, true, false, false);
    const int zoomType = ZoomTypeParam();
    int32_t& lastKind = remap::LastWaveKind[remap::VideoMixWaves];
    if (zoomType != lastKind) {
        BuildWaveMap(zoomType);
        lastKind = zoomType;
    }

    if (clear == 1) std::memset(screen::FramePixels, 0, sizeof(uint16_t) * Pixels);
    // With Wait 0 or 1 A comes in every frame, with n every n frames, and from 256 on only once
    // after the select hook.
    if (videomix::Countdown < 1) {
        CopyShiftedA(posX, posY);
        videomix::Countdown = wait;
    }
    for (int i = 0; i < blurPower; ++i) SmoothFrame();
    for (int i = 0; i < std::min(zoom, 4); ++i) GatherRemap();
    for (int i = 0; i < std::min(-zoom, 4); ++i) ScatterRemap();

    // Operations 5 to 7 read parameter 19 again as the mosaic size.
    if (mix.op == 5) mix.mosaic = std::max(1, ParamLabelInt(19, "Mosaic", 256, 0, false, true, false, false));
    else if (mix.op == 6 || mix.op == 7) mix.mosaic = RampPeriod(ParamLabelInt(19, "Mosaic", 20, 0, false, true, false, false));
    else mix.mosaic = 1;
    const uint16_t* pictureB = banks::BackgroundImages[1];
    const uint16_t* mask = banks::BackgroundImages[2];
    if (tables::ColorFieldTables.rgb565) Mix<true>(mix, screen::FramePixels, pictureB, mask);
    else Mix<false>(mix, screen::FramePixels, pictureB, mask);
}

void FxVideoMixLeave() {}
