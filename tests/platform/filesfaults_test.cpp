// Every way a save can go, with each of its system calls failed in turn through the files layer's
// test hook, and on real file systems that run out of room.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "stagefolder.h"

namespace files = platform::files;

namespace {

// What the hook does: records every call it is asked about and fails the `failAt`-th with
// `error`. The refusals it can add on top, which are not counted, choose the path: the folder
// refusing the temporary file (so the save goes in place, as root too), the file system refusing
// a rename that must not replace, and refusing links as well (FAT and exFAT through FUSE).
struct Faults {
    std::vector<std::string> calls;
    size_t failAt = 0;  // 1-based; 0: none
    int error = 0;
    std::string failed;  // the call that was failed
    bool refuseFolder = false;
    bool refuseNoReplace = false;
    bool refuseLinks = false;
};
Faults F;

int Hook(const char* call) {
    if (F.refuseFolder && std::strcmp(call, "open") == 0) {
        F.refuseFolder = false;
        return EACCES;
    }
    if (F.refuseNoReplace && std::strcmp(call, "renameat2") == 0) return EINVAL;
    if (F.refuseLinks && std::strcmp(call, "link") == 0) return EPERM;
    F.calls.emplace_back(call);
    if (F.calls.size() == F.failAt) {
        F.failed = call;
        return F.error;
    }
    return 0;
}

// Sets the hook for the life of a scope; a failed assertion cannot leave it set.
struct HookSet {
    explicit HookSet(files::FailCall hook) { files::SetFailCall(hook); }
    ~HookSet() { files::SetFailCall(nullptr); }
};

enum class Path { NewFile, Replaced, InPlaceGrowing, InPlaceShrinking, LeftoverFile, LeftoverLink, Copy, CopyByLink,
                  CopyByMove };

struct SavePath {
    const char* name;
    Path path;
    size_t oldSize;  // 0: no file before
    size_t newSize;
};

const SavePath Paths[] = {
    {"a new file", Path::NewFile, 0, 3000},
    {"replaced through a temporary file", Path::Replaced, 3000, 2000},
    {"in place, growing", Path::InPlaceGrowing, 3000, 5000},
    {"in place, shrinking", Path::InPlaceShrinking, 3000, 1000},
    {"a leftover temporary file", Path::LeftoverFile, 3000, 4000},
    {"a link at the temporary name", Path::LeftoverLink, 3000, 4000},
    {"a kept copy", Path::Copy, 0, 3000},
    {"a kept copy where no-replace renames are refused", Path::CopyByLink, 0, 3000},
    {"a kept copy where no-replace renames and links are refused", Path::CopyByMove, 0, 3000},
};

std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(seed + i % 251);
    return bytes;
}

bool IsCopy(Path path) { return path == Path::Copy || path == Path::CopyByLink || path == Path::CopyByMove; }

// What a save answered, and what it put on standard error.
struct Outcome {
    bool ok = false;
    std::string why;
    std::string stderrText;
};

// A fresh stage for one save of a path: the target with its old bytes (mode 0640) unless the path
// makes a new file, whatever the path leaves at the temporary name, and beside the folder a file
// no save may touch.
struct Scene {
    StageFolder stage;
    std::string target;  // relative to the root
    std::string oldBytes, newBytes;
    std::string outside = "the performer's other file";

    explicit Scene(const SavePath& p) {
        stage.Folder("Data");
        stage.File("outside.bin", outside);
        target = IsCopy(p.path) ? "Data/PREF.BIN.unreadable" : "Data/PREF.BIN";
        oldBytes = Pattern(p.oldSize, 'o');
        newBytes = Pattern(p.newSize, 'n');
        if (p.oldSize > 0) {
            stage.File(target, oldBytes);
            ::chmod((stage.root + "/" + target).c_str(), 0640);
        }
        if (p.path == Path::LeftoverFile) stage.File("Data/PREF.BIN.tmp", "leftover");
        if (p.path == Path::LeftoverLink)
            ::symlink((stage.root + "/outside.bin").c_str(), (stage.root + "/Data/PREF.BIN.tmp").c_str());
    }

    Outcome Save(const SavePath& p) {
        files::Reset();
        HookSet hook(Hook);
        F.refuseFolder = p.path == Path::InPlaceGrowing || p.path == Path::InPlaceShrinking;
        F.refuseNoReplace = p.path == Path::CopyByLink || p.path == Path::CopyByMove;
        F.refuseLinks = p.path == Path::CopyByMove;
        Outcome run;
        testing::internal::CaptureStderr();
        if (IsCopy(p.path)) {
            run.ok = files::WriteNewFile("Data\\PREF.BIN.unreadable", newBytes.data(), newBytes.size(), &run.why) ==
                     files::NewFile::Written;
        } else {
            run.ok = files::WriteFileAtomic("Data\\PREF.BIN", newBytes.data(), newBytes.size(), &run.why);
        }
        run.stderrText = testing::internal::GetCapturedStderr();
        return run;
    }

