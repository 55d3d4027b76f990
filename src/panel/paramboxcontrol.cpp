/*
 * Holds one panel control's kind, place, size, frame count and value range, and draws it into a
 * 640x480 panel image. SetValue clamps only when SetRange turned clamping on. Draw first turns the
 * value into offset_, which is a pixel offset into a knob strip or a fader cap's travel, and then
 * copies the matching picture with CopyPicture. A fader's Contains reads offset_, so hit tests
 * follow the most recent Draw. A selector draws nothing until Bind supplies a value, and its lit
 * cells come from that value's bits.
 */
#include "panel/paramboxcontrol.h"

#include <algorithm>
#include <cstdlib>

#include "engine/banks.h"
#include "engine/screen.h"

namespace panel {
namespace {

// Copies h rows of w pixels from a picture `fromWidth` pixels wide and `fromRows` rows high,
// starting at (fromX, fromY), to the panel at (x, y); both sides are clipped.
void CopyPicture(uint16_t* panel, int x, int y, const uint16_t* from, int fromWidth, int fromRows, int fromX, int fromY,
                 int w, int h) {
    // Each pixel is tested against both the panel and the source, so a partly covered area still
    // copies its overlap. With x = -2 and w = 4, columns 0 and 1 are skipped.
    for (int row = 0; row < h; ++row) {
        const int toY = y + row, srcY = fromY + row;
        if (toY < 0 || toY >= screen::Height || srcY < 0 || srcY >= fromRows) continue;
        for (int col = 0; col < w; ++col) {
            const int toX = x + col, srcX = fromX + col;
            if (toX < 0 || toX >= screen::Width || srcX < 0 || srcX >= fromWidth) continue;
            panel[toY * screen::Width + toX] = from[srcY * fromWidth + srcX];
        }
    }
}

}  // namespace

// Range, clamping, bindings and tag keep whatever values they already had.
void ParamboxControl::Init(int kind, int frames, int x, int y, int width, int height) {
    kind_ = kind;
    frames_ = frames;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    value_ = 0;
    offset_ = 0;
}

// Only stores the range; the current value is not clamped again until the next SetValue.
void ParamboxControl::SetRange(bool clamp, int min, int max) {
    clamp_ = clamp;
    min_ = min;
    max_ = max;
}

void ParamboxControl::Bind(int32_t* value, const int32_t* min, const int32_t* max) {
    boundValue_ = value;
    boundMin_ = min;
    boundMax_ = max;
}

void ParamboxControl::SetValue(int value) {
    if (clamp_) {
        // When min is above max, the value ends at min because the raise runs last.
        if (value > max_) value = max_;
        if (value < min_) value = min_;
    }
    value_ = value;
}

bool ParamboxControl::Contains(int x, int y) const {
    const int top = kind_ == Fader ? y_ + offset_ : y_;
    // Strict comparisons leave the border out, so x == x_ is not inside.
    return x_ < x && x < x_ + width_ && top < y && y < top + height_;
}

int ParamboxControl::CellAt(int x, int y) const {
    // Tested against the fixed place, because a selector has no offset.
    if (kind_ != Selector || !(x_ < x && x < x_ + width_ && y_ < y && y < y_ + height_)) return -1;
    // Columns are 32 px wide and rows 10 px high. x - x_ = 40 and y - y_ = 25 give 1 * 4 + 2 = 6.
    return (x - x_) / 32 * 4 + (y - y_) / 10;
}

void ParamboxControl::Draw(uint16_t* panel, int picture) {
    if (kind_ == Knob) {
        offset_ = 0;
        // An empty or reversed range, or zero frames, keeps the first frame.
        if (max_ > min_ && frames_ > 0) {
            // Values come from files: the product is taken in 64 bits.
            const int64_t step = (int64_t(value_) - min_) * (frames_ - 1) / (int64_t(max_) - min_);
            // llabs and % keep the frame in 0..frames-1 even for values outside the range. Frame
            // 31 of a 32x32 strip is 31744 px, which is row 992 after the division below.
            offset_ = int(std::llabs(step) % frames_) * height_ * width_;
        }
        // offset_ is already set, so Offset() stays current even when nothing is drawn.
        if (picture < 0 || picture >= banks::KnobStripSlots || width_ != banks::KnobStripWidth) return;
        CopyPicture(panel, x_, y_, banks::KnobStrips[picture], banks::KnobStripWidth, banks::KnobStripRows, 0,
                    offset_ / banks::KnobStripWidth, width_, height_);
    } else if (kind_ == Fader) {
        offset_ = 0;
        if (max_ > min_) {
            const int64_t travel =
                (int64_t(min_) - value_) * FaderTravel / (int64_t(max_) - min_) + FaderTravel;
            offset_ = int(std::clamp<int64_t>(travel, 0, FaderTravel));
        }
        // Only fader cap 0 is ever loaded; the other indexes draw nothing.
        if (picture != 0) return;
        CopyPicture(panel, x_, y_ + offset_, banks::FaderCaps[0], banks::FaderCapWidth, banks::FaderCapHeight, 0, 0,
                    width_, height_);
    } else if (kind_ == Selector) {
        if (!boundValue_) return;
        const int32_t link = *boundValue_;
        int group = -1;
        // The group is the lowest set bit among bits 0..3.
        for (int bit = 0; bit < 4 && group == -1; ++bit)
            if (link >> bit & 1) group = bit;
        if (group == -1) return;
        // Copies the lit skin's own pixels at the same place, which lights the group's 32x8 cell.
        CopyPicture(panel, x_, y_ + 10 * group, banks::PanelLitImage, screen::Width, screen::Height, x_,
                    y_ + 10 * group, 32, 8);
        for (int option = 0; option < 4; ++option) {
            // An option's bit is 4 + 4 * group + option, so group 1 with option 2 reads bit 10.
            if (link >> (4 + 4 * group + option) & 1)
                CopyPicture(panel, x_ + 32, y_ + 10 * option, banks::PanelLitImage, screen::Width, screen::Height,
                            x_ + 32, y_ + 10 * option, 28, 8);
        }
    }
}

}  // namespace panel
