/*
 * Checks how ScanMediaBanks turns the files of one media folder under a throwaway stage root into
 * a category's bank list. media::BankNames holds "*" first, then each distinct lower-cased name
 * prefix in sorted order, and media::BankCounts gives how many there are. The fixture clears the
 * banks before each test and creates the folders and files. Banks reads a category back for
 * comparison.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/media.h"
#include "platform/files/files.h"
#include "stagefolder.h"

namespace {

// A throwaway stage folder as the root of every name, with the banks cleared.
struct MediaFolder : ::testing::Test, StageFolder {
    void SetUp() override { media::Reset(); }
    // Creates the folder, then an empty file for each name inside it.
    void Files(const std::string& folder, const std::vector<std::string>& names) {
        Folder(folder);
        for (const std::string& name : names) File(folder + "/" + name);
    }
    // Reads only the counted entries of a category, in bank order.
    static std::vector<std::string> Banks(int category) {
        std::vector<std::string> names;
        for (int i = 0; i < media::BankCounts[category]; ++i) names.emplace_back(media::BankNames[category][i]);
        return names;
    }
};

}  // namespace

// A prefix is the name before its last '-', lower-cased and cut to 8 characters:
// "SUNSET-big-3.jpg" gives "sunset-big", then "sunset-b". Names without a '-' make no bank.
TEST_F(MediaFolder, FilesGroupIntoBanksByLowerCasedPrefix) {
    struct Case { const char* what; std::vector<std::string> files; std::vector<std::string> banks; };
    const Case cases[] = {
        {"mixed case, several '-'", {"Sunset-01.jpg", "sunset-02.jpg", "SUNSET-big-3.jpg"}, {"*", "sunset", "sunset-b"}},
        {"no prefix", {"-intro.jpg", "intro.jpg", "--.jpg"}, {"*", "-"}},
        {"long prefixes cut to 8", {"Verylongbankname-1.jpg", "verylongother-2.jpg"}, {"*", "verylong"}},
        {"any extension", {"pack-notes.txt", "pack-01.jpg"}, {"*", "pack"}},
        {"names without an extension count too", {"loose-name", "kept-1.jpg", "nodash"}, {"*", "kept", "loose"}},
        {"sorted ignoring case", {"zeta-1.jpg", "Alpha-1.jpg", "mid-1.jpg", "alpha-2.jpg"}, {"*", "alpha", "mid", "zeta"}},
        {"a '*' prefix is entry 0", {"*-1.jpg", "b-1.jpg"}, {"*", "b"}},
        {"empty folder", {}, {"*"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, so files from earlier cases never join its banks.
        const std::string folder = "Images" + std::to_string(n++);
        Files(folder, c.files);
        EXPECT_TRUE(ScanMediaBanks((folder + "\\").c_str(), 0));
        EXPECT_EQ(Banks(0), c.banks) << c.what;
    }
}

// Folders inside the media folder are not files and make no bank; the folder name itself may be
// spelled in any case.
TEST_F(MediaFolder, OnlyFilesCountAndFolderCaseDoesNotMatter) {
    Files("AnimText", {"intro-1.avi"});
    ::mkdir((root + "/AnimText/sub-folder.d").c_str(), 0755);
    ScanMediaBanks("animText\\", 2);
    EXPECT_EQ(Banks(2), (std::vector<std::string>{"*", "intro"}));
    // PathBuffer keeps the folder as the caller spelled it, followed by the search pattern.
    EXPECT_STREQ(media::PathBuffer, "animText\\*-*.*");
}

// The list holds "*" and the first 254 prefixes; further ones are dropped.
TEST_F(MediaFolder, AtMost254PrefixesAreKept) {
    std::vector<std::string> names;
    char name[32];
    for (int i = 0; i < 300; ++i) {
        std::snprintf(name, sizeof name, "p%03d-1.jpg", i);
        names.emplace_back(name);
    }
    Files("Background", names);
    ScanMediaBanks("Background\\", 1);
    // The 255 entries are "*" plus p000 to p253 in sorted order, so p254 to p299 are dropped.
    ASSERT_EQ(media::BankCounts[1], 255);
    EXPECT_STREQ(media::BankNames[1][1], "p000");
    EXPECT_STREQ(media::BankNames[1][254], "p253");
}

// A rescan starts over: a folder that has gone leaves only "*", and other categories keep theirs.
TEST_F(MediaFolder, AMissingFolderLeavesOnlyTheWholeFolderBank) {
    Files("Images", {"a-1.jpg", "b-1.jpg"});
    Files("Background", {"c-1.jpg"});
    ScanMediaBanks("Images\\", 0);
    ScanMediaBanks("Background\\", 1);
    ASSERT_EQ(media::BankCounts[0], 3);
    std::system(("rm -rf " + root + "/Images").c_str());
    EXPECT_TRUE(ScanMediaBanks("Images\\", 0));
    EXPECT_EQ(Banks(0), std::vector<std::string>{"*"});
    // The slot after the count is emptied too, not just left beyond it.
    EXPECT_STREQ(media::BankNames[0][1], "");
    EXPECT_EQ(Banks(1), (std::vector<std::string>{"*", "c"}));

    // Categories 4 and -1 are refused, and category 1 keeps the banks it already had.
    EXPECT_FALSE(ScanMediaBanks("Images\\", 4));
    EXPECT_FALSE(ScanMediaBanks("Images\\", -1));
    EXPECT_EQ(Banks(1), (std::vector<std::string>{"*", "c"}));
}
