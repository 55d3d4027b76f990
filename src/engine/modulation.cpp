/*
 * Drives each frame's modulation of the current slide's 24 parameters. UpdateParamModulation runs
 * the sound sensors, then for each parameter follows three band peaks and advances a step counter
 * over sequence steps 0..82. It picks a value by the sensor mode, lets mouse and button links
 * override it, mixes in two shared sync slots and clamps the result into the effect's bounds. The
 * namespace arrays carry per-parameter state between calls. FillSequenceShape writes preset curves
 * into sequences.
 */
#include "engine/modulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/catalogue.h"
#include "engine/show.h"
#include "engine/soundanalysis.h"
#include "platform/random/random.h"

namespace modulation {

// Per-parameter state carried across updates, indexed by parameter 0..23 of whichever slide is
// current.
int32_t BassPeak[24], MediumPeak[24], TreblePeak[24];
int64_t StepAccumulator[24];
int32_t StepDirection[24];
uint8_t RunAtEnd[24], RunAtStart[24];
int32_t MouseHold[24];
float SmoothPhase[24];
int64_t SmoothLastStep[24];
int32_t ShownSequenceStep[24];
int32_t LastMouseX, LastMouseY;
int64_t SyncSlotA, SyncSlotB;

void Reset() {
    std::memset(BassPeak, 0, sizeof BassPeak);
    std::memset(MediumPeak, 0, sizeof MediumPeak);
    std::memset(TreblePeak, 0, sizeof TreblePeak);
    std::memset(StepAccumulator, 0, sizeof StepAccumulator);
    std::fill(std::begin(StepDirection), std::end(StepDirection), 1);
    std::memset(RunAtEnd, 0, sizeof RunAtEnd);
    std::memset(RunAtStart, 0, sizeof RunAtStart);
    std::memset(MouseHold, 0, sizeof MouseHold);
    std::memset(SmoothPhase, 0, sizeof SmoothPhase);
    std::memset(SmoothLastStep, 0, sizeof SmoothLastStep);
    std::fill(std::begin(ShownSequenceStep), std::end(ShownSequenceStep), -1);
    LastMouseX = LastMouseY = 0;
    SyncSlotA = SyncSlotB = 0;
}

// Runs Reset at static initialisation, so directions start at 1 and shown steps at -1.
static const bool Initialised = (Reset(), true);

namespace {

namespace L = show::LinkBits;

// Stored speeds can hold any int32; a shift count is taken modulo 32.
int ShiftOf(int32_t speed) { return speed & 31; }

int64_t Mod83(int64_t step) {
    const int64_t s = step % 83;
    return s < 0 ? s + 83 : s;
}

float Gravity(int32_t link) {
    float g = (link & L::Div10) ? 0.1f : 1.0f;
    if (link & L::Div2) g = g * 0.5f;
    if (link & L::Mul2) g = g * 2.0f;
    if (link & L::Mul8) g = g * 8.0f;
    return g;
}

// One peak follower: rises to the level at once, then falls by the gravity.
int32_t FollowPeak(int32_t peak, int32_t level, float g) {
    // A gravity above 1 divides the peak; otherwise the peak drops by 10 x g. Peak 100 with level
    // 40 becomes 90 at g 1, 50 at g 2 and 99 at g 0.05.
    double p = std::max(peak, level);
    p = g > 1.0f ? p / static_cast<double>(g) : p - 10.0 * static_cast<double>(g);
    return static_cast<int32_t>(std::clamp(std::trunc(p), -1e9, 1e9));
}

int64_t TakeX() { return static_cast<int64_t>(ui::MouseX) * 256 / 640; }
int64_t TakeY() { return static_cast<int64_t>(ui::MouseY) * 256 / 480; }

}  // namespace

}  // namespace modulation

