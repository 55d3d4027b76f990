// Saves that meet other saves of the same name, and what stands at a file's own name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "stagefolder.h"

namespace files = platform::files;

namespace {

std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char(seed + i % 251);
    return bytes;
}

std::string ReadAll(int fd) {
    std::string text;
    char chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    return text;
}

// Runs `work` in a child process, as the user nobody (65534) when `anotherUser` and the test runs
// as root, ended by an alarm should it wait for ever: what it answered, or "no answer".
std::string InChild(const std::function<std::string()>& work, bool anotherUser = false) {
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        if (anotherUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::alarm(20);
        const std::string text = work();
        if (::write(answer[1], text.data(), text.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(answer[1]);
    const std::string text = ReadAll(answer[0]);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "no answer";
}

std::string Save(const std::string& contents) {
    std::string why;
    return files::WriteFileAtomic("Data\\PREF.BIN", contents.data(), contents.size(), &why) ? "saved" : why;
}

// A slow disk: each write of a temporary file takes 30 ms. Before it, a byte on `WriteStarts`
// tells the test a save is under way.
int WriteStarts = -1;
int SlowWrite(const char* call) {
    if (std::strcmp(call, "pwrite") == 0) {
        if (WriteStarts >= 0 && ::write(WriteStarts, "w", 1) < 0) ::_exit(5);
        ::usleep(30000);
    }
    return 0;
}

// A program saving `contents` over Data/PREF.BIN `saves` times on the slow disk; it answers on
// `answer` how many saves failed, and why.
pid_t StartWriter(const std::string& contents, int saves, int starts, int answer) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        WriteStarts = starts;
        files::SetFailCall(SlowWrite);
        int failed = 0;
        std::string whys;
        for (int n = 0; n < saves; ++n) {
            const std::string result = Save(contents);
            if (result != "saved") ++failed, whys += " " + result;
        }
        const std::string text = std::to_string(failed) + whys;
        if (::write(answer, text.data(), text.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    return child;
}

std::vector<std::string> Leftovers() { return files::FindEntries("Data", "PREF.BIN.tmp*"); }

}  // namespace

// Two programs save the working show in one folder on a slow disk, at once, and one of them is
// killed in the middle of a save: every read of the file finds one whole show, the old one or one
// of theirs; the survivor's saves all succeed and the last is what stays; and the temporary file
// the killed one left is gone by the survivor's next save.
TEST(FilesWriters, TwoProgramsSavingOneNameNeverTakeEachOthersTemporaryFile) {
    StageFolder stage;
    stage.Folder("Data");
    const std::string old = Pattern(50000, 'o'), mine = Pattern(60000, 'm'), killed = Pattern(70000, 'k');
    stage.File("Data/PREF.BIN", old);
    const std::set<std::string> whole = {old, mine, killed};
    int starts[2], survivorAnswer[2], killedAnswer[2];
    ASSERT_EQ(::pipe2(starts, O_NONBLOCK), 0);
    ASSERT_EQ(::pipe(survivorAnswer), 0);
    ASSERT_EQ(::pipe(killedAnswer), 0);
    const pid_t survivor = StartWriter(mine, 20, -1, survivorAnswer[1]);
    const pid_t victim = StartWriter(killed, 1000, starts[1], killedAnswer[1]);
    ::close(survivorAnswer[1]);
    ::close(killedAnswer[1]);
    ::close(starts[1]);

    int reads = 0, broken = 0, victimSaves = 0;
    size_t brokenSize = 0;
    bool victimKilled = false;
    const std::string file = stage.root + "/Data/PREF.BIN";
    for (int status = 0; ::waitpid(survivor, &status, WNOHANG) == 0;) {
        char started;
        while (!victimKilled && ::read(starts[0], &started, 1) == 1) {
            // Killed during its fourth save, while its temporary file is being written.
            if (++victimSaves == 4) victimKilled = ::kill(victim, SIGKILL) == 0;
        }
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd >= 0) {
            const std::string seen = ReadAll(fd);
            ::close(fd);
            ++reads;
            if (!whole.count(seen)) ++broken, brokenSize = seen.size();
        }
        ::usleep(1000);
    }
    if (!victimKilled) ::kill(victim, SIGKILL);
    int status = 0;
    ::waitpid(victim, &status, 0);
    EXPECT_TRUE(victimKilled && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string answer = ReadAll(survivorAnswer[0]);
    for (int fd : {starts[0], survivorAnswer[0], killedAnswer[0]}) ::close(fd);

    EXPECT_GT(reads, 10);
    EXPECT_EQ(broken, 0) << "of " << reads << " reads, one of " << brokenSize << " bytes";
    EXPECT_EQ(answer, "0") << "the surviving program's failed saves and why";
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), mine);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A save clears what saves of the same name left behind, whatever their temporary names, once
// their writers are gone; a temporary file its writer still holds stays as it is, and so does
// anything of another name.
TEST(FilesWriters, OnlyLeftoversOfWritersThatAreGoneAreCleared) {
    StageFolder stage;
    stage.Folder("Data");
    stage.File("Data/PREF.BIN", "old");
    for (const char* name : {"PREF.BIN.tmp", "PREF.BIN.tmp.3", "PREF.BIN.tmp.999999.0", "PREF.BIN.tmp.live",
                             "PREF.BIN.tmpfile", "PREF.BIN.unreadable.tmp.1"})
        stage.File(std::string("Data/") + name, "leftover");
    // Another writer at work: it holds the lock on its temporary file.
    const int live = ::open((stage.root + "/Data/PREF.BIN.tmp.live").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    EXPECT_EQ(Save("new"), "saved");
    ::close(live);
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "new");
    EXPECT_EQ(Leftovers(), (std::vector<std::string>{"PREF.BIN.tmp.live", "PREF.BIN.tmpfile"}));
    EXPECT_EQ(stage.Read("Data/PREF.BIN.tmp.live"), "leftover");
    EXPECT_TRUE(stage.Exists("Data/PREF.BIN.unreadable.tmp.1"));
    // Once its writer lets go, it is a leftover too.
    EXPECT_EQ(Save("newer"), "saved");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"PREF.BIN.tmpfile"});
}

