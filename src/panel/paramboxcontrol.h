#pragma once
#include <cstdint>

// One control of the Parambox page: a knob, a fader or a selector at a fixed place on the panel,
// bound to the variable it edits and to the variables holding that edit's bounds. It draws itself
// from the knob strips, the fader caps or the lit skin, and answers hit tests.
namespace panel {

class ParamboxControl {
public:
    static constexpr int Knob = 0, Fader = 1, Selector = 2;
    static constexpr int FaderTravel = 70;  // pixels between the cap at the maximum and at the minimum

    // Sets the kind, the strip's frame count, the place and the size; Value and Offset become 0.
    void Init(int kind, int frames, int x, int y, int width, int height);
    int Kind() const { return kind_; }
    void SetRange(bool clamp, int min, int max);
    void Bind(int32_t* value, const int32_t* min, const int32_t* max);
    int32_t* BoundValue() const { return boundValue_; }
    const int32_t* BoundMin() const { return boundMin_; }
    const int32_t* BoundMax() const { return boundMax_; }
    void SetTag(int tag) { tag_ = tag; }
    int Tag() const { return tag_; }
    // With clamping the value is lowered to Max, then raised to Min; without, stored as given.
    void SetValue(int value);
    int Value() const { return value_; }
    int Offset() const { return offset_; }
    int X() const { return x_; }
    int Y() const { return y_; }

    // Strictly inside the picture; a fader is tested at its cap's place of the last Draw.
    bool Contains(int x, int y) const;
    // A selector's cell under (x, y): 0..3 the group column from the top, 4..7 the option column;
    // -1 outside or for the other kinds.
    int CellAt(int x, int y) const;
    // Draws into a 640x480 panel image: a knob from knob strip `picture`, a fader from fader cap
    // `picture`, a selector from the lit skin. Nothing is drawn outside the panel.
    void Draw(uint16_t* panel, int picture);

private:
    int kind_ = Knob;
    int value_ = 0;
    bool clamp_ = false;
    int max_ = 0;
    int min_ = 0;
    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
    int frames_ = 1;
    int offset_ = 0;  // knob: pixels into its strip; fader: travel of the cap, 0..70
    int tag_ = 0;
    int32_t* boundValue_ = nullptr;
    const int32_t* boundMax_ = nullptr;
    const int32_t* boundMin_ = nullptr;
};

}  // namespace panel
