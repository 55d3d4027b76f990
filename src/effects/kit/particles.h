#pragma once
#include <cstdint>

// The particle field: a sheet of coloured points on a grid high above a height map. Particles are
// let go at random, fall, bounce on one of the raw maps, and the cloud is turned, drifted and
// zoomed, then drawn as depth-sized dots into FramePixels. "3D-Ball" runs it falling over a fading
// frame; "3D Spectrum" runs it settled on a height map it rewrites from the spectrum.
namespace particles {

constexpr int ParticleCount = 16383;

struct Particle {
    float X, Y, Z;              // Y grows downward; X and Z are fixed grid positions
    float VX, VY, VZ;           // per frame; VX and VZ are only ever halved
    float ViewX, ViewY, ViewZ;  // the turned position of the last projection, ViewZ before the distance
    int32_t ScreenX, ScreenY;   // relative to the projection centre; -321 for both behind the eye
    uint16_t Colour;
    int32_t Resting;            // 1 parked (no gravity), 0 falling
};

extern Particle ParticleField[ParticleCount];

// The cloud's state, kept for the whole run; InitParticleField resets only angles, shift, distance
// and clock.
struct CloudRecord {
    float A, B, C;           // turn, radians
    float SA, SB, SC;        // turn speeds
    float T1, T2, T3;        // added after the turn to the depth, screen y and screen x
    float DZ, DY, DX;        // per-frame growth of T1, T2, T3
    int32_t Distance;        // camera distance
    float Speed;             // factor of the turn, swings 0..4
    int32_t SpeedDir;        // 1 speeding up, -1 slowing down
    int32_t Clock;           // frame clock of the re-seeding
};
extern CloudRecord Cloud;
// The cloud as the program starts: unturned, drifting by 2, 1 and 0.5 a frame, the turn speed 0
// and rising. The record's definition and Reset both take it from here.
constexpr CloudRecord StartCloud = {.A = 0, .B = 0, .C = 0, .SA = 0, .SB = 0, .SC = 0, .T1 = 0, .T2 = 0, .T3 = 0,
                                    .DZ = 2.0f, .DY = 1.0f, .DX = 0.5f, .Distance = 0, .Speed = 0, .SpeedDir = 1,
                                    .Clock = 0};

// Lays the grid out, parks every particle at Y -5000 and colours it from TextureImages[slot].
void InitParticleField(int32_t slot);
// Recolours every particle from TextureImages[slot] at its grid position.
void ColorParticleField(int32_t slot);

// One frame. background -1 leaves the frame as it is, any other value darkens it one FadeTable step
// first. rawMap 0..3 lets particles fall and bounce on RawMaps[rawMap]; -1 settles them on
// RawMaps[0]. period is the re-seed period in frames (0 or less: never re-seeded). distance -1
// keeps the camera distance, any other value replaces it. phase and drawMode change nothing.
void RunParticleField(int32_t phase, int32_t background, int32_t rawMap, int32_t period, int32_t drawMode,
                      int32_t distance);

// The three steps of RunParticleField, in this order.
void MoveParticleField(int32_t rawMap);
void ProjectParticleField();
void DrawParticleField(int32_t drawMode, int32_t rawMap);

// Program start-up values, for tests: cloud unturned, drifts 2, 1, 0.5, speed 0 rising, every
// particle zeroed.
void Reset();

}  // namespace particles