namespace {
int LockAnswer = 0;
bool LockSeen = false;
// Another save clears leftovers in the moment between this save's making its temporary file and
// locking it: it takes the file and removes it, and still holds it (EWOULDBLOCK) or has let go.
int ClearedBeforeTheLock(const char* call) {
    if (std::strcmp(call, "flock") != 0 || LockSeen) return 0;
    LockSeen = true;
    for (const std::string& name : Leftovers()) ::unlink((files::GetRoot() + "/Data/" + name).c_str());
    return LockAnswer;
}
}  // namespace

// A save whose fresh temporary file another save took for a leftover makes another one and
// goes through, rather than renaming a name that is gone or someone else's.
TEST(FilesWriters, ATemporaryFileTakenBeforeItsLockIsMadeAgain) {
    struct Case { const char* what; int answer; };
    for (const Case c : {Case{"removed, let go", 0}, Case{"removed, still held", EWOULDBLOCK}}) {
        StageFolder stage;
        stage.Folder("Data");
        stage.File("Data/PREF.BIN", "old");
        LockAnswer = c.answer;
        LockSeen = false;
        files::SetFailCall(ClearedBeforeTheLock);
        EXPECT_EQ(Save("new"), "saved") << c.what;
        files::Reset();
        EXPECT_TRUE(LockSeen) << c.what;
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), "new") << c.what;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.what;
    }
}

namespace {
std::string Root;
int TempMode = -1;
int NoteTempMode(const char* call) {
    if (std::strcmp(call, "pwrite") != 0) return 0;
    for (const std::string& name : files::FindEntries("Data", "PREF.BIN.tmp.*")) {
        struct stat status;
        if (::stat((Root + "/Data/" + name).c_str(), &status) == 0) TempMode = int(status.st_mode & 07777);
    }
    return 0;
}
}  // namespace

