// The default 3D scene Data\objet.bin and the scenes of scenes\ with their previews, and the demo
// slides of the four 3D effects. The meshes and the file layout are in scenemesh.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content.h"
#include "demoslides.h"
#include "output.h"
#include "paint.h"
#include "scenemesh.h"

namespace stagegen {
namespace {

// A 256x256 preview: the scene seen from the eye, flat-shaded from a light over the viewer's
// shoulder, faces painted far to near.
Picture Preview(const Mesh& mesh, Rgb tint) {
    Picture pic(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) pic.At(x, y) = Mix(Bytes(10, 12, 30), Bytes(40, 30, 70), y / 255.0);
    struct Tri {
        double x[3], y[3], depth;
        Rgb colour;
    };
    std::vector<Tri> tris;
    double extent = 1;
    for (const MeshObject& o : mesh)
        for (const MeshPoint& p : o.points) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    // Tilted a little so the previews show depth.
    const double tilt = 0.5, ct = std::cos(tilt), st = std::sin(tilt);
    const Rgb palette[7] = {Bytes(200, 200, 200), Bytes(255, 150, 60), Bytes(255, 220, 90), Bytes(90, 200, 255),
                            Bytes(120, 255, 160), Bytes(230, 110, 230), Bytes(255, 90, 110)};
    for (const MeshObject& o : mesh)
        for (const MeshFace& f : o.faces) {
            Tri t;
            double px[3], py[3], pz[3];
            const int idx[3] = {f.p0, f.p1, f.p2};
            for (int k = 0; k < 3; ++k) {
                const MeshPoint& p = o.points[size_t(idx[k])];
                // As the effects show a scene at rest: screen x from x, screen y (down) from y,
                // nearer with growing z; tilted about the x axis so the preview shows depth.
                px[k] = p.x;
                py[k] = p.y * ct - p.z * st;
                pz[k] = p.y * st + p.z * ct;
                t.x[k] = 128 + px[k] * 110 / extent;
                t.y[k] = 128 + py[k] * 110 / extent;
            }
            // The culling rule of the effects: front faces run counter-clockwise on the screen.
            const double turn = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.x[2] - t.x[0]) * (t.y[1] - t.y[0]);
            if (turn >= 0) continue;
            const double ux = px[1] - px[0], uy = py[1] - py[0], uz = pz[1] - pz[0];
            const double vx = px[2] - px[0], vy = py[2] - py[0], vz = pz[2] - pz[0];
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (nl == 0) continue;
            // The winding makes the cross product point inward: the outward normal is its negative.
            nx /= -nl, ny /= -nl, nz /= -nl;
            const double light = 0.25 + 0.75 * Clamp01(nz * 0.8 - nx * 0.2 - ny * 0.3);
            t.depth = pz[0] + pz[1] + pz[2];
            t.colour = palette[std::clamp(f.material, 0, 6)] * tint * light;
            tris.push_back(t);
        }
    std::sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) { return a.depth < b.depth; });
    for (const Tri& t : tris) {
        const int x0 = std::max(0, int(std::floor(std::min({t.x[0], t.x[1], t.x[2]}))));
        const int x1 = std::min(255, int(std::ceil(std::max({t.x[0], t.x[1], t.x[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({t.y[0], t.y[1], t.y[2]}))));
        const int y1 = std::min(255, int(std::ceil(std::max({t.y[0], t.y[1], t.y[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                double e[3];
                for (int k = 0; k < 3; ++k) {
                    const int n = (k + 1) % 3;
                    e[k] = (t.x[n] - t.x[k]) * (cy - t.y[k]) - (t.y[n] - t.y[k]) * (cx - t.x[k]);
                }
                if ((e[0] >= 0 && e[1] >= 0 && e[2] >= 0) || (e[0] <= 0 && e[1] <= 0 && e[2] <= 0))
                    pic.At(x, y) = t.colour;
            }
    }
    return pic;
}

void WriteScene(const char* binName, const char* previewName, const Mesh& mesh, Rgb tint) {
    const std::vector<uint8_t> bytes = SceneBytes(mesh);
    Write(binName, bytes.data(), bytes.size());
    if (previewName) WriteJpeg(previewName, Preview(mesh, tint));
}

// The media every 3D slide uses: textures, bump and light maps 0 to 5 for materials 1 to 6.
void SceneMedia(int s) {
    const char* textures[6] = {"Images\\plasma-01.jpg", "Images\\marble-01.jpg", "Images\\tiles-01.jpg",
                               "Images\\plasma-02.jpg", "Images\\rings-01.jpg", "Images\\waves-01.jpg"};
    const char* bumps[6] = {"Bump\\bubbles-01.vf", "Bump\\ripple-01.vf", "Bump\\tiles-01.vf",
                            "Bump\\rock-01.vf",    "Bump\\bubbles-01.vf", "Bump\\ripple-01.vf"};
    const char* lights[6] = {"Light\\spot-01.vf",  "Light\\spots-01.vf", "Light\\stripes-01.vf",
                             "Light\\ring-01.vf", "Light\\spot-01.vf",  "Light\\spots-01.vf"};
    for (int k = 0; k < 6; ++k) {
        SetName(show::SlideTextureNames[s][k], textures[k]);
        SetName(show::SlideBumpNames[s][k], bumps[k]);
        SetName(show::SlideLightNames[s][k], lights[k]);
    }
    const uint16_t colours[6] = {Rgb565(255, 255, 255), Rgb565(255, 200, 0), Rgb565(0, 255, 200),
                                 Rgb565(255, 80, 160),  Rgb565(120, 160, 255), Rgb565(160, 255, 80)};
    for (int k = 0; k < 6; ++k) show::SlideColors[s][k] = colours[k];
}

// "3D-Back": the default scene over the sky, the background flashing to the nebula on the bass;
// the camera sways, the ring of cubes spins with the treble and the noise follows the bass.
void BackSlide(int s) {
    show::SlideEffect[s] = Back3D;
    show::SlideDuration[s] = 260;
    SceneMedia(s);
    SetName(show::SlideBackgroundNames[s][0], "Background\\nebula-01.jpg");
    SetName(show::SlideBackgroundNames[s][1], "Background\\sky-02.jpg");
    SetName(show::SlideObjectNames[s][0], "Data\\objet.bin");
    Fixed(s, 0, 128);                 // Zoom: camera z 39 with Pos Sce Z 0
    Fixed(s, 1, 255, 3);              // Objet ID 2 (int 6 at Scale 3): the ring of cubes
    Sequence(s, 2, 3, 7, 5, 0);       // Mode steps through normal, double, blend, lines, dots
    Fixed(s, 3, 50);                  // Noise: dust
    Sensor(s, 4, show::Bass, 1);      // dust with the bass
    Fixed(s, 5, 200, 5);
    Fixed(s, 6, 160);                 // LightPower 1568
    Fixed(s, 7, 255, 5);              // LightType 3: the light circles the texture
    Sensor(s, 11, show::Treble, 1, 6);  // the cubes spin with the treble
    Fixed(s, 12, 140);
    Fixed(s, 13, 128);
    Sequence(s, 14, 1, 7, 5);         // the camera sways about two axes
    Sequence(s, 15, 8, 8, 5);
    Fixed(s, 16, 128);
    Fixed(s, 17, 128), Fixed(s, 18, 128), Fixed(s, 19, 128);
    Fixed(s, 20, 128);                // Transp 15
    Fixed(s, 21, 255, 5);             // Persp 3072
    Fixed(s, 22, 255, 7);             // Dist 4096
    Fixed(s, 23, 0);                  // Render mode 0: the bass flash
    Text(s, 0, "3D-BACK", TextBlock, 0, 0, 240, 16, Title);
}

// "3D-Ball": the default scene, lit and turning, over falling particles that burst on the beat.
void BallSlide(int s) {
    show::SlideEffect[s] = Ball3D;
    show::SlideDuration[s] = 260;
    SceneMedia(s);
    SetName(show::SlideTextureNames[s][3], "Images\\plasma-03.jpg");  // the particles' colours
    SetName(show::SlideRawNames[s][0], "Raw\\hills-01.vf");
    SetName(show::SlideRawNames[s][2], "Raw\\pyramid-01.vf");
    Sequence(s, 0, 8, 7, 5);          // Zoom swings around 2500
    Sequence(s, 1, 3, 8, 5, 0);       // Mode: normal, double, flare, line, dots, transp
    Fixed(s, 2, 160);                 // Transp 19
    Sensor(s, 3, show::Bass, 1, 5);   // the light comes nearer with the bass
    Fixed(s, 4, 110);                 // Light type 3
    Fixed(s, 8, 255, 5);              // Pers 3072
    Fixed(s, 9, 255, 7);              // Dist 4096
    Text(s, 0, "3D-BALL", TextBlock, 0, 0, 240, 16, Title);
}

// "3D Ghost 1": the cubes scene over the hills with the rings sprite turning in the corner.
void Ghost1Slide(int s) {
    show::SlideEffect[s] = Ghost3D1;
    show::SlideDuration[s] = 240;
    SceneMedia(s);
    SetName(show::SlideBackgroundNames[s][0], "Background\\hills-01.jpg");
    SetName(show::SlideObjectNames[s][0], "scenes\\cubes.3D");
    SetName(show::SlideTextureNames[s][3], "Images\\rings-02.jpg");
    Sequence(s, 0, 8, 7, 5);          // Zoom
    Sensor(s, 1, show::Bass, 1, 5);   // Light Power with the bass
    Fixed(s, 2, 100);                 // Light type 2: by the light's distance
    Fixed(s, 6, 96), Fixed(s, 7, 96); // the sprite at (608, 448): the lower right corner
    Sequence(s, 8, 3, 5, 5, 0);       // turning
    Sensor(s, 9, show::Bass, 0, 6);   // growing with the bass
    Fixed(s, 10, 60);                 // Transp Text 7
    Sequence(s, 11, 3, 8, 5, 0);      // Mode steps 0..4
    Fixed(s, 12, 128);
    Fixed(s, 13, 0);
    Text(s, 0, "3D GHOST 1", TextBlock, 0, 0, 240, 16, Title);
}

// "3D Ghost 2": the knot trailing through the zoom tunnel with the spectrum bars.
void Ghost2Slide(int s) {
    show::SlideEffect[s] = Ghost3D2;
    show::SlideDuration[s] = 240;
    SceneMedia(s);
    SetName(show::SlideObjectNames[s][0], "scenes\\knot.3D");
    SetName(show::SlideTextureNames[s][3], "Images\\cloud-01.jpg");
    Sequence(s, 3, 8, 7, 5);          // Zoom
    Sensor(s, 4, show::Bass, 1, 5);   // Light Power
    Fixed(s, 5, 110);                 // Light Type 3
    Sequence(s, 7, 3, 8, 5, 0);       // Mode 0..6
    Fixed(s, 8, 160);
    Fixed(s, 9, 30);                  // Color FFT 3
    Fixed(s, 10, 0);
    Fixed(s, 11, 255);                // ZoomType 6: the plain zoom
    Text(s, 0, "3D GHOST 2", TextBlock, 0, 0, 240, 16, Title);
}

}  // namespace

void MakeScenes() {
    WriteScene("Data\\objet.bin", nullptr, DefaultScene(), {1, 1, 1});
    WriteScene("scenes\\objet.bin", "scenes\\objet.3D", DefaultScene(), {1, 1, 1});
    WriteScene("scenes\\knot.bin", "scenes\\knot.3D", KnotScene(), {1.0, 0.9, 0.8});
    WriteScene("scenes\\cubes.bin", "scenes\\cubes.3D", CubesScene(), {0.9, 1.0, 1.0});
    WriteScene("scenes\\rings.bin", "scenes\\rings.3D", RingsScene(), {1.0, 0.95, 1.0});
}

void Scene3DSlides(int first) {
    BackSlide(first);
    BallSlide(first + 1);
    Ghost1Slide(first + 2);
    Ghost2Slide(first + 3);
}

}  // namespace stagegen