    // Names in a folder with what each is: a link's target, a file's bytes, or "folder".
    std::map<std::string, std::string> Entries(const std::string& folder) const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(stage.root + "/" + folder)) {
            const std::string name = entry.path().filename();
            if (entry.is_symlink()) entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
            else if (entry.is_directory()) entries[name] = "folder";
            else entries[name] = stage.Read(folder + "/" + name);
        }
        return entries;
    }
};

std::string Describe(const SavePath& p, size_t call, const std::string& name, int error) {
    return std::string(p.name) + ", call " + std::to_string(call) + " (" + name + ") failed with " +
           std::strerror(error);
}

}  // namespace

// Whatever call of a save fails, and with whatever error: the file is the old one byte for byte or
// the whole new one, success is reported only for the new one, the reason is the failed call's own
// error, an interrupted call is made again, no temporary file stays (short of its removal being what
// failed), and nothing outside the folder, nor anything it held before, is written.
TEST(FilesFaults, EveryCallOfEverySaveFailedInTurnKeepsTheOldFileOrWritesTheNewOne) {
    const int errors[] = {EINTR, ENOSPC, EFBIG, EIO, EOPNOTSUPP, EACCES};
    for (const SavePath& p : Paths) {
        size_t calls = 0;
        {
            Scene clean(p);
            F = {};
            const Outcome run = clean.Save(p);
            calls = F.calls.size();
            ASSERT_TRUE(run.ok) << p.name << ": " << run.why;
            EXPECT_EQ(clean.stage.Read(clean.target), clean.newBytes) << p.name;
            const bool inPlace = p.path == Path::InPlaceGrowing || p.path == Path::InPlaceShrinking;
            EXPECT_EQ(run.stderrText.find("in place") != std::string::npos, inPlace)
                << p.name << ": " << run.stderrText;
            // A clean save leaves the folder with the target alone, a leftover gone.
            auto entries = clean.Entries("Data");
            entries.erase(clean.target.substr(5));
            EXPECT_TRUE(entries.empty()) << p.name << " left " << entries.begin()->first;
            struct stat status;
            ASSERT_EQ(::lstat((clean.stage.root + "/" + clean.target).c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode)) << p.name;
            if (p.oldSize > 0) {
                EXPECT_EQ(status.st_mode & 07777, 0640u) << p.name;
            }
        }
        ASSERT_GT(calls, 0u) << p.name;
        for (size_t call = 1; call <= calls; ++call) {
            for (const int error : errors) {
                Scene scene(p);
                auto before = scene.Entries("Data");
                before.erase(scene.target.substr(5));
                const auto aroundBefore = scene.Entries(".");
                F = {};
                F.failAt = call;
                F.error = error;
                const Outcome run = scene.Save(p);
                const std::string what = Describe(p, call, F.failed, error);

                const bool exists = scene.stage.Exists(scene.target);
                const std::string now = exists ? scene.stage.Read(scene.target) : "";
                if (run.ok) {
                    EXPECT_EQ(now, scene.newBytes) << what;
                } else if (p.oldSize > 0) {
                    EXPECT_EQ(now, scene.oldBytes) << what;
                } else {
                    EXPECT_FALSE(exists) << what;
                }
                if (error == EINTR) {
                    EXPECT_TRUE(run.ok) << what << ": " << run.why;
                } else if (!run.ok) {
                    EXPECT_NE(run.why.find(std::strerror(error)), std::string::npos) << what << ": " << run.why;
                }

                // The folder holds nothing new but the target, and what it held is as it was or gone.
                auto after = scene.Entries("Data");
                after.erase(scene.target.substr(5));
                for (const auto& [name, contents] : after) {
                    const auto old = before.find(name);
                    if (old != before.end()) {
                        EXPECT_EQ(contents, old->second) << what << ": " << name << " was changed";
                    } else {
                        EXPECT_EQ(F.failed, "unlink") << what << ": " << name << " was left";
                    }
                }
                auto around = scene.Entries(".");
                around.erase("Data");
                auto aroundWas = aroundBefore;
                aroundWas.erase("Data");
                EXPECT_EQ(around, aroundWas) << what << ": something outside the folder changed";
            }
        }
    }
}

