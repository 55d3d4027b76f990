// Builds the default stage folder the programs run in: the data and media folders, and (as the
// engine learns to read them) the pictures, maps, skins, scene, music and demo show, all made
// here so nothing comes from elsewhere.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stagegen STAGE_FOLDER\n");
        return 2;
    }
    const std::string stage = argv[1];
    const char* folders[] = {"", "Data", "Images", "Background", "Bump", "Light", "Raw",
                             "AnimText", "AnimBack", "scenes", "MUSIC"};
    for (const char* folder : folders) {
        std::string path = stage + "/" + folder;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
