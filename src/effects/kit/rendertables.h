#pragma once
#include <cstdint>

// Render tables built at start-up and shared by the effects.
namespace tables {
extern int32_t RowPixelOffsets[480];   // 640 y
extern int32_t RowByteOffsets[480];    // 1280 y
extern int32_t DivTable[640][2048];    // row w, column k: 255 (k - 1024) / w truncated; row 0 zero
void BuildRowOffsets();
void BuildDivRows(int firstRow, int lastRow, int factor);
}  // namespace tables
