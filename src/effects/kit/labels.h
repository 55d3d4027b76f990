#pragma once
#include <cstdint>

// Parameter conversion and labels: every effect turns the current slide's parameter values into
// working numbers and writes a short label for each one it uses, which the Parambox prints
// beside the parameter's controls.
namespace labels {

constexpr int LabelCount = 24;
constexpr int LabelBytes = 255;

// The running effect's label per parameter index, NUL-terminated. The panel pages empty them
// before each preview frame; during the full-screen show they keep the last effect's texts.
extern char ParamLabels[LabelCount][LabelBytes];

// A counter that belongs to the running effect: the select hooks that use it set it to 0.
extern int32_t EffectTimer;

// Every label empty, the timer 0.
void Reset();

}  // namespace labels

// Converts parameter `param` (0..23) of the current slide by the integer rule
// ((v - offset) x factor [x 2^(Scale - 5) with useScale]) / 255 and writes its label: "name:r",
// or the name alone without `show`; `degrees` gives "name:d" with the degree sign for the turn r
// in 1/256 of a circle (as d = r x 90 / 64 mod 360); `percent` gives "name:p%" with
// p = r x 100 / factor and wins over degrees. Returns r.
int ParamLabelInt(int param, const char* text, int factor, int offset, bool useScale, bool show, bool degrees,
                  bool percent);
// The same by the floating-point rule (v - offset) x factor [x (Scale + 1)] / 255, shown with two
// decimals; the percent form is r x 100 / (factor x 8).
float ParamLabelFloat(int param, const char* text, float factor, float offset, bool useScale, bool show,
                      bool degrees, bool percent);
