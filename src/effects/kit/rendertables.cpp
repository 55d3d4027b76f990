#include "effects/kit/rendertables.h"

namespace tables {

int32_t RowPixelOffsets[480];
int32_t RowByteOffsets[480];
int32_t DivTable[640][2048];

void BuildRowOffsets() {
    for (int y = 0; y < 480; ++y) {
        RowPixelOffsets[y] = 640 * y;
        RowByteOffsets[y] = 1280 * y;
    }
}

void BuildDivRows(int firstRow, int lastRow, int factor) {
    for (int w = firstRow; w <= lastRow; ++w) {
        // Example: factor 255, w 2, k 0 gives 255 * (-1024) / 2 = -130560.
        for (int k = 0; k < 2048; ++k) DivTable[w][k] = w == 0 ? 0 : factor * (k - 1024) / w;  // truncates toward zero
    }
}

}  // namespace tables
