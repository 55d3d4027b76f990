#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int FramePixelCount = 640 * 480;
constexpr uint16_t GuardValue = 0xBEEF;

// A 640x480 frame with guard bands of 64 rows before and after it, so a write outside the frame
// shows up even where it lands in valid memory.
struct GuardedFrame {
    static constexpr int Guard = 640 * 64;
    explicit GuardedFrame(uint16_t fill = 0) : memory(Guard + FramePixelCount + Guard, GuardValue) {
        std::fill(pixels(), pixels() + FramePixelCount, fill);
    }
    uint16_t* pixels() { return memory.data() + Guard; }
    uint16_t& at(int x, int y) { return pixels()[y * 640 + x]; }
    bool GuardsIntact() const {
        return std::all_of(memory.begin(), memory.begin() + Guard, [](uint16_t p) { return p == GuardValue; }) &&
               std::all_of(memory.end() - Guard, memory.end(), [](uint16_t p) { return p == GuardValue; });
    }
    int Count(uint16_t value) { return int(std::count(pixels(), pixels() + FramePixelCount, value)); }
    int DifferingPixels(GuardedFrame& other) {
        int count = 0;
        for (int i = 0; i < FramePixelCount; ++i) count += pixels()[i] != other.pixels()[i];
        return count;
    }
    std::vector<uint16_t> memory;
};