// Where the file system has neither a rename that refuses a taken name nor links (FAT and exFAT
// through FUSE, sshfs), a new file and a file kept under another name take the name only while it
// is free: a free one is taken, and a taken one is left as it was, with nothing left beside it.
TEST(FilesFaults, WithoutNoReplaceRenamesOrLinksOnlyAFreeNameIsTaken) {
    enum Kind { NewFile, Kept };
    for (const Kind kind : {NewFile, Kept}) {
        for (const bool taken : {false, true}) {
            const std::string what = std::string(kind == NewFile ? "a new file" : "a kept file") +
                                     (taken ? ", the name taken" : ", the name free");
            StageFolder stage;
            stage.Folder("Data");
            stage.File("Data/PREF.BIN", "the damaged show");
            if (taken) stage.File("Data/PREF.BIN.unreadable", "an earlier copy");
            files::Reset();
            F = {};
            F.refuseNoReplace = true;
            F.refuseLinks = true;
            HookSet hook(Hook);
            files::NewFile result;
            bool moved = false;
            if (kind == NewFile) {
                result = files::WriteNewFile("Data\\PREF.BIN.unreadable", "the copy", 8);
            } else {
                result = files::KeepUnderName("Data\\PREF.BIN", "Data\\PREF.BIN.unreadable", &moved);
            }
            EXPECT_EQ(result, taken ? files::NewFile::NameTaken : files::NewFile::Written) << what;
            EXPECT_EQ(moved, kind == Kept && !taken) << what;
            const std::string there = kind == NewFile ? "the copy" : "the damaged show";
            EXPECT_EQ(stage.Read("Data/PREF.BIN.unreadable"), taken ? "an earlier copy" : there) << what;
            EXPECT_EQ(stage.Exists("Data/PREF.BIN"), kind == NewFile || taken) << what;
            EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{}) << what;
        }
    }
}

// In place, the file is never short of old bytes it still needs: a longer file reaches its new
// length before the first old byte is overwritten, so running out of room shows while the old
// file is whole; and what is flushed is the new file, cut to its length.
TEST(FilesFaults, InPlaceGrowsBeforeItOverwritesAndCutsBeforeItFlushes) {
    struct Case { size_t oldSize, newSize; };
    for (const Case c : {Case{3000, 9000}, Case{9000, 3000}}) {
        StageFolder stage;
        stage.Folder("Data");
        const std::string oldBytes = Pattern(c.oldSize, 'o'), newBytes = Pattern(c.newSize, 'n');
        stage.File("Data/PREF.BIN", oldBytes);
        static StageFolder* Stage;
        static std::vector<std::string> Seen;  // the file at each fsync and write
        static std::vector<std::string> Flushed;
        Stage = &stage;
        Seen.clear();
        Flushed.clear();
        files::Reset();
        F = {};
        F.refuseFolder = true;
        HookSet hook([](const char* call) {
            if (std::strcmp(call, "pwrite") == 0 || std::strcmp(call, "ftruncate") == 0)
                Seen.push_back(Stage->Read("Data/PREF.BIN"));
            if (std::strcmp(call, "fsync") == 0) Flushed.push_back(Stage->Read("Data/PREF.BIN"));
            return Hook(call);
        });
        testing::internal::CaptureStderr();
        ASSERT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", newBytes.data(), newBytes.size()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), newBytes);
        if (c.newSize > c.oldSize) {
            for (const std::string& seen : Seen)
                EXPECT_TRUE(seen.compare(0, c.oldSize, oldBytes) == 0 || seen.size() == c.newSize)
                    << "old bytes overwritten while the file was " << seen.size() << " bytes long";
        }
        ASSERT_EQ(Flushed.size(), 1u);
        EXPECT_EQ(Flushed[0], newBytes) << "the flush came before the file was cut to " << c.newSize;
    }
}

namespace {

// A file system of its own, mounted on a fresh folder for as long as this lives, which is then the
// files root; `skip` says why not where the machine cannot mount one.
struct Mounted {
    std::string point, image, skip;

