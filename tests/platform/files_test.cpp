#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "platform/quit/quit.h"
#include "stagefolder.h"

namespace files = platform::files;

namespace {
// A failure text that names a temporary file: `before`, the writer's own part of the name (its
// process and count, digits and a dot), then `after`.
bool Names(const std::string& why, const std::string& before, const std::string& after) {
    if (why.size() < before.size() + after.size() || why.compare(0, before.size(), before) != 0 ||
        why.compare(why.size() - after.size(), after.size(), after) != 0)
        return false;
    const std::string own = why.substr(before.size(), why.size() - before.size() - after.size());
    return !own.empty() && own.find_first_not_of("0123456789.") == std::string::npos;
}
}  // namespace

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

// The rename that puts a save at its name is shown to its watcher before it is asked for and
// once it has returned, done or failed; a rename the watcher refuses is not made: the save fails
// and the old file stays, with nothing beside it.
namespace {
std::string Steps;
bool Allow;
bool Watch(const char*, files::RenameStep step) {
    Steps += step == files::RenameStep::Asking ? "asking " : step == files::RenameStep::Done ? "done " : "failed ";
    return Allow;
}
}  // namespace

TEST(Files, TheRenameIsShownToItsWatcherWhoMayRefuseIt) {
    struct Case { const char* what; bool allow; int renameError; const char* steps; const char* file; };
    const Case cases[] = {
        {"allowed", true, 0, "asking done ", "new"},
        {"allowed, failing", true, EIO, "asking failed ", "old"},
        {"refused", false, 0, "asking ", "old"},
    };
    for (const Case& c : cases) {
        StageFolder stage;
        stage.Folder("Data");
        stage.File("Data/PREF.BIN", "old");
        Steps.clear();
        Allow = c.allow;
        static int RenameError;
        RenameError = c.renameError;
        files::SetFailCall([](const char* call) { return std::strcmp(call, "rename") == 0 ? RenameError : 0; });
        files::SetRenameWatch(Watch);
        std::string why;
        const bool saved = files::WriteFileAtomic("Data\\PREF.BIN", "new", 3, &why);
        files::SetRenameWatch(nullptr);
        files::Reset();
        EXPECT_EQ(saved, c.renameError == 0 && c.allow) << c.what << ": " << why;
        EXPECT_EQ(Steps, c.steps) << c.what;
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), c.file) << c.what;
        EXPECT_EQ(files::FindEntries("Data", "*"), std::vector<std::string>{"PREF.BIN"}) << c.what;
    }
}

// Failures say why; a replaced file keeps its permission bits; whatever stands at the temporary
// file's name is passed by for the next free name, and only when no name is free does the save
// fail, naming the temporary file, and never in place.
TEST(Files, AtomicWriteReportsWhyKeepsModesAndPassesByWhatBlocksItsTemporaryFile) {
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
    EXPECT_TRUE(Names(why, "its temporary file " + stage.root + "/NoSuchFolder/PREF.BIN.tmp.",
                      " cannot be made: No such file or directory"))
        << why;

    stage.File("Data/PREF.BIN", "old");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "newer", 5));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "newer");
    EXPECT_EQ(mode(), 0640);

    // A full disk: the temporary file's writes fail, the old file stays, nothing is left over.
    files::SetFailCall([](const char* call) { return std::strcmp(call, "pwrite") == 0 ? ENOSPC : 0; });
    EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "lost", 4, &why));
    files::SetFailCall(nullptr);
    EXPECT_EQ(why, "No space left on device");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "newer");
    EXPECT_EQ(files::FindEntries("Data", "PREF.BIN.tmp*"), std::vector<std::string>{});

    // A folder of the temporary file's name cannot be removed: the save goes through beside it,
    // not in place, and leaves it as it was.
    files::Reset();
    ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "beside it", 9, &why)) << why;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "beside it");
    EXPECT_EQ(mode(), 0640);
    struct stat status;
    EXPECT_TRUE(::stat(temp.c_str(), &status) == 0 && S_ISDIR(status.st_mode));
    EXPECT_EQ(files::FindEntries("Data", "PREF.BIN.tmp*"), std::vector<std::string>{"PREF.BIN.tmp"});

    // Nor do folders at every name earlier versions used: each save's temporary name is its own.
    for (int n = 1; n <= 9; ++n) ASSERT_EQ(::mkdir((temp + "." + std::to_string(n)).c_str(), 0755), 0);
    EXPECT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "past them", 9, &why)) << why;
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "past them");
    // Every name it tries taken: the save fails, says which file could not be made, never goes in
    // place, and the old file stays.
    files::SetFailCall([](const char* call) { return std::strcmp(call, "open") == 0 ? EEXIST : 0; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "not in place", 12, &why));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    files::Reset();
    EXPECT_TRUE(Names(why, "its temporary file " + temp + ".", " cannot be made: File exists")) << why;
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "past them");
    for (int n = 1; n <= 9; ++n) ::rmdir((temp + "." + std::to_string(n)).c_str());
    ::rmdir(temp.c_str());

    // A write-protected file is left alone (root may write any file, so only others see this).
    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0440);
        EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "x", 1, &why));
        EXPECT_EQ(why, "Permission denied");
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), "past them");
    }
}

