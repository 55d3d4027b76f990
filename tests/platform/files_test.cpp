#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "stagefolder.h"

namespace files = platform::files;

TEST(Files, NamesResolveCaseInsensitivelyUnderTheRoot) {
    StageFolder stage;
    stage.Folder("Data");
    stage.Folder("AnimText");
    stage.File("Data/PREF.BIN");
    stage.File("Data/objet.bin");
    struct Case { const char* name; const char* want; };
    const Case cases[] = {
        {"Data\\PREF.BIN", "/Data/PREF.BIN"},
        {"data\\pref.bin", "/Data/PREF.BIN"},
        {"DATA\\Objet.BIN", "/Data/objet.bin"},
        {"animText\\", "/AnimText"},
        {"Data\\NEW.ptr", "/Data/NEW.ptr"},         // missing: as spelled, under the folder found
        {"missing\\Sub\\x.jpg", "/missing/Sub/x.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(files::Resolve(c.name), stage.root + c.want) << c.name;
}

TEST(Files, SearchMatchesMasksAndSortsRepeatably) {
    StageFolder stage;
    stage.Folder("Images");
    for (const char* name : {"zeta-1.JPG", "Alpha-2.jpg", "alpha-1.jpg", "beta.jpg", "noext", "Gamma-1.txt"})
        stage.File(std::string("Images/") + name);
    stage.Folder("Images/dir-1.jpg");  // folders never match
    EXPECT_EQ(files::FindFiles("images\\", "*-*.*"),
              (std::vector<std::string>{"alpha-1.jpg", "Alpha-2.jpg", "Gamma-1.txt", "zeta-1.JPG"}));
    EXPECT_EQ(files::FindFiles("Images", "*.jpg"),
              (std::vector<std::string>{"alpha-1.jpg", "Alpha-2.jpg", "beta.jpg", "zeta-1.JPG"}));
    EXPECT_TRUE(files::FindFiles("NoSuchFolder\\", "*.*").empty());
}

TEST(Files, MaskMatching) {
    struct Case { const char* mask; const char* name; bool want; };
    const Case cases[] = {{"*.mp3", "Song.MP3", true}, {"*.mp3", "song.mp3.txt", false},
                          {"*-*.*", "a-b.c", true},    {"*-*.*", "ab.c", false},
                          {"a?c", "abc", true},        {"a?c", "ac", false},
                          {"*", "", true},             {"**a", "bba", true},
                          {"*.*", "noext", true},      {"*-*.*", "pack-notes", true},
                          {"*-*.*", "packnotes", false}, {"*.jpg", "jpg", false}};
    for (const Case& c : cases) EXPECT_EQ(files::MatchMask(c.mask, c.name), c.want) << c.mask << " " << c.name;
}

TEST(Files, AtomicWriteReplacesWholeOrKeepsTheOldFile) {
    StageFolder stage;
    stage.Folder("Data");
    stage.File("Data/PREF.BIN", "old");
    ASSERT_TRUE(files::WriteFileAtomic("data\\pref.bin", "new contents", 12));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "new contents");
    // A folder that cannot be written: the write fails and nothing is left behind.
    EXPECT_FALSE(files::WriteFileAtomic("NoSuchFolder\\PREF.BIN", "x", 1));
    EXPECT_FALSE(std::ifstream(stage.root + "/NoSuchFolder/PREF.BIN.tmp").good());
}
