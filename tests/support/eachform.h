#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

#include "effects/kit/colortables.h"
#include "effects/kit/lanes.h"
#include "engine/screen.h"

// The tests that hold the kit's vector kernels to their per-pixel form run once for every form,
// and where a kernel depends on the pixel format, once for each format too. A form the processor
// does not run is skipped; on a processor with AVX-512 every form runs.

// A form and a pixel format (16 for RGB565, 15 for RGB555).
struct FormCase {
    lanes::Form form;
    int pixelFormatBits;
};
inline const FormCase FormCases[] = {
    {lanes::Form::Portable, 16}, {lanes::Form::Portable, 15}, {lanes::Form::Avx2, 16},
    {lanes::Form::Avx2, 15},     {lanes::Form::Avx512, 16},   {lanes::Form::Avx512, 15},
};

inline const char* PixelFormatName(int pixelFormatBits) { return pixelFormatBits == 16 ? "Rgb565" : "Rgb555"; }

// A form shows as its name in the test list and in failure messages ("Avx2"), a case as its form
// and pixel format ("Avx2 Rgb565"), instead of as raw bytes.
namespace lanes {
inline void PrintTo(Form form, std::ostream* out) { *out << Name(form); }
}  // namespace lanes
inline void PrintTo(const FormCase& c, std::ostream* out) {
    *out << lanes::Name(c.form) << ' ' << PixelFormatName(c.pixelFormatBits);
}

inline lanes::Form FormOf(lanes::Form form) { return form; }
inline lanes::Form FormOf(const FormCase& c) { return c.form; }

// Fixture Base with the kernels in the parameter's form (and the screen in its pixel format, with
// the colour tables built for it) from before Base's set-up to after its tear-down; then the
// start-up form and RGB565 again.
template <typename Base, typename Param = lanes::Form>
struct EachForm : Base, ::testing::WithParamInterface<Param> {
    lanes::Form Form() const { return FormOf(this->GetParam()); }
    void SetUp() override {
        if (Form() > lanes::Widest()) GTEST_SKIP() << lanes::Name(Form()) << " does not run on this processor";
        lanes::Use(Form());
        if constexpr (std::is_same_v<Param, FormCase>) {
            screen::Screen.PixelFormatBits = this->GetParam().pixelFormatBits;
            tables::BuildColorTables();
        }
        Base::SetUp();
        baseSetUp = true;
    }
    void TearDown() override {
        if (baseSetUp) Base::TearDown();
        lanes::Reset();
        if constexpr (std::is_same_v<Param, FormCase>) {
            screen::Screen.PixelFormatBits = 16;
            tables::BuildColorTables();
        }
    }

private:
    bool baseSetUp = false;
};

// Test names: the form, then the format.
inline std::string FormName(const ::testing::TestParamInfo<lanes::Form>& info) { return lanes::Name(info.param); }
inline std::string FormCaseName(const ::testing::TestParamInfo<FormCase>& info) {
    return std::string(lanes::Name(info.param.form)) + PixelFormatName(info.param.pixelFormatBits);
}

// Instantiates the TEST_Ps of `fixture` once per form, or once per form and pixel format.
#define INSTANTIATE_FOR_EACH_FORM(fixture) \
    INSTANTIATE_TEST_SUITE_P(Forms, fixture, ::testing::ValuesIn(lanes::Forms), FormName)
#define INSTANTIATE_FOR_EACH_FORM_CASE(fixture) \
    INSTANTIATE_TEST_SUITE_P(Forms, fixture, ::testing::ValuesIn(FormCases), FormCaseName)