namespace {
int ChmodNotImplemented(const char* call) { return std::strcmp(call, "fchmod") == 0 ? ENOSYS : 0; }
int ChmodRefused(const char* call) { return std::strcmp(call, "fchmod") == 0 ? EPERM : 0; }
int ChmodFails(const char* call) { return std::strcmp(call, "fchmod") == 0 ? EIO : 0; }
// A file system that keeps no modes and shows its own bits for every file (FAT through FUSE).
void FixedModes(struct stat* status) { status->st_mode = (status->st_mode & ~mode_t(07777)) | 0755; }
}  // namespace

// A replaced file keeps its mode bits, with the owner's read bit added so the program can read back
// what it saved. The temporary file's bits are set only where they differ from those: a file system
// that implements no chmod (or refuses one) fails no save where it has no modes to set, since the
// bits agree already or it shows bits of its own; where it does keep modes, a chmod that cannot be
// made fails the save with the old file whole.
TEST(Files, AReplacedFileIsReadableByItsOwnerAndNeedsAChmodOnlyWhereItsModeDiffers) {
    struct Case {
        const char* what;
        mode_t old;
        files::FailCall fail;
        files::SeeStatus see;
        const char* why;  // "": saved
        mode_t now;
    };
    const Case cases[] = {
        {"write-only for its owner", 0200, nullptr, nullptr, "", 0600},
        {"write-only for all", 0222, nullptr, nullptr, "", 0622},
        {"readable by others only", 0264, nullptr, nullptr, "", 0664},
        {"already readable", 0640, nullptr, nullptr, "", 0640},
        {"no chmod, the bits agree", 0600, ChmodNotImplemented, nullptr, "", 0600},
        {"no chmod, the bits its own", 0640, ChmodNotImplemented, FixedModes, "", 0600},
        {"a refused chmod, the bits its own", 0640, ChmodRefused, FixedModes, "", 0600},
        {"no chmod where modes are kept", 0640, ChmodNotImplemented, nullptr, "Function not implemented", 0640},
        {"a chmod that fails", 0640, ChmodFails, FixedModes, "Input/output error", 0640},
    };
    StageFolder stage;
    stage.Folder("Data");
    const std::string file = stage.root + "/Data/PREF.BIN";
    for (const Case& c : cases) {
        stage.File("Data/PREF.BIN", "old");
        ASSERT_EQ(::chmod(file.c_str(), c.old), 0) << c.what;
        files::SetFailCall(c.fail);
        files::SetSeeStatus(c.see);
        std::string why;
        const bool saved = files::WriteFileAtomic("Data\\PREF.BIN", "new", 3, &why);
        files::Reset();
        EXPECT_EQ(saved, !*c.why) << c.what << ": " << why;
        EXPECT_EQ(why, c.why) << c.what;
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), *c.why ? "old" : "new") << c.what;
        struct stat status;
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << c.what;
        EXPECT_EQ(status.st_mode & 07777, c.now) << c.what;
        EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{}) << c.what;
    }
}

