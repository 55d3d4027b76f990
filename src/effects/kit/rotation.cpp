/*
 * Builds the 3x3 turn matrix from three angles, taking each sine and cosine once; the degree
 * variant converts with 3.1416 before building.
 */
#include "effects/kit/rotation.h"

#include <cmath>

namespace rotation {

Rotation MakeRotation(float a, float b, float c) {
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    Rotation r;
    // At zero angles the matrix is not the identity: it gives x' = y, y' = x and z' = z.
    r.M[0][0] = cb * sc;
    r.M[0][1] = cc * ca - sb * sa * sc;
    r.M[0][2] = -sc * ca * sb - cc * sa;
    r.M[1][0] = cc * cb;
    r.M[1][1] = -sb * sa * cc - ca * sc;
    r.M[1][2] = sc * sa - ca * sb * cc;
    r.M[2][0] = sb;
    r.M[2][1] = sa * cb;
    r.M[2][2] = ca * cb;
    return r;
}

float DegreesToRadians(float degrees) { return degrees * 3.1416f / 180.0f; }

Rotation MakeRotationDegrees(float a, float b, float c) {
    return MakeRotation(DegreesToRadians(a), DegreesToRadians(b), DegreesToRadians(c));
}

}  // namespace rotation