// What is at the file's own name: a link is replaced by the file, whatever it points to (a
// folder, a file the user may not write), and its target is left alone; anything else but a file
// fails the save, named for what it is; a replaced file's new contents are private while they are
// written.
TEST(FilesWriters, TheNameItselfIsJudgedByWhatStandsThere) {
    StageFolder stage;
    stage.Folder("Data");
    stage.Folder("Shows");
    stage.File("outside.bin", "outside");
    const std::string file = stage.root + "/Data/PREF.BIN";
    ::chmod(stage.root.c_str(), 0755);
    ::chmod((stage.root + "/Data").c_str(), 0777);
    ::chmod((stage.root + "/outside.bin").c_str(), 0444);
    for (const char* target : {"/Shows", "/outside.bin"}) {
        ::unlink(file.c_str());
        ASSERT_EQ(::symlink((stage.root + target).c_str(), file.c_str()), 0);
        EXPECT_EQ(InChild([] { return Save("linked"); }, true), "saved") << target;
        struct stat status;
        EXPECT_TRUE(::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) << target;
        EXPECT_EQ(stage.Read("Data/PREF.BIN"), "linked") << target;
    }
    EXPECT_EQ(stage.Read("outside.bin"), "outside");
    EXPECT_EQ(files::FindEntries("Shows", "*"), std::vector<std::string>{});

    // A write-protected file is left alone, though the folder would take its replacement (checked
    // as another user than root, whom the protection does not stop).
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(InChild([] { return Save("protected"); }, true), "Permission denied");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), "linked");

    ::chmod(file.c_str(), 0644);
    Root = stage.root;
    files::SetFailCall(NoteTempMode);
    EXPECT_EQ(Save("private"), "saved");
    files::Reset();
    EXPECT_EQ(TempMode, 0600);
    struct stat status;
    EXPECT_TRUE(::stat(file.c_str(), &status) == 0 && (status.st_mode & 07777) == 0644);

    struct Case { const char* what; std::function<bool()> make; const char* why; };
    const Case cases[] = {
        {"FIFO", [&] { return ::mkfifo(file.c_str(), 0666) == 0; }, "it is a FIFO"},
        {"folder", [&] { return ::mkdir(file.c_str(), 0755) == 0; }, "it is a folder"},
        {"socket",
         [&] {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         "it is a socket"},
    };
    for (const Case& c : cases) {
        ::unlink(file.c_str());
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_EQ(InChild([] { return Save("x"); }), c.why) << c.what;
        struct stat there;
        EXPECT_TRUE(::lstat(file.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) << c.what;
        ::rmdir(file.c_str());
    }
}

namespace {
int PwriteCalls = 0;
int FsyncCalls = 0;
bool Refused = false;
// The folder refuses the temporary file; then the disk fills up after the first write.
int RefusedThenFull(const char* call) {
    if (!Refused && std::strcmp(call, "open") == 0) return Refused = true, EACCES;
    if (std::strcmp(call, "pwrite") == 0 && ++PwriteCalls >= 2) return ENOSPC;
    return 0;
}
// The folder refuses the temporary file; the new contents are written, their flush fails, and
// the disk is full by the time the old ones are written back.
int RefusedThenFlushFails(const char* call) {
    if (!Refused && std::strcmp(call, "open") == 0) return Refused = true, EACCES;
    if (std::strcmp(call, "fsync") == 0 && ++FsyncCalls == 1) return EIO;
    if (std::strcmp(call, "pwrite") == 0 && ++PwriteCalls >= 3) return ENOSPC;
    return 0;
}
}  // namespace

// In place: a file with another name (a hard link) is not written, since that name would change
// too. A failure that changed no old byte needs nothing put back and says the file is as it was;
// when the old contents cannot all be written back after one that did, the cut to the old length
// is made all the same and the reason says the old contents could not be put back.
TEST(FilesWriters, InPlaceSparesHardLinksAndTriesEveryRestoreStep) {
    StageFolder stage;
    stage.Folder("Data");
    const std::string old = Pattern(3000, 'o');
    stage.File("Data/PREF.BIN", old);
    ASSERT_EQ(::link((stage.root + "/Data/PREF.BIN").c_str(), (stage.root + "/other-name.bin").c_str()), 0);
    files::Reset();
    PwriteCalls = -1000;
    Refused = false;
    files::SetFailCall(RefusedThenFull);
    const std::string linked = Save("in place");
    files::Reset();
    EXPECT_NE(linked.find("hard links"), std::string::npos) << linked;
    EXPECT_NE(linked.find("Permission denied"), std::string::npos) << linked;
    EXPECT_EQ(stage.Read("other-name.bin"), old);
    ::unlink((stage.root + "/other-name.bin").c_str());

    // The part past the old end is written, the overwrite of the old bytes fails: only the growth
    // is undone.
    PwriteCalls = 0;
    Refused = false;
    files::SetFailCall(RefusedThenFull);
    testing::internal::CaptureStderr();
    const std::string full = Save(Pattern(5000, 'n'));
    testing::internal::GetCapturedStderr();
    files::Reset();
    EXPECT_EQ(full, "No space left on device; the file is as it was");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), old);

    PwriteCalls = 0;
    FsyncCalls = 0;
    Refused = false;
    files::SetFailCall(RefusedThenFlushFails);
    testing::internal::CaptureStderr();
    const std::string damaged = Save(Pattern(5000, 'n'));
    testing::internal::GetCapturedStderr();
    files::Reset();
    EXPECT_EQ(damaged, "Input/output error, and its old contents could not be put back (No space left on device): "
                       "it may be damaged");
    EXPECT_EQ(stage.Read("Data/PREF.BIN"), Pattern(5000, 'n').substr(0, 3000));
}