namespace {

// What a save did in a child process: run as another user than root where the folder's refusal
// is the case under test (root may make files in any folder), with SIGXFSZ at its default and
// perhaps a file-size limit, and ended by an alarm should the save wait for ever.
struct ChildSave {
    bool ok = false;
    std::string why;
    std::string stderrText;
};

enum class As { AnotherUser, Self };

ChildSave SaveInChild(const char* name, const std::string& contents, rlim_t sizeLimit = RLIM_INFINITY,
                      As as = As::AnotherUser, int saves = 1) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::dup2(err[1], 2);
        if (as == As::AnotherUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::signal(SIGXFSZ, SIG_DFL);
        ::alarm(20);
        const rlimit limit = {sizeLimit, sizeLimit};
        if (sizeLimit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        bool ok = false;
        for (int n = 0; n < saves; ++n) ok = files::WriteFileAtomic(name, contents.data(), contents.size(), &why);
        const std::string answer = (ok ? "1" : "0") + why;
        if (::write(out[1], answer.data(), answer.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    auto readAll = [](int fd) {
        std::string text;
        char chunk[256];
        for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
        ::close(fd);
        return text;
    };
    const std::string answer = readAll(out[0]);
    ChildSave result;
    result.stderrText = readAll(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.why = "the child did not answer";
        return result;
    }
    result.ok = answer[0] == '1';
    result.why = answer.substr(1);
    return result;
}

}  // namespace

// A folder that refuses new files for want of permission: the file is written where it is,
// shorter or longer, and standard error says so once for each file; a file-size limit fails the
// save with the write's own error, the old file whole; and a file that may not be written itself
// is left alone.
TEST(Files, AFolderThatRefusesNewFilesHasItsFilesWrittenInPlace) {
    StageFolder stage;
    stage.Folder("Data");
    const std::string folder = stage.root + "/Data";
    const std::string old(300, 'o');
    stage.File("Data/PREF.BIN", old);
    stage.File("Data/SETTINGS.BIN", "settings");
    stage.File("Data/LOCKED.BIN", "locked");
    ::chmod(stage.root.c_str(), 0755);
    ::chmod((folder + "/PREF.BIN").c_str(), 0666);
    ::chmod((folder + "/SETTINGS.BIN").c_str(), 0666);
    ::chmod((folder + "/LOCKED.BIN").c_str(), 0444);
    ::chmod(folder.c_str(), 0555);
    const std::string warning = " in place: no temporary file can be made beside it (Permission denied), so a "
                                "save cut short can leave it damaged\n";

    // Each child is a new run, so each names its file once; a second save in the same run does not.
    ChildSave shorter = SaveInChild("Data\\PREF.BIN", "in", RLIM_INFINITY, As::AnotherUser, 2);
    EXPECT_TRUE(shorter.ok) << shorter.why;
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "in");
    EXPECT_EQ(shorter.stderrText, "Saving " + folder + "/PREF.BIN" + warning);
    const std::string longer(5000, 'n');
    ChildSave grown = SaveInChild("Data\\SETTINGS.BIN", longer);
    EXPECT_TRUE(grown.ok) << grown.why;
    EXPECT_EQ(stage.Read("Data/SETTINGS.BIN"), longer);

    // A size limit fails the save; the reason says the file is as it was only because it is: the
    // bytes the failed write changed are put back, and only those, so a file already past the
    // limit (as large as the save, or the same show saved again) is put back whole.
    struct Limited { const char* what; std::string old, bytes; };
    const Limited limits[] = {
        {"growing", old, std::string(1000, 'x')},
        {"over the limit already", std::string(1000, 'o'), std::string(1000, 'x')},
        {"the same bytes again", std::string(1000, 'o'), std::string(1000, 'o')},
    };
    for (const Limited& l : limits) {
        stage.File("Data/PREF.BIN", l.old);
        ChildSave limited = SaveInChild("Data\\PREF.BIN", l.bytes, 500);
        EXPECT_FALSE(limited.ok) << l.what;
        EXPECT_EQ(limited.why, "File too large; the file is as it was") << l.what;
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), l.old) << l.what;
    }
    stage.File("Data/PREF.BIN", old);

    ChildSave locked = SaveInChild("Data\\LOCKED.BIN", "x");
    EXPECT_FALSE(locked.ok);
    EXPECT_EQ(locked.why, "Permission denied");
    EXPECT_EQ(stage.Read("Data/LOCKED.BIN"), "locked");
    // Only a file that exists is written in place.
    ChildSave fresh = SaveInChild("Data\\NEW.BIN", "x");
    EXPECT_FALSE(fresh.ok);
    EXPECT_FALSE(stage.Exists("Data/NEW.BIN"));

    EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{});
    ::chmod(folder.c_str(), 0755);
}

// A file-size limit below the new file's size, with SIGXFSZ at its default, fails the save with
// the write's own error instead of ending the program; the old file stays whole and no temporary
// file is left.
TEST(Files, AFileSizeLimitFailsTheSaveAndTheProgramLivesOn) {
    StageFolder stage;
    stage.Folder("Data");
    const std::string old(1000, 'o');
    stage.File("Data/PREF.BIN", old);
    const ChildSave limited = SaveInChild("Data\\PREF.BIN", std::string(100000, 'n'), 50000, As::Self);
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.why, "File too large");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), old);
    EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{});
}

