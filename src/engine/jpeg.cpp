#include "engine/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// clang-format off: jpeglib.h needs stdio's FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/files/files.h"

namespace {

// The error manager with the point an error returns to. The manager comes first: the library
// hands the callbacks a pointer to it.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf returnPoint;
};

// Formats the library's message, drops it, and returns to the reader that set the return point;
// never back into the library.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->returnPoint, 1);
}

// Warnings are never printed and never end a read: a picture whose data stops early loads with
// what the decoder fills in for the missing part. Only errors end a read.
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // trace messages
    cinfo->err->num_warnings++;
}

void Close(jpeg_decompress_struct* cinfo, FILE* file) {
    jpeg_destroy_decompress(cinfo);
    std::fclose(file);
}

uint8_t* ReadJpeg(const char* path, int* width, int* height, uint8_t* image, size_t capacity, bool fast) {
    *width = 0;
    *height = 0;
    FILE* const file = platform::files::Open(path, "rb");
    if (!file) return nullptr;

    // Zeroed first, so an error inside the set-up still leaves an object that can be destroyed.
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegMessage;
    if (setjmp(error.returnPoint)) {
        Close(&cinfo, file);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (fast) {
        cinfo.scale_num = 1;
        cinfo.scale_denom = 1;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.buffered_image = TRUE;
    }

    // Refused before the library allocates the picture or stores a row: anything but grey or
    // colour, and a picture whose RGB form does not fit the caller's buffer (in 64 bits, since
    // both sides come from the file).
    jpeg_calc_output_dimensions(&cinfo);
    const int components = cinfo.output_components;
    const uint64_t bytes = uint64_t(cinfo.output_width) * cinfo.output_height * 3;
    if ((components != 1 && components != 3) || bytes > capacity) {
        Close(&cinfo, file);
        return nullptr;
    }

    jpeg_start_decompress(&cinfo);
    if (fast) jpeg_start_output(&cinfo, cinfo.input_scan_number);
    const int w = static_cast<int>(cinfo.output_width);
    *width = w;
    *height = static_cast<int>(cinfo.output_height);
    JSAMPARRAY row = cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                             cinfo.output_width * components, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
            Close(&cinfo, file);
            return nullptr;
        }
        const int y = static_cast<int>(cinfo.output_scanline) - 1;
        if (components == 3) {
            StoreRgbRow(row[0], w, image, y);
        } else {
            StoreGreyRow(row[0], w, image, y);
        }
    }
    if (fast) jpeg_finish_output(&cinfo);
    jpeg_finish_decompress(&cinfo);
    Close(&cinfo, file);
    return image;
}

}  // namespace

uint8_t* ReadJpegRgb(const char* path, int* width, int* height, uint8_t* image, size_t capacity) {
    return ReadJpeg(path, width, height, image, capacity, false);
}

uint8_t* ReadJpegFast(const char* path, int* width, int* height, uint8_t* image, size_t capacity) {
    return ReadJpeg(path, width, height, image, capacity, true);
}

int ReadJpegSize(const char* path, int* width, int* height) {
    FILE* const file = platform::files::Open(path, "rb");
    if (!file) return 0;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegMessage;
    if (setjmp(error.returnPoint)) {
        Close(&cinfo, file);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    *width = static_cast<int>(cinfo.image_width);
    *height = static_cast<int>(cinfo.image_height);
    Close(&cinfo, file);
    return 1;
}

void StoreRgbRow(const uint8_t* row, int width, uint8_t* image, int y) {
    std::memcpy(image + size_t(y) * width * 3, row, size_t(width) * 3);
}

void StoreGreyRow(const uint8_t* row, int width, uint8_t* image, int y) {
    uint8_t* out = image + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = row[x];
}
