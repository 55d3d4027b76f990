// Writing the stage folder's files: every writer reports a failure on standard error and
// remembers it, so the generator exits non-zero after writing what it can.
#include "output.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "platform/files/files.h"

namespace stagegen {

bool Failed = false;

void Write(const char* name, const void* data, size_t size) {
    if (!platform::files::WriteFileAtomic(name, data, size)) {
        std::fprintf(stderr, "stagegen: cannot write %s\n", name);
        Failed = true;
    }
}

// Baseline JPEG, 4:2:0, at a quality that keeps gradients free of banding.
void WriteJpeg(const char* name, const Picture& picture, int quality) {
    const std::vector<uint8_t> samples = picture.Samples();
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(cinfo.next_scanline) * picture.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Write(name, buffer, size);
    std::free(buffer);
}

// A "*.vf" map: 65,536 bytes, no header.
void WriteMap(const char* name, const Map& map) { Write(name, map.data(), map.size()); }

}  // namespace stagegen