namespace {
bool IsRegularFile(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
bool IsThere(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}
int Opens = 0;
int RefuseTheFirstOpen(const char* call) { return std::strcmp(call, "open") == 0 && Opens++ == 0 ? EACCES : 0; }
}  // namespace

// No save writes through anything at the temporary file's name, nor through a link at the file's
// own name: the file outside the folder a link points to stays as it was, and the saved file is a
// file of its own. A leftover that cannot be removed is passed by, not taken for the folder's
// refusal, and a FIFO there does not hold the save up.
TEST(Files, NothingAtTheNamesIsWrittenThrough) {
    StageFolder stage;
    stage.Folder("Data");
    stage.File("outside.bin", "outside");
    const std::string outside = stage.root + "/outside.bin";
    const std::string file = stage.root + "/Data/PREF.BIN";
    const std::string temp = file + ".tmp";
    std::string why;

    stage.File("Data/PREF.BIN", "old");
    ASSERT_EQ(::symlink(outside.c_str(), temp.c_str()), 0);
    EXPECT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "new", 3, &why)) << why;
    EXPECT_EQ(stage.Read("outside.bin"), "outside");
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "new");
    EXPECT_FALSE(IsThere(temp));

    // The file itself a link: replaced by a file, or where the folder refuses new files, left alone.
    ::unlink(file.c_str());
    ASSERT_EQ(::symlink(outside.c_str(), file.c_str()), 0);
    EXPECT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "newer", 5, &why)) << why;
    EXPECT_EQ(stage.Read("outside.bin"), "outside");
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "newer");
    ::unlink(file.c_str());
    ASSERT_EQ(::symlink(outside.c_str(), file.c_str()), 0);
    Opens = 0;
    files::SetFailCall(RefuseTheFirstOpen);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(files::WriteFileAtomic("Data\\PREF.BIN", "in place", 8, &why));
    testing::internal::GetCapturedStderr();
    files::Reset();
    EXPECT_NE(why.find("temporary file"), std::string::npos) << why;
    EXPECT_NE(why.find("Permission denied"), std::string::npos) << why;
    EXPECT_EQ(stage.Read("outside.bin"), "outside");

    // A leftover that cannot be removed (here every removal fails as for an immutable file).
    ::unlink(file.c_str());
    stage.File("Data/PREF.BIN", "old");
    stage.File("Data/PREF.BIN.tmp", "leftover");
    files::SetFailCall([](const char* call) { return std::strcmp(call, "unlink") == 0 ? EPERM : 0; });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(files::WriteFileAtomic("Data\\PREF.BIN", "beside it", 9, &why)) << why;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    files::Reset();
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "beside it");
    EXPECT_EQ(stage.Read("Data/PREF.BIN.tmp"), "leftover");
    EXPECT_EQ(files::FindEntries("Data", "PREF.BIN.tmp*"), std::vector<std::string>{"PREF.BIN.tmp"});

    // A FIFO, in a child an alarm ends should the save wait on it.
    ::unlink(temp.c_str());
    ASSERT_EQ(::mkfifo(temp.c_str(), 0666), 0);
    const ChildSave fifo = SaveInChild("Data\\PREF.BIN", "past the fifo", RLIM_INFINITY, As::Self);
    EXPECT_TRUE(fifo.ok) << fifo.why;
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "past the fifo");
    EXPECT_FALSE(IsThere(temp));
}

namespace {
// Sends the process a late quit signal from inside a save, as a signal arriving while the disk
// flushes would.
int SignalAtFlush(const char* call) {
    if (std::strcmp(call, "fsync") == 0) platform::quit::SendAndWait(SIGINT);
    return 0;
}
}  // namespace

// A quit signal that would end the program (one past the repeat window) waits for a save under
// way: the program ends with it once the file is whole, never between the flush and the rename.
TEST(Files, ALateQuitSignalEndsTheProgramOnlyOnceTheSaveIsWhole) {
    enum class Save { Replace, NewFile };
    for (Save save : {Save::Replace, Save::NewFile}) {
        StageFolder stage;
        stage.Folder("Data");
        if (save == Save::Replace) stage.File("Data/PREF.BIN", "old show");
        const pid_t child = ::fork();
        if (child == 0) {
            platform::quit::Reset();
            for (int signal : {SIGTERM, SIGINT}) std::signal(signal, SIG_DFL);
            platform::quit::CatchSignals();
            ::alarm(20);
            platform::quit::SendAndWait(SIGTERM);
            ::usleep((platform::quit::RepeatIgnoredMs + 100) * 1000);
            files::SetFailCall(SignalAtFlush);
            if (save == Save::Replace) files::WriteFileAtomic("Data\\PREF.BIN", "new show", 8);
            if (save == Save::NewFile) files::WriteNewFile("Data\\PREF.BIN.unreadable", "new show", 8);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const char* what = save == Save::Replace ? "replaced" : "new file";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << what << ": status " << status;
        EXPECT_EQ(stage.Read(save == Save::Replace ? "Data/PREF.BIN" : "Data/PREF.BIN.unreadable"), "new show") << what;
        EXPECT_EQ(files::FindEntries("Data", "*.tmp*"), std::vector<std::string>{}) << what;
    }
}
