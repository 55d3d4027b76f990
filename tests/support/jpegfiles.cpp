/*
 * Builds JPEG fixtures in memory. Solid and Swirl make interleaved 8-bit sample buffers, one row
 * after another. Encode compresses such a buffer with libjpeg into a memory buffer allocated by
 * the library, then copies the result into a vector. WriteFile stores those bytes on disk.
 */
#include "jpegfiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace jpegfiles {

std::vector<uint8_t> Encode(int width, int height, int components, const std::vector<uint8_t>& samples,
                            bool progressive, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);  // fixtures are well formed: the default exit is fine
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer and sets size only when compression finishes; the buffer
    // is freed with std::free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    // Any count other than 1 or 3 is taken as CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Must come after in_color_space is set, because jpeg_set_defaults picks its settings from it.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Row start is next_scanline * width * components: with width 8 and 3 components, row 2
        // starts at byte 48. samples must hold width * height * components bytes.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(cinfo.next_scanline) * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

std::vector<uint8_t> Solid(int width, int height, int components, const std::vector<uint8_t>& color) {
    std::vector<uint8_t> samples;
    samples.reserve(size_t(width) * height * components);
    // Appends all of color once for each pixel, so color has to be exactly components bytes long
    // to fill the reserved size.
    for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), color.begin(), color.end());
    return samples;
}

std::vector<uint8_t> Swirl(int width, int height) {
    std::vector<uint8_t> samples(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - width / 2.0, dy = y - height / 2.0;
            // Three times the angle gives three arms, and distance / 17 twists them into a spiral.
            // The channels are shifted by 2.1 and 4.2, and blue also by x / 40, so every value
            // stays within 0..255.
            const double a = std::atan2(dy, dx) * 3 + std::sqrt(dx * dx + dy * dy) / 17.0;
            uint8_t* p = &samples[(size_t(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(a));
            p[1] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(a + 2.1));
            p[2] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(a + 4.2 + x / 40.0));
        }
    }
    return samples;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty vector writes nothing and counts as written.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, so a failed flush still returns false.
    return std::fclose(file) == 0 && ok;
}

}  // namespace jpegfiles
