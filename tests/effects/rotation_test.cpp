#include <gtest/gtest.h>

#include <cmath>

#include "effects/kit/rotation.h"

namespace {

struct Point {
    float x, y, z;
};

Point TurnPoint(const rotation::Rotation& r, Point p) {
    Point q;
    rotation::Turn(r, p.x, p.y, p.z, q.x, q.y, q.z);
    return q;
}

// At zero angles the turn swaps x and y: the second row feeds screen x, the first screen y.
TEST(Rotation, ZeroAnglesSwapXAndY) {
    const Point q = TurnPoint(rotation::MakeRotation(0, 0, 0), {3, 5, 7});
    EXPECT_FLOAT_EQ(q.x, 5);
    EXPECT_FLOAT_EQ(q.y, 3);
    EXPECT_FLOAT_EQ(q.z, 7);
}

TEST(Rotation, QuarterTurnsMoveTheAxesAsTheFormulaSays) {
    const float q = 3.1416f / 2;
    struct Case {
        float a, b, c;
        Point in, want;
    };
    const Case cases[] = {
        {q, 0, 0, {0, 1, 0}, {0, 0, 1}},    // a turns y into z
        {q, 0, 0, {0, 0, 1}, {-1, 0, 0}},   // and z into -x'
        {0, q, 0, {1, 0, 0}, {0, 0, 1}},    // b turns x into z
        {0, 0, q, {1, 0, 0}, {1, 0, 0}},    // c turns x into x'
        {0, 0, q, {0, 1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const Point got = TurnPoint(rotation::MakeRotation(c.a, c.b, c.c), c.in);
        EXPECT_NEAR(got.x, c.want.x, 1e-4) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(got.y, c.want.y, 1e-4) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(got.z, c.want.z, 1e-4) << c.a << " " << c.b << " " << c.c;
    }
}

// Any angles give a proper turn: rows of unit length, at right angles, lengths kept.
TEST(Rotation, IsOrthonormalForAnyAngles) {
    const float angles[][3] = {{0.3f, -1.2f, 2.5f}, {10.f, 0.01f, -7.f}, {3.1416f, 3.1416f, 3.1416f}};
    for (const auto& a : angles) {
        const rotation::Rotation r = rotation::MakeRotation(a[0], a[1], a[2]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float dot = r.M[i][0] * r.M[j][0] + r.M[i][1] * r.M[j][1] + r.M[i][2] * r.M[j][2];
                EXPECT_NEAR(dot, i == j ? 1.f : 0.f, 1e-5) << i << "," << j;
            }
    }
}

// Degrees convert with 3.1416, not full pi: 180 degrees is exactly 3.1416f.
TEST(Rotation, DegreesUseTheShortPi) {
    EXPECT_FLOAT_EQ(rotation::DegreesToRadians(180), 3.1416f);
    EXPECT_FLOAT_EQ(rotation::DegreesToRadians(90), 90 * 3.1416f / 180);
    const rotation::Rotation d = rotation::MakeRotationDegrees(30, 60, 90);
    const rotation::Rotation r =
        rotation::MakeRotation(30 * 3.1416f / 180, 60 * 3.1416f / 180, 90 * 3.1416f / 180);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(d.M[i][j], r.M[i][j]);
}

}  // namespace
