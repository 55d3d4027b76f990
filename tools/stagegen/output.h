#pragma once
#include <cstddef>

#include "paint.h"

// The generator's file writers; names are the stage folder's backslash names.
namespace stagegen {

// Set when any write failed.
extern bool Failed;

void Write(const char* name, const void* data, size_t size);
// Baseline JPEG, 4:2:0, at a quality that keeps gradients free of banding.
void WriteJpeg(const char* name, const Picture& picture, int quality = 92);
// A "*.vf" map: 65,536 bytes, no header.
void WriteMap(const char* name, const Map& map);

}  // namespace stagegen
