#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

// Failures say why; a replaced file keeps its permission bits; where no temporary file can be
// made beside the file, the file itself is written.
TEST(Files, AtomicWriteReportsWhyKeepsModesAndFallsBackInPlace) {
    StageFolder stage;
    stage.Folder("Data");
    const std::string file = stage.root + "/Data/PREF.BIN";
    const std::string temp = file + ".tmp";
    auto mode = [&] {
        struct stat status;
        return ::stat(file.c_str(), &status) == 0 ? int(status.st_mode & 07777) : -1;
    };
    std::string why;
    EXPECT_FALSE(files::WriteFileAtomic("NoSuchFolder\\PREF.BIN", "x", 1, &why));
    EXPECT_EQ(why, "No such file or directory");

    stage.File("Data/PREF.BIN", "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "newer", 5));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "newer");
    EXPECT_EQ(mode(), 0640);

    // A full disk: the temporary file's writes fail, the old file stays, nothing is left over.
    ASSERT_EQ(::symlink("/dev/full", temp.c_str()), 0);
    EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "lost", 4, &why));
    EXPECT_EQ(why, "No space left on device");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "newer");
    EXPECT_FALSE(stage.Exists("Data/PREF.BIN.tmp"));

    // The temporary file cannot be made: the file is written where it is, shorter or longer, and
    // standard error says so once for each file written that way.
    files::Reset();
    stage.File("Data/SETTINGS.BIN", "settings");
    ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((stage.root + "/Data/SETTINGS.BIN.tmp").c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "in", 2));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "in");
    ASSERT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "in place", 8));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "in place");
    EXPECT_EQ(mode(), 0640);
    ASSERT_TRUE(files::WriteFileAtomic("Data\\SETTINGS.BIN", "new settings", 12));
    EXPECT_EQ(stage.Read("Data/SETTINGS.BIN"), "new settings");
    const std::string warning = " in place: no temporary file can be made beside it (Is a directory), so a save cut "
                                "short can leave it damaged\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Saving " + file + warning + "Saving " + stage.root + "/Data/SETTINGS.BIN" + warning);
    ::rmdir(temp.c_str());
    // ...but only over a file that exists.
    ASSERT_EQ(::mkdir((stage.root + "/Data/OTHER.BIN.tmp").c_str(), 0755), 0);
    EXPECT_FALSE(files::WriteFileAtomic("Data\\OTHER.BIN", "x", 1, &why));
    EXPECT_FALSE(stage.Exists("Data/OTHER.BIN"));

    // A write-protected file is left alone (root may write any file, so only others see this).
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0440);
        EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "x", 1, &why));
        EXPECT_EQ(why, "Permission denied");
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), "in place");
    }
}
