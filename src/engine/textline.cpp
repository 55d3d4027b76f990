#include "engine/textline.h"

const int32_t TextModeTable[TextModeRows][2] = {
    {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {1, 3},
    {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 6},
};

TextModeKind TextModeKinds(int32_t mode) {
    if (mode < 0 || mode >= TextModeRows) return TextModeKind{7, 7};
    return TextModeKind{TextModeTable[mode][0], TextModeTable[mode][1]};
}