void UpdateParamModulation(uint8_t reset) {
    using namespace modulation;
    // A reset restarts every run from step 0 going forward; peaks, holds and smoothing keep their
    // state.
    if (reset == 1) {
        std::memset(RunAtEnd, 0, sizeof RunAtEnd);
        std::memset(RunAtStart, 0, sizeof RunAtStart);
        std::fill(std::begin(StepDirection), std::end(StepDirection), 1);
        std::memset(StepAccumulator, 0, sizeof StepAccumulator);
    }
    analysis::UpdateSensors();

    const int cs = playback::CurrentSlide;
    const int id = catalogue::EffectIdOfNumber(show::SlideEffect[cs]);
    // An empty slide, and the empty hook slot, have no parameter bounds: only parameter 0's
    // peaks and run move.
    const bool empty = id < 0 || id >= catalogue::EffectCount;
    const bool buttonDown = ui::MouseButton1 != 0 || ui::MouseButton2 != 0;
    const bool xMoved = ui::MouseX != LastMouseX;
    const bool yMoved = ui::MouseY != LastMouseY;
    bool xConsumed = false, yConsumed = false;

    for (int i = 0; i < 24; ++i) {
        const int32_t link = show::ParamLink[cs][i];
        const int32_t sensor = show::ParamSensor[cs][i];
        const int shift = ShiftOf(show::ParamSpeed[cs][i]);
        const auto& levels = analysis::SensorLevels;

        const float g = Gravity(link);
        BassPeak[i] = FollowPeak(BassPeak[i], levels.BassLevel, g);
        MediumPeak[i] = FollowPeak(MediumPeak[i], levels.MediumLevel, g);
        TreblePeak[i] = FollowPeak(TreblePeak[i], levels.TrebleLevel, g);
        BassPeak[i] = std::clamp(BassPeak[i], 0, 256);
        MediumPeak[i] = std::clamp(MediumPeak[i], 0, 256);
        TreblePeak[i] = std::clamp(TreblePeak[i], 0, 256);

        // The bass sequencer adds the bass level plus one, shifted: bass 63 at shift 2 adds 16.
        if (sensor == show::BassSequencer) {
            StepAccumulator[i] += ((static_cast<int64_t>(levels.BassLevel) + 1) * StepDirection[i]) >> shift;
        } else {
            StepAccumulator[i] += StepDirection[i];
        }
        // Scaling by 16 before the shift makes shift 4 one step per accumulator unit; lower shifts
        // run faster and higher ones slower.
        int64_t step = (StepAccumulator[i] * 16) >> shift;
        ShownSequenceStep[i] = -1;

        // This returns from the whole update after parameter 0's peaks and counter have moved, so
        // no value is written and the remembered mouse position stays.
        if (empty) return;

        if (step > 82) RunAtEnd[i] = 1;
        if (step < 1) RunAtStart[i] = 1;
        // Play-once stops at step 82 with direction 0; ping-pong reverses at either end and pins
        // the step to the end it reached.
        if (link & L::PlayOnce) {
            if (RunAtEnd[i]) {
                StepDirection[i] = 0;
                step = 82;
            }
            if ((link & L::PingPong) && reset == 1) StepDirection[i] = 0;  // waits for a button link
        } else if (link & L::PingPong) {
            if (RunAtEnd[i]) {
                RunAtEnd[i] = 0;
                StepDirection[i] = -1;
                step = 82;
            }
            if (RunAtStart[i]) {
                StepDirection[i] = 1;
                step = 0;
                RunAtStart[i] = 0;
            }
        }

        // A mouse take sets 10; because the count drops before the test below, the mode leaves the
        // value alone for the next 9 updates.
        if (MouseHold[i] > 0) --MouseHold[i];

        const int32_t max = catalogue::ParamMax[id][i];
        const int32_t min = catalogue::ParamMin[id][i];
        const bool inverse = (link & L::Inverse) != 0;
        const show::Sequence& seq = show::ParamSequence[cs][i];
        // Values pass through 64 bits until the final clamp: modes may shift far out of range.
        int64_t v = show::ParamValue[cs][i];
        // Inverse mirrors a result against the upper bound: max 255 and r 55 give 200. The random
        // mode writes v directly and is never mirrored.
        auto result = [&](int64_t r) { v = inverse ? max - r : r; };

        const bool mouseKeeps = MouseHold[i] >= 1 && ((link & (L::MouseX | L::MouseY)) || buttonDown);
        if (!mouseKeeps) {
            switch (sensor) {
                case show::Bass: result(static_cast<int64_t>(BassPeak[i]) << shift); break;
                case show::Medium: result(static_cast<int64_t>(MediumPeak[i]) << shift); break;
                case show::Treble: result(static_cast<int64_t>(TreblePeak[i]) << shift); break;
                case show::Random:
                    // A fresh value is drawn each time the step passes 8, and the counter then
                    // restarts; between draws v keeps the stored value.
                    if (step > 8) {
                        v = platform::random::Rand() / 128;
                        StepAccumulator[i] = 0;
                    }
                    break;
                case show::Sequencer:
                case show::BassSequencer: {
                    const int s = static_cast<int>(Mod83(step));
                    ShownSequenceStep[i] = s;
                    if (!(link & L::Smooth)) {
                        result(seq[s]);
                        break;
                    }
                    SmoothPhase[i] += 1.0f;
                    if (step != SmoothLastStep[i]) {
                        SmoothPhase[i] = 0.0f;
                        SmoothLastStep[i] = step;
                    }
                    // The phase counts the updates since the step changed, so a step's first
                    // update shows its own entry. Shift 6 gives d 4, and entries 100 then 140 give
                    // slope 10, so two updates in, r is 120; step 82 does not lean toward step 0.
                    const float d = std::ldexp(1.0f, (shift - 4) & 31);
                    const int n = (s + 1) % 83;
                    const float slope = n == 0 ? 0.0f : static_cast<float>(seq[n] - seq[s]) / d;
                    const float r = static_cast<float>(seq[s]) + SmoothPhase[i] * slope;
                    v = static_cast<int64_t>(inverse ? static_cast<float>(max) - r : r);
                    break;
                }
                case show::Oscillo: {
                    // The level is (x + 32768) / 65536 x 48, clamped to 0..48: x 0 gives 24, hence
                    // value 96, within 0..192.
                    const int x = analysis::SoundRingSample(analysis::SoundRingReadPosition() + 80);
                    const int level = static_cast<int>(std::trunc((x + 32768.0) / 65536.0 * 48.0));
                    result(4 * std::clamp(level, 0, 48));
                    break;
                }
                case show::Frequency: {
                    v >>= shift;
                    const float* spectrum = analysis::Spectrum;
                    if (spectrum == nullptr) break;  // no spectrum: the shifted value stays
                    // The first band whose weighted level exceeds sequence entry j sets 8 x level:
                    // at j 0, spectrum 0.5 gives level 16, so value 128 when the entry is below
                    // 16.
                    for (int j = 0; j < 82; ++j) {
                        const double k = std::trunc((j * j + 200) / 200.0 * spectrum[4 * j] * 32.0);
                        const int64_t level = static_cast<int64_t>(std::clamp(k, 0.0, 48.0));
                        if (seq[j] < level) {
                            result(8 * level);
                            break;
                        }
                    }
                    break;
                }
                default: break;  // "Fixed Mode", and modes a damaged file may hold
            }
        }

        const bool bt1 = link & L::MouseBt1, bt2 = link & L::MouseBt2;
        const bool linkX = link & L::MouseX, linkY = link & L::MouseY;
        // Without button bits, an axis link takes the position only on a move with no button down;
        // with button bits, only while a button is down, though any move starts a hold.
        if (linkX && !bt1 && !bt2 && xMoved && !buttonDown) {
            v = TakeX();
            MouseHold[i] = 10;
            xConsumed = true;
        }
        if (linkY && !bt1 && !bt2 && yMoved && !buttonDown) {
            v = TakeY();
            MouseHold[i] = 10;
            yConsumed = true;
        }
        // Without play-once, a button link shows max while held and min once released; with
        // play-once, a press restarts a stopped run.
        auto buttonLink = [&](bool held) {
            if (held) {
                if (!(link & L::PlayOnce)) {
                    v = max;
                    MouseHold[i] = 10;
                } else if (StepDirection[i] == 0) {
                    StepAccumulator[i] = 0;
                    StepDirection[i] = 1;
                }
            } else if (!(link & L::PlayOnce)) {
                v = min;
            }
        };
        if (bt1 && !linkX && !linkY) buttonLink(ui::MouseButton1 != 0);
        if (bt2 && !linkX && !linkY) buttonLink(ui::MouseButton2 != 0);
        if (linkX && (bt1 || bt2) && xMoved) {
            if (buttonDown) v = TakeX();
            MouseHold[i] = 10;
            xConsumed = true;
        }
        if (linkY && (bt1 || bt2) && yMoved) {
            if (buttonDown) v = TakeY();
            MouseHold[i] = 10;
            yConsumed = true;
        }

        const bool genA = link & L::GenA, genB = link & L::GenB;
        const bool syncA = link & L::SyncA, syncB = link & L::SyncB;
        // A generator averages its own value with the slots it syncs to; a sync-only parameter
        // takes one slot or both slots' mean. Slots hold what lower-indexed generators wrote in
        // this update, or higher-indexed ones in the last.
        if (genA || genB) {
            if (syncA && syncB) {
                v = (v + SyncSlotA + SyncSlotB) / 3;
            } else if (syncB) {
                v = (v + SyncSlotB) / 2;
            } else if (syncA) {
                v = (v + SyncSlotA) / 2;
            }
        } else if (syncA && syncB) {
            v = (SyncSlotA + SyncSlotB) / 2;
        } else if (syncA) {
            v = SyncSlotA;
        } else if (syncB) {
            v = SyncSlotB;
        }
        // Slots carry values before the clamp; keep them within int32 so sums never overflow.
        if (genA) SyncSlotA = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
        if (genB) SyncSlotB = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);

        show::ParamValue[cs][i] = static_cast<int32_t>(std::clamp<int64_t>(v, min, max));
    }
    // The remembered position moves only when a link used the move, so an unclaimed move still
    // counts as a move on the next update.
    if (xConsumed) LastMouseX = ui::MouseX;
    if (yConsumed) LastMouseY = ui::MouseY;
}

