#pragma once
#include <cstdint>
#include <string>
#include <vector>

// JPEG files for tests and benchmarks, encoded with libjpeg from samples given here.
namespace jpegfiles {

// Encodes width x height pixels of `components` interleaved 8-bit samples: 1 grey, 3 RGB,
// 4 CMYK (stored as Adobe CMYK). Progressive files hold several scans.
std::vector<uint8_t> Encode(int width, int height, int components, const std::vector<uint8_t>& samples,
                            bool progressive = false, int quality = 90);

// A picture of one colour in every pixel.
std::vector<uint8_t> Solid(int width, int height, int components, const std::vector<uint8_t>& color);

// A smooth colour picture that is not flat, for the decoders' real work.
std::vector<uint8_t> Swirl(int width, int height);

// Writes bytes to a file (a plain path); false when it cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace jpegfiles
