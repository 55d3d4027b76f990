#pragma once
#include <cstddef>
#include <cstdint>

// JPEG reading on libjpeg. The readers decode into an RGB image of 8-bit samples: rows of
// width x 3 bytes (R, G, B), row y at y x width x 3, no padding; a grey picture has each sample
// repeated three times. Library warnings are never printed, and a library error ends only the
// read it happened in.

// Full decode into `image`, which holds `capacity` bytes. Returns `image`, or null when the file
// cannot be opened or decoded, when its picture is neither grey nor colour (CMYK, for one), when
// it does not fit into `capacity`, or when its data ends before the picture does. Width and
// height are set to 0 first and to the picture's size once decoding starts.
uint8_t* ReadJpegRgb(const char* path, int* width, int* height, uint8_t* image, size_t capacity);
// The same with the quick settings of previews: fast integer IDCT, no fancy upsampling, and of a
// progressive file only the scans read when the first output pass starts.
uint8_t* ReadJpegFast(const char* path, int* width, int* height, uint8_t* image, size_t capacity);
// The picture's size from its header: 1, or 0 with the outputs unchanged when the file cannot be
// opened or its header cannot be read.
int ReadJpegSize(const char* path, int* width, int* height);

// Copies `width` RGB triples into row y of `image`.
void StoreRgbRow(const uint8_t* row, int width, uint8_t* image, int y);
// Writes each of `width` grey samples three times into row y of `image`.
void StoreGreyRow(const uint8_t* row, int width, uint8_t* image, int y);