// Writes shape 1..8 into every step of one parameter's sequence on the current slide; shape 0, and
// shapes leaving remainder 0 such as 9 or 18, write zeros.
void FillSequenceShape(int param, int shape) {
    if (param < 0 || param >= 24) return;
    const int cs = playback::CurrentSlide;
    const int which = shape % 9;
    if (which < 0) return;  // a negative remainder changes nothing
    // Shape 8's amplitude is scale x 16 capped at 128; its cycles follow 4096 >> speed, so speed 4
    // gives one cycle and speed 0 sixteen.
    const int a = static_cast<int>(std::clamp<int64_t>(int64_t{show::ParamScale[cs][param]} * 16, -128, 128));
    const int inc = 4096 >> (show::ParamSpeed[cs][param] & 31);
    constexpr double Radians = 3.1416 / 180.0;
    uint8_t* seq = show::ParamSequence[cs][param];
    for (int k = 0; k < show::SequenceSteps; ++k) {
        double value = 0;
        switch (which) {
            // Angles are built with integer steps first: shape 1 at k 20 gives 62, then 87
            // degrees, and value 255; shape 2 covers half a cycle, reaching 0 at k 82.
            case 1: value = 128 + 128 * std::sin(((256 * k / 82) * 360 / 256) * Radians); break;
            case 2: value = 128 + 128 * std::cos(((128 * k / 82) * 360 / 256) * Radians); break;
            case 3: value = 255 * k / 82; break;
            case 4: value = 255 * (82 - k) / 82; break;
            case 5: value = 127; break;
            case 6: value = k < 42 ? 0 : 255; break;
            case 7: value = 255; break;
            case 8: value = 128 + a * std::cos(((k * inc / 82) * 360 / 256) * Radians); break;
            default: value = 0; break;
        }
        seq[k] = static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0));
    }
}

void ResetSlideParameters() {
    const int cs = playback::CurrentSlide;
    for (int i = 0; i < 24; ++i) {
        show::ParamLink[cs][i] = 0;
        show::ParamSpeed[cs][i] = 0;
        show::ParamScale[cs][i] = 0;
        show::ParamSensor[cs][i] = 0;
        show::ParamValue[cs][i] = 0;
    }
}
