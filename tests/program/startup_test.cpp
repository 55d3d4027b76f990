/*
 * Checks that start-up leaves every slide empty, maps effect numbers onto the catalogue, hooks the
 * blank effect and builds the row-offset and division tables.
 */
#include <gtest/gtest.h>

#include "effects/kit/rendertables.h"
#include "engine/catalogue.h"
#include "engine/show.h"
#include "harness.h"

TEST(Startup, StagesEmptyTheShowAndBuildTheTables) {
    Harness h;
    h.Start();
    for (int s = 0; s < show::SlideCount; ++s) EXPECT_EQ(show::SlideEffect[s], show::EmptySlide);
    // Effect numbers wrap onto the 27 ids 0..26, so 30 maps to 3.
    for (int n = 0; n < show::EffectNumberCount; ++n) EXPECT_EQ(show::EffectNumberMap[n], n % 27);
    EXPECT_EQ(catalogue::RenderHook, BlankEffect);
    EXPECT_EQ(catalogue::EffectIdMax, 26);
    EXPECT_EQ(tables::RowPixelOffsets[479], 640 * 479);
    // Byte offsets are twice the pixel offsets, two bytes per pixel on 640-pixel rows.
    EXPECT_EQ(tables::RowByteOffsets[479], 1280 * 479);
    struct Case { int w; int k; int want; };
    // Width 0 gives 0 for any k, as does k 1024 for any width.
    const Case cases[] = {{1, 0, -261120}, {7, 0, -37302}, {1, 1024, 0}, {639, 1024, 0}, {0, 0, 0},
                          {0, 2047, 0}, {3, 2047, 86955},  {639, 0, -408}, {320, 1, -815}};
    for (const Case& c : cases) EXPECT_EQ(tables::DivTable[c.w][c.k], c.want) << c.w << "," << c.k;
}
