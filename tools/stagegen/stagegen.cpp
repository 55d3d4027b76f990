// Builds the default stage folder the programs run in: the data and media folders with the
// default pictures, textures, backgrounds and maps (and, as the engine learns to read them, the
// skins, scene, music and demo show), all drawn here so nothing comes from elsewhere.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "content.h"
#include "demoshow.h"
#include "movies.h"
#include "music.h"
#include "output.h"
#include "pictures.h"
#include "platform/files/files.h"

using namespace stagegen;

namespace {

// Writes every picture and map of the media folders. Each call draws its picture in memory and
// hands it to a writer, so the order of the calls only decides the order the files appear in.
void MakeMedia() {
    // Cosine palettes: a + b cos(2 pi (c t + d)).
    const Palette sunrise = {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 1.0, 1.0}, {0.0, 0.10, 0.20}};
    const Palette lagoon = {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 1.0, 0.5}, {0.80, 0.90, 0.30}};
    const Palette candy = {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 0.7, 0.4}, {0.0, 0.15, 0.20}};
    const Palette ember = {{0.5, 0.3, 0.2}, {0.5, 0.35, 0.2}, {1.0, 1.0, 1.0}, {0.0, 0.15, 0.25}};
    const Palette ice = {{0.45, 0.6, 0.75}, {0.35, 0.3, 0.25}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}};
    const Palette violet = {{0.5, 0.4, 0.6}, {0.5, 0.4, 0.4}, {1.0, 1.0, 1.0}, {0.3, 0.5, 0.6}};
    const Palette sky = {{0.6, 0.7, 0.9}, {0.4, 0.3, 0.1}, {0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}};
    const Palette fire = {{0.6, 0.3, 0.1}, {0.4, 0.3, 0.1}, {0.5, 0.6, 0.5}, {0.5, 0.5, 0.5}};
    const Palette dusk = {{0.55, 0.45, 0.6}, {0.35, 0.3, 0.3}, {1.0, 1.0, 1.0}, {0.0, 0.05, 0.1}};

    // The Data folder gets the three unnumbered defaults; the numbered files below go to their own
    // folders.
    WriteJpeg("Data\\loading.jpg", LoadingPicture());
    WriteJpeg("Data\\Background.jpg", DefaultBackground());
    WriteJpeg("Data\\Texture.jpg", PlasmaTexture(sunrise, 0));

    WriteJpeg("Images\\plasma-01.jpg", PlasmaTexture(lagoon, 1));
    WriteJpeg("Images\\plasma-02.jpg", PlasmaTexture(candy, 2));
    WriteJpeg("Images\\plasma-03.jpg", PlasmaTexture(violet, 3));
    WriteJpeg("Images\\rings-01.jpg", RingsTexture(sunrise, 21.3));
    WriteJpeg("Images\\rings-02.jpg", RingsTexture(lagoon, 12.8));
    WriteJpeg("Images\\waves-01.jpg", WavesTexture(lagoon, 7));
    WriteJpeg("Images\\waves-02.jpg", WavesTexture(sunrise, 5));
    WriteJpeg("Images\\tiles-01.jpg", TilesTexture(Bytes(40, 90, 170), Bytes(230, 220, 200), 8));
    WriteJpeg("Images\\tiles-02.jpg", TilesTexture(Bytes(200, 60, 50), Bytes(40, 40, 48), 4));
    // The seeds are fixed constants, each used once in this function.
    WriteJpeg("Images\\cloud-01.jpg", CloudTexture(sky, 21));
    WriteJpeg("Images\\cloud-02.jpg", CloudTexture(fire, 22));
    WriteJpeg("Images\\marble-01.jpg", MarbleTexture(31));

    WriteJpeg("Background\\sky-01.jpg", SunsetBackground());
    WriteJpeg("Background\\sky-02.jpg", NightBackground());
    WriteJpeg("Background\\nebula-01.jpg", NebulaBackground(violet, 41));
    WriteJpeg("Background\\nebula-02.jpg", NebulaBackground(ember, 42));
    WriteJpeg("Background\\grid-01.jpg", GridBackground());
    WriteJpeg("Background\\hills-01.jpg", HillsBackground(dusk, 51));
    WriteJpeg("Background\\hills-02.jpg", HillsBackground(ice, 52));

    // The .vf maps go to Bump, Light and Raw, following the three map groups that pictures.h
    // declares.
    WriteMap("Bump\\bubbles-01.vf", BubbleBumps(61));
    WriteMap("Bump\\ripple-01.vf", RippleBumps());
    WriteMap("Bump\\tiles-01.vf", TileBumps());
    WriteMap("Bump\\rock-01.vf", RockBumps(62));
    WriteMap("Light\\spot-01.vf", SpotLight());
    WriteMap("Light\\spots-01.vf", SpotsLight());
    WriteMap("Light\\stripes-01.vf", StripesLight());
    WriteMap("Light\\ring-01.vf", RingLight());
    WriteMap("Raw\\hills-01.vf", HillsTerrain(71));
    WriteMap("Raw\\crater-01.vf", CraterTerrain());
    WriteMap("Raw\\pyramid-01.vf", PyramidTerrain());
    WriteMap("Raw\\dunes-01.vf", DunesTerrain(72));
}

// The demo track of MUSIC\, which musicstage plays.
void MakeMusic() {
    // A failed write is reported and recorded in Failed, but the run goes on so the remaining
    // media are still made.
    if (!WriteMp3("MUSIC\\demo-120bpm.mp3", DemoTrack())) {
        std::fprintf(stderr, "stagegen: cannot write MUSIC\\demo-120bpm.mp3\n");
        Failed = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A usage error exits with 2, which tells it apart from the exit code 1 used for a failed
    // write or folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: stagegen STAGE_FOLDER\n");
        return 2;
    }
    const std::string stage = argv[1];
    // The empty name comes first so the stage folder itself is made before its subfolders, since
    // mkdir creates only one level. The stage folder's parent must already exist.
    const char* folders[] = {"", "Data", "Images", "Background", "Bump", "Light", "Raw",
                             "AnimText", "AnimBack", "scenes", "MUSIC"};
    for (const char* folder : folders) {
        std::string path = stage + "/" + folder;
        // EEXIST is accepted, so running the generator again over an existing stage is not an
        // error.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(path.c_str());
            return 1;
        }
    }
    // The writers below name files relative to the stage, such as Data\\loading.jpg, so the root
    // is set before any of them runs.
    platform::files::SetRoot(stage);
    MakeMedia();
    MakeMusic();
    if (!WriteDemoMovies()) {
        std::fprintf(stderr, "stagegen: cannot write the demo movies\n");
        Failed = true;
    }
    MakeScenes();
    MakeCloudMedia();
    MakeSpectrumMedia();
    MakeWaterMedia();
    MakeLightMedia();
    MakePanelSkins();
    MakeTextTabPictures();
    MakeParamboxPictures();
    // No step stops the run. Every failure only sets Failed, and the exit code 1 reports that at
    // least one step failed.
    if (!WriteDemoShow()) Failed = true;
    return Failed ? 1 : 0;
}