    // A tmpfs of `bytes`.
    explicit Mounted(size_t bytes) {
        if (!MakePoint()) return;
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) != 0)
            skip = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        Done();
    }

    // An image of `megabytes` made by mkfs.`type`, on a loop device.
    Mounted(const char* type, int megabytes) {
        if (!MakePoint()) return;
        if (std::system((std::string("command -v mkfs.") + type + " >/dev/null 2>&1").c_str()) != 0) {
            skip = std::string("no mkfs.") + type;
            return;
        }
        char name[] = "/tmp/ext2-image-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0 || ::ftruncate(fd, off_t(megabytes) << 20) != 0) {
            skip = "cannot make an image file";
            if (fd >= 0) ::close(fd);
            return;
        }
        ::close(fd);
        image = name;
        const std::string make = std::string("mkfs.") + type + " -q -F " + image + " >/dev/null 2>&1";
        const std::string mount = "mount -o loop " + image + " " + point + " >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) skip = std::string("mkfs.") + type + " failed";
        else if (std::system(mount.c_str()) != 0) skip = "cannot loop-mount an image (no loop devices?)";
        Done();
    }

    ~Mounted() {
        files::SetRoot("");
        if (skip.empty()) ::umount2(point.c_str(), MNT_DETACH);
        if (!point.empty()) ::rmdir(point.c_str());
        if (!image.empty()) ::unlink(image.c_str());
    }

    bool MakePoint() {
        if (::geteuid() != 0) {
            skip = "mounting a file system needs root";
            return false;
        }
        char name[] = "/tmp/mounted-XXXXXX";
        if (!::mkdtemp(name)) {
            skip = "cannot make a mount point";
            return false;
        }
        point = name;
        return true;
    }

    void Done() {
        if (!skip.empty()) return;
        files::SetRoot(point);
        ::mkdir((point + "/Data").c_str(), 0755);
    }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(point + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(point + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes a file until the disk is full.
    void Fill(const std::string& name) const {
        const int fd = ::open((point + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string chunk(4096, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    }
};

}  // namespace

// A full disk: a save through a temporary file and a growing save in place both fail with the
// disk's own error and leave the old file whole and nothing beside it; a save in place that
// shortens the file needs no room and goes through.
TEST(FilesFaults, AFullDiskFailsTheSaveWithTheOldFileWhole) {
    struct Case { const char* name; bool inPlace; size_t newSize; bool fits; };
    const Case cases[] = {
        {"through a temporary file", false, 30000, false},
        {"in place, growing", true, 30000, false},
        {"in place, shrinking", true, 2000, true},
    };
    for (const Case& c : cases) {
        Mounted disk(256 * 1024);
        if (!disk.skip.empty()) GTEST_SKIP() << disk.skip;
        const std::string old = Pattern(10000, 'o'), bytes = Pattern(c.newSize, 'n');
        disk.Write("Data/PREF.BIN", old);
        disk.Fill("Data/filler");
        files::Reset();
        F = {};
        F.refuseFolder = c.inPlace;
        HookSet hook(Hook);
        std::string why;
        testing::internal::CaptureStderr();
        const bool ok = files::WriteFileAtomic("Data\\PREF.BIN", bytes.data(), bytes.size(), &why);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.fits) << c.name << ": " << why;
        EXPECT_EQ(disk.Read("Data/PREF.BIN"), c.fits ? bytes : old) << c.name;
        if (!c.fits) {
            // In place, nothing of the old file was changed, and the reason says so.
            EXPECT_EQ(why, std::string(std::strerror(ENOSPC)) + (c.inPlace ? "; the file is as it was" : "")) << c.name;
        }
        EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{}) << c.name;
    }
}

// A file system that cannot reserve blocks ahead of a write (ext2, as NFSv3 and many FUSE file
// systems): a folder there that refuses new files has its file grown in place.
TEST(FilesFaults, InPlaceGrowthWorksOnAFileSystemThatCannotReserveBlocks) {
    Mounted disk("ext2", 4);
    if (!disk.skip.empty()) GTEST_SKIP() << disk.skip;
    const std::string old = Pattern(3000, 'o'), bytes = Pattern(200000, 'n');
    disk.Write("Data/PREF.BIN", old);
    // The folder made immutable refuses new files as a read-only one does, for root too.
    const std::string folder = disk.point + "/Data";
    const bool immutable = std::system(("chattr +i " + folder + " 2>/dev/null").c_str()) == 0;
    files::Reset();
    F = {};
    F.refuseFolder = !immutable;
    HookSet hook(Hook);
    std::string why;
    testing::internal::CaptureStderr();
    const bool ok = files::WriteFileAtomic("Data\\PREF.BIN", bytes.data(), bytes.size(), &why);
    const std::string note = testing::internal::GetCapturedStderr();
    if (immutable) std::system(("chattr -i " + folder).c_str());
    EXPECT_TRUE(ok) << why;
    EXPECT_NE(note.find("in place"), std::string::npos) << note;
    EXPECT_EQ(disk.Read("Data/PREF.BIN"), bytes);
}
