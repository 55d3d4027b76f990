#pragma once

// The turn shared by the 3D drawing, the particle field, the sprite and ghost clouds and the water
// terrain. R(a, b, c) maps (x, y, z) to
//   x' = x (cb sc) + y (cc ca - sb sa sc) + z (-sc ca sb - cc sa)
//   y' = x (cc cb) + y (-sb sa cc - ca sc) + z (sc sa - ca sb cc)
//   z' = x sb      + y (sa cb)             + z (ca cb)
// with sa = sin a, ca = cos a and so on. Single precision throughout: the sines and cosines are
// taken once per turn, the products per point.
namespace rotation {

struct Rotation {
    float M[3][3];  // row r gives coordinate r of the turned point
};

// Angles in radians.
Rotation MakeRotation(float a, float b, float c);

// Degrees to radians with the constant 3.1416 (not the full-precision pi), as every 3D angle
// parameter and stored scene angle is converted.
float DegreesToRadians(float degrees);

// Angles in degrees, converted as above.
Rotation MakeRotationDegrees(float a, float b, float c);

inline void Turn(const Rotation& r, float x, float y, float z, float& outX, float& outY, float& outZ) {
    outX = x * r.M[0][0] + y * r.M[0][1] + z * r.M[0][2];
    outY = x * r.M[1][0] + y * r.M[1][1] + z * r.M[1][2];
    outZ = x * r.M[2][0] + y * r.M[2][1] + z * r.M[2][2];
}

}  // namespace rotation
