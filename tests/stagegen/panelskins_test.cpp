// The generated panel skins: what the page draws from the lit skin must be visible on it, and no
// label of a skin may lie where the page writes a text or draws a bar.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "jpegfiles.h"
#include "panel/skinlayout.h"
#include "stagegen/skins.h"

namespace {

namespace layout = panel::skinlayout;
using layout::Rect;

struct Rgb8 {
    int r, g, b;
};

// A skin as the program reads it: painted, written as JPEG at the skins' quality, decoded.
struct Skin {
    explicit Skin(const stagegen::Picture& picture) : width(picture.width) {
        const std::vector<uint8_t> file =
            jpegfiles::Encode(picture.width, picture.height, 3, picture.Samples(), false, stagegen::SkinQuality);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        samples.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = samples.data() + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    }
    Rgb8 At(int x, int y) const {
        const uint8_t* p = &samples[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    int width;
    std::vector<uint8_t> samples;
};

const Skin& SequencerNormal() {
    static const Skin skin(stagegen::SequencerSkin(false));
    return skin;
}
const Skin& SequencerLit() {
    static const Skin skin(stagegen::SequencerSkin(true));
    return skin;
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(Rgb8 c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }
double Contrast(Rgb8 a, Rgb8 b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The worst contrast of a text colour against any pixel of a rectangle of the skin.
double WorstContrast(const Skin& skin, const Rect& r, Rgb8 text) {
    double worst = 1e9;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) worst = std::min(worst, Contrast(skin.At(x, y), text));
    return worst;
}

int Difference(Rgb8 a, Rgb8 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

TEST(SequencerSkin, HelpBoxTextsReadOnTheLitSkin) {
    // The title (and "Playing :") in a pale colour on the title bar, the lines below it (and the
    // scrolling name) in dark navy on the page, up to the box's inner edge.
    const int right = layout::HelpBox.x + layout::HelpBox.w - 1;
    const int body = layout::HelpTitleY + layout::HelpLinePitch;
    const Rect title = {layout::HelpTextX, layout::HelpTitleY, right - layout::HelpTextX, body - layout::HelpTitleY};
    const Rect lines = {layout::HelpTextX, body, right - layout::HelpTextX,
                        2 * layout::HelpLinePitch + layout::Slot0Height};
    EXPECT_GE(WorstContrast(SequencerLit(), title, {220, 220, 250}), 7.0);
    EXPECT_GE(WorstContrast(SequencerLit(), lines, {0, 0, 40}), 7.0);
}

TEST(SequencerSkin, LitMetersStandOutFromTheNormalSkin) {
    // Every pixel the large meters copy from the lit skin must differ clearly from the normal skin
    // there, or the bar does not show: the spectrum's 64 bands of 3 pixels on rows 326, 324, ...
    // up to 264, the level meters' 4 columns on rows 280..327 and the input level from 271.
    struct Meter { int x, w, top, step; const char* what; };
    const Meter meters[] = {
        {42, 192, 264, 2, "spectrum"}, {270, 4, 280, 1, "bass"}, {303, 4, 280, 1, "medium"},
        {336, 4, 280, 1, "treble"},    {362, 16, 271, 1, "input"},
    };
    for (const Meter& m : meters) {
        int faint = 0;
        for (int y = m.top; y <= 326; y += m.step)
            for (int x = m.x; x < m.x + m.w; ++x)
                if (Difference(SequencerLit().At(x, y), SequencerNormal().At(x, y)) < 120) ++faint;
        EXPECT_EQ(faint, 0) << m.what;
    }
}

TEST(SequencerSkin, FieldsLitOnEveryPassLookTheSameInBothSkins) {
    // The page lights the counters' and the bank name's fields on every pass; a pressed look there
    // would show the bank selector always pressed.
    const Rect fields[] = {layout::InputCounterDisplay, layout::BrowserCounterDisplay, layout::BankDisplay};
    for (const Rect& r : fields) {
        int worst = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                worst = std::max(worst, Difference(SequencerLit().At(x, y), SequencerNormal().At(x, y)));
        EXPECT_LT(worst, 30) << r.x << "," << r.y;
    }
}

TEST(SequencerSkin, TextTabStepArrowsShowUnlit) {
    // The settings page's step buttons are visible before any click: each holds a pale arrow on
    // the normal skin, and is a pressed face on the lit one.
    for (int row = 0; row < layout::StepRows; ++row) {
        for (const int x : {layout::StepDownX, layout::StepUpX}) {
            const Rect r = {x, layout::StepTop + layout::StepSize * row, layout::StepSize, layout::StepSize};
            int bright = 0;
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int px = r.x; px < r.x + r.w; ++px) bright += Luminance(SequencerNormal().At(px, y)) > 0.3;
            EXPECT_GE(bright, 5) << "row " << row << " at x " << x;
        }
    }
}

TEST(SkinLayout, NoLabelLiesWhereThePageDraws) {
    for (const layout::Item& item : layout::Items) {
        for (int line = 0; line < 2; ++line) {
            const Rect label = layout::LabelRect(item, line);
            if (label.w == 0) continue;
            for (const layout::Area& area : layout::DrawnAreas)
                EXPECT_FALSE(layout::Overlap(label, area.rect))
                    << (line ? item.line2 : item.line1) << " under " << area.what;
        }
    }
    // The settings page's step arrows beside its rows of text.
    for (int row = 0; row < layout::StepRows; ++row)
        for (const int x : {layout::StepDownX, layout::StepUpX}) {
            const layout::Item step = {x, layout::StepTop + layout::StepSize * row, layout::StepSize, layout::StepSize,
                                       layout::ButtonItem, "<", ""};
            EXPECT_FALSE(layout::Overlap(layout::LabelRect(step, 0), layout::TextTabLines)) << "step arrow row " << row;
        }
    namespace parambox = layout::parambox;
    for (const parambox::Caption& caption : parambox::Captions)
        for (int c = 0; c < caption.columns; ++c)
            for (const parambox::ColumnArea& area : parambox::DrawnAreas)
                for (int k = 0; k < area.columns; ++k)
                    EXPECT_FALSE(layout::Overlap(parambox::CaptionRect(caption, c), parambox::InColumn(area, k)))
                        << caption.text << " in column " << c << " under " << area.what << " in column " << k;
}

TEST(SkinLayout, OverlapTellsTouchingFromCrossing) {
    struct Case { Rect a, b; bool want; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false}, {{0, 0, 10, 10}, {9, 9, 5, 5}, true},
        {{0, 0, 10, 10}, {0, 10, 10, 1}, false}, {{5, 5, 0, 0}, {0, 0, 10, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(layout::Overlap(c.a, c.b), c.want) << c.b.x << "," << c.b.y;
}

}  // namespace