namespace {
int ReadFails(const char* call) { return std::strcmp(call, "pread") == 0 ? EIO : 0; }
}  // namespace

// Reading: whatever is at a name, opening it never waits (each case in a child an alarm would
// end), and only a regular file is read, through a link too; anything else is refused, named for
// what it is. A read that fails says why.
TEST(FilesReads, OnlyRegularFilesAreReadAndNothingWaits) {
    StageFolder stage;
    stage.Folder("Data");
    stage.Folder("Data/Folder.BIN");
    stage.File("Data/Show.BIN", "a show");
    const std::string data = stage.root + "/Data/";
    ASSERT_EQ(::mkfifo((data + "Fifo.BIN").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("/dev/null", (data + "Device.BIN").c_str()), 0);
    ASSERT_EQ(::symlink((data + "Show.BIN").c_str(), (data + "Link.BIN").c_str()), 0);
    ASSERT_EQ(::symlink((data + "Nothing.BIN").c_str(), (data + "Dangling.BIN").c_str()), 0);
    ASSERT_EQ(::symlink((data + "Loop.BIN").c_str(), (data + "Loop.BIN").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%sSocket.BIN", data.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener);

    struct Case { const char* name; const char* want; };
    const Case cases[] = {
        {"Data\\fifo.bin", "it is a FIFO"},        {"Data\\socket.bin", "it is a socket"},
        {"Data\\folder.bin", "it is a folder"},    {"Data\\device.bin", "it is a character device"},
        {"Data\\missing.bin", "No such file or directory"}, {"Data\\link.bin", "a show"},
        {"Data\\dangling.bin", "it is a link that leads to no file"},
        {"Data\\loop.bin", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        const std::string opened = InChild([&] {
            std::string why;
            FILE* file = files::Open(c.name, "rb", &why);
            if (!file) return why;
            char text[64] = {};
            const size_t got = std::fread(text, 1, sizeof text - 1, file);
            std::fclose(file);
            return std::string(text, got);
        });
        EXPECT_EQ(opened, c.want) << c.name;
        const std::string read = InChild([&] {
            std::vector<uint8_t> bytes;
            const files::FileRead result = files::ReadFile(c.name, 100, &bytes);
            return result.ok ? std::string(bytes.begin(), bytes.end()) : result.why;
        });
        EXPECT_EQ(read, c.want) << c.name;
    }
    std::string why;
    EXPECT_EQ(files::Open("Data\\Show.BIN", "wb", &why), nullptr);
    EXPECT_EQ(why, std::strerror(EINVAL));

    stage.File("Data/Long.BIN", Pattern(300000, 'l'));
    std::vector<uint8_t> bytes;
    files::SetFailCall(ReadFails);
    const files::FileRead cut = files::ReadFile("Data\\Long.BIN", 1000000, &bytes);
    files::Reset();
    EXPECT_TRUE(cut.opened && !cut.ok);
    EXPECT_EQ(cut.why, std::strerror(EIO));
    EXPECT_EQ(cut.stamp.size, 300000u);
}
