#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/quit/quit.h"

namespace platform::files {
namespace {

std::string Root;  // "" = the working directory

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `folder` whose name equals `component` ignoring case; the first in sorted order
// when several differ only in case, so the choice is repeatable.
bool FindCaseInsensitive(const std::string& folder, const std::string& component, std::string* found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) != 0) continue;
        if (!any || std::strcmp(entry->d_name, found->c_str()) < 0) *found = entry->d_name;
        any = true;
    }
    ::closedir(dir);
    return any;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::string Resolve(const char* name) {
    std::string spelled(name ? name : "");
    std::replace(spelled.begin(), spelled.end(), '\\', '/');
    std::string path = Root;
    bool absolute = !spelled.empty() && spelled[0] == '/';
    if (absolute) path = "/";
    size_t pos = 0;
    while (pos <= spelled.size()) {
        size_t slash = spelled.find('/', pos);
        if (slash == std::string::npos) slash = spelled.size();
        std::string component = spelled.substr(pos, slash - pos);
        pos = slash + 1;
        if (component.empty() || component == ".") continue;
        std::string exact = Join(path, component);
        if (component != ".." && !Exists(exact)) {
            std::string match;
            if (FindCaseInsensitive(path, component, &match)) exact = Join(path, match);
        }
        path = exact;
    }
    if (path.empty()) path = ".";
    return path;
}

bool MatchMask(const char* mask, const char* name) {
    // Iterative wildcard match with one backtrack point for the last '*'.
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == '?' || std::tolower((unsigned char)*mask) == std::tolower((unsigned char)*name)) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    // As in the search rules the stage folders were made for, a trailing ".*" also matches a name
    // that has no '.' left: "*.*" matches every name and "*-*.*" one with no extension after its '-'.
    if (mask[0] == '.' && mask[1] == '*') {
        mask += 2;
        while (*mask == '*') ++mask;
    }
    return *mask == '\0';
}

namespace {

std::vector<std::string> Find(const char* folder, const char* mask, bool filesOnly, int* error) {
    std::vector<std::string> names;
    if (error) *error = 0;
    std::string path = Resolve(folder);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        if (error) *error = errno;
        return names;
    }
    for (;;) {
        errno = 0;  // readdir says the end and a failure alike, apart only by errno
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (error) *error = errno;
            break;
        }
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        if (!MatchMask(mask, entry->d_name)) continue;
        if (filesOnly && !IsRegularFile(Join(path, entry->d_name))) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

}  // namespace

std::vector<std::string> FindFiles(const char* folder, const char* mask) { return Find(folder, mask, true, nullptr); }

std::vector<std::string> FindEntries(const char* folder, const char* mask, int* error) {
    return Find(folder, mask, false, error);
}

namespace {

FailCall Hook = nullptr;          // tests only
SeeStatus StatusHook = nullptr;  // tests only
RenameWatch WatchRename = nullptr;

// The error the test hook wants `call` to fail with; 0 to make the call.
int Injected(const char* call) { return Hook ? Hook(call) : 0; }

// Makes one system call, through the test hook, again for as long as it is interrupted. `run`
// makes the call and returns its result, negative with errno set on failure.
template <typename Run>
auto Sys(const char* call, Run run) {
    for (;;) {
        decltype(run()) result = -1;
        if (const int error = Injected(call)) {
            errno = error;
        } else {
            result = run();
        }
        if (result < 0 && errno == EINTR) continue;
        return result;
    }
}

// fstat through the test hooks: a test may fail it, or change what it finds.
int FStat(int fd, struct stat* status) {
    const int result = Sys("fstat", [&] { return ::fstat(fd, status); });
    if (result == 0 && StatusHook) StatusHook(status);
    return result;
}

// close releases the descriptor whatever it returns, so it is never made again (a second close
// could close another file's descriptor opened meanwhile); interrupted, it has done its work.
int Close(int fd) {
    const int error = Injected("close");
    int result = ::close(fd);
    if (error) errno = error, result = -1;
    if (result < 0 && errno == EINTR) return 0;
    return result;
}

// What stands at a name that is not a regular file, as a message names it.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode)) return "it is a character device";
    if (S_ISBLK(mode)) return "it is a block device";
    if (S_ISLNK(mode)) return "it is a symbolic link";
    return "it is not a regular file";
}

// Opens a file to read it: the descriptor, or -1 with errno set and the reason in `why`. Nothing
// at the name can make the open wait (a FIFO without a writer, a device), and the file is judged
// by what was opened: anything but a regular file is refused, `refused` set.
int OpenToRead(const std::string& path, std::string* why, bool* refused, struct stat* status) {
    *refused = false;
    const int fd = Sys("open", [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        // Some kinds cannot be opened at all (a socket): still named for what they are. A link
        // that leads to no file is named as such, not as a missing file.
        const int error = errno;
        *refused = ::stat(path.c_str(), status) == 0 && !S_ISREG(status->st_mode);
        struct stat own;
        const bool dangling = error == ENOENT && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        *why = *refused ? KindOf(status->st_mode) : dangling ? "it is a link that leads to no file" : std::strerror(error);
        errno = error;
        return -1;
    }
    if (FStat(fd, status) != 0) {
        const int error = errno;
        *why = std::strerror(error);
        Close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status->st_mode)) {
        *why = KindOf(status->st_mode);
        *refused = true;
        Close(fd);
        errno = S_ISDIR(status->st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    return fd;
}

// Writes all `size` bytes at `offset`; false with errno set. `put`, when given, counts the bytes
// written from the start of `data`, also when a later write fails.
bool PutAll(int fd, const char* data, size_t size, off_t offset, size_t* put = nullptr) {
    if (put) *put = 0;
    while (size > 0) {
        const ssize_t wrote = Sys("pwrite", [&] { return ::pwrite(fd, data, size, offset); });
        if (wrote <= 0) {
            if (wrote == 0) errno = EIO;
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
        offset += wrote;
        if (put) *put += static_cast<size_t>(wrote);
    }
    return true;
}

// The most one read asks for. A file is read in pieces, so an error part way (a bad sector)
// keeps every piece before it, as the kernel hands them out.
constexpr size_t ReadPiece = size_t(64) << 10;

// Reads up to `size` bytes from the start into `bytes`, fewer where the file ends first; false
// with errno set, `bytes` then holding what came before the failure.
template <typename Byte>
bool GetAll(int fd, size_t size, std::vector<Byte>* bytes) {
    bytes->resize(size);
    size_t got = 0;
    bool ok = true;
    while (got < size) {
        const size_t want = std::min(ReadPiece, size - got);
        const ssize_t read = Sys("pread", [&] { return ::pread(fd, bytes->data() + got, want, off_t(got)); });
        if (read < 0) {
            ok = false;
            break;
        }
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    const int error = errno;
    bytes->resize(got);
    errno = error;
    return ok;
}

}  // namespace

FILE* Open(const char* name, const char* mode, std::string* why) {
    std::string reason;
    if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) {
        if (why) *why = std::strerror(EINVAL);
        errno = EINVAL;
        return nullptr;
    }
    bool refused = false;
    struct stat status;
    const int fd = OpenToRead(Resolve(name), &reason, &refused, &status);
    if (why) *why = reason;
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        if (why) *why = std::strerror(error);
        Close(fd);
        errno = error;
    }
    return file;
}

FileStamp StampOf(const struct stat& status) {
    return {uint64_t(status.st_dev), uint64_t(status.st_ino), uint64_t(status.st_size),
            int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

FileRead ReadFile(const char* name, size_t limit, std::vector<uint8_t>* bytes) {
    FileRead result;
    bytes->clear();
    const std::string path = Resolve(name);
    struct stat status;
    const int fd = OpenToRead(path, &result.why, &result.refused, &status);
    if (fd < 0) {
        // A file that is there but cannot be opened (no right to read it, an I/O error): which
        // file it is, as far as its folder says.
        const int error = errno;
        struct stat there;
        if (!result.refused && error != ENOENT && ::stat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
            result.unreadable = true;
            result.stamp = StampOf(there);
        }
        result.missing = ::lstat(path.c_str(), &there) != 0 && (errno == ENOENT || errno == ENOTDIR);
        errno = error;
        return result;
    }
    result.stamp = StampOf(status);
    result.opened = true;
    result.ok = GetAll(fd, std::min(limit, size_t(status.st_size)), bytes);
    if (!result.ok) {
        result.why = std::strerror(errno);
        result.unreadable = true;
    }
    Close(fd);
    return result;
}

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends the
// program; ignored, the write fails with EFBIG like any other. A handler someone installed stays.
void IgnoreFileSizeSignal() {
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

namespace {

// The files written in place so far this run, each named once on standard error.
std::vector<std::string> InPlaceFiles;

// Whether the folder refused a new name for want of the right to create it there (no write
// permission on the folder, a read-only or immutable folder): the one case in which the file
// itself may still be writable and is written in place instead.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Sets the failure text, when the caller wants it, from an error number and what it concerns.
bool Failed(std::string* failure, const std::string& reason, const std::string& about = {}) {
    if (failure) *failure = about + reason;
    return false;
}

// A temporary file made beside `path` for one save: its descriptor, or why none could be made.
// Its name is its writer's alone ("<path>.tmp.<process>.<count>"), and its writer holds a lock
// on it until it is renamed or removed, so no other save takes it for a leftover.
struct Temp {
    int fd = -1;
    std::string name;
    int error = 0;         // when fd < 0
    bool refused = false;  // the folder refused a new name
    std::string Failure() const {
        return std::string("its temporary file ") + name + " cannot be made: " + std::strerror(error);
    }
};

std::atomic<unsigned> TempCount{0};  // this process's temporary files so far, for their names
constexpr int TempAttempts = 10;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes what earlier saves of `path` left behind ("<path>.tmp" and "<path>.tmp.*"), by writers
// that are gone: a file whose lock can be taken, since a live writer holds its own; anything
// else at such a name (a link, itself and never what it points to; a FIFO) too. What cannot be
// removed (a folder, an immutable file, another user's file in a sticky folder) is left; it is
// in no save's way, each taking a name of its own.
void ClearLeftovers(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(folder.size()) + ".tmp";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        if (name[prefix.size()] != '\0' && name[prefix.size()] != '.') continue;
        const std::string leftover = folder + name;
        struct stat status;
        if (::lstat(leftover.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
        if (S_ISREG(status.st_mode)) {
            const int fd = Sys("open", [&] {
                return ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            });
            if (fd < 0) continue;
            const bool gone = Sys("flock", [&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0;
            if (gone) Sys("unlink", [&] { return ::unlink(leftover.c_str()); });
            Close(fd);
        } else {
            Sys("unlink", [&] { return ::unlink(leftover.c_str()); });
        }
    }
    ::closedir(dir);
}

Temp MakeTemp(const std::string& path, mode_t mode) {
    ClearLeftovers(path);
    Temp temp;
    for (int attempt = 0; attempt < TempAttempts; ++attempt) {
        temp.name = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(TempCount++);
        // Only ever a new file: whatever is already at the name is neither opened nor followed,
        // and nothing can make the open wait.
        temp.fd = Sys("open", [&] {
            return ::open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        });
        if (temp.fd < 0) {
            temp.error = errno;
            if (temp.error == EEXIST) continue;
            temp.refused = FolderRefusesNewFiles(temp.error);
            return temp;
        }
        // Another save clearing leftovers may have taken the file in the moment before this lock:
        // it then holds the lock, or has removed the file and let go. Either way the file is
        // lost, and another name is taken. Where the file system has no locks, none can.
        const bool held = Sys("flock", [&] { return ::flock(temp.fd, LOCK_EX | LOCK_NB); }) == 0;
        struct stat own;
        const bool lost = held ? FStat(temp.fd, &own) == 0 && own.st_nlink == 0 : errno == EWOULDBLOCK;
        if (!lost) return temp;
        Close(temp.fd);
        temp.fd = -1;
        temp.error = EEXIST;
    }
    return temp;
}

// What laying new contents over an old file changed, up to the first failure.
struct Laid {
    int error = 0;           // the first failure's error, or 0
    size_t overwritten = 0;  // old bytes [0, overwritten) written over
    bool cut = false;        // cut below its old length, to the new one
};

// Lays `size` bytes of `data` over an open file of `length` bytes: the part past the old end
// first, so a full disk or a size limit shows before any old byte is touched (on any file system,
// without reserving blocks, which not every one can do), then the start, then a cut to the new
// length, and only then the flush, the new length included. The first failure stops it.
Laid Lay(int fd, const char* data, size_t size, size_t length) {
    Laid laid;
    const size_t overlap = std::min(size, length);
    if (!PutAll(fd, data + overlap, size - overlap, off_t(overlap)) || !PutAll(fd, data, overlap, 0, &laid.overwritten)) {
        laid.error = errno;
        return laid;
    }
    if (size < length) {
        if (Sys("ftruncate", [&] { return ::ftruncate(fd, off_t(size)); }) != 0) {
            laid.error = errno;
            return laid;
        }
        laid.cut = true;
    }
    if (Sys("fsync", [&] { return ::fsync(fd); }) != 0) laid.error = errno;
    return laid;
}

// After a failed Lay of `size` bytes: puts back what it changed and only that (the old bytes it
// wrote over, the part it cut off, the old length), each step tried whatever the one before did,
// since each one that works brings the file nearer to what it was; then the flush. A file the lay
// left as it was is not touched. The first failure's error, or 0 when the file is as it was.
int PutBack(int fd, const std::vector<char>& old, size_t size, const Laid& laid) {
    int error = 0;
    bool changed = false;
    auto step = [&](bool done) {
        changed = true;
        if (!done && error == 0) error = errno;
    };
    if (laid.overwritten > 0) step(PutAll(fd, old.data(), laid.overwritten, 0));
    if (laid.cut) step(PutAll(fd, old.data() + size, old.size() - size, off_t(size)));
    struct stat now;
    if (FStat(fd, &now) != 0) {
        step(false);
    } else if (uint64_t(now.st_size) != old.size()) {
        step(Sys("ftruncate", [&] { return ::ftruncate(fd, off_t(old.size())); }) == 0);
    }
    if (changed) step(Sys("fsync", [&] { return ::fsync(fd); }) == 0);
    return error;
}

// Over the existing file itself: used only when the folder refuses new files, for the reason
// `refusal`. The old contents are read first and what a failure changed is put back. A save cut
// short by a power loss leaves the file part old, part new, so the first such save of each file
// says so; the show saves at every page change, and a line each time would bury the news. A file
// with other names (hard links) is not written: they would all change with it. The failure, or "".
std::string WriteInPlace(const std::string& path, const char* data, size_t size, int refusal) {
    const int fd = Sys("open", [&] { return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return std::strerror(errno);
    std::string failure;
    struct stat now;
    std::vector<char> old;
    if (FStat(fd, &now) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(now.st_mode)) {
        failure = KindOf(now.st_mode);
    } else if (now.st_nlink > 1) {
        failure = std::string("it has other names (hard links) that a save in place would change too, and no "
                              "temporary file can be made beside it (") +
                  std::strerror(refusal) + ")";
    } else if (!GetAll(fd, static_cast<size_t>(now.st_size), &old)) {
        failure = std::strerror(errno);
    }
    if (failure.empty()) {
        if (std::find(InPlaceFiles.begin(), InPlaceFiles.end(), path) == InPlaceFiles.end()) {
            InPlaceFiles.push_back(path);
            std::fprintf(stderr,
                         "Saving %s in place: no temporary file can be made beside it (%s), so a save cut short "
                         "can leave it damaged\n",
                         path.c_str(), std::strerror(refusal));
        }
        const Laid laid = Lay(fd, data, size, old.size());
        if (laid.error) {
            failure = std::strerror(laid.error);
            if (const int back = PutBack(fd, old, size, laid))
                failure += std::string(", and its old contents could not be put back (") + std::strerror(back) +
                           "): it may be damaged";
            else
                failure += "; the file is as it was";
        }
    }
    // Once flushed, nothing of the file depends on the close.
    Close(fd);
    return failure;
}

// Holds off a quit signal's ending of the program while a file is written, for the life of a save.
struct WritingHold {
    WritingHold() {
        quit::HoldWriting();
        IgnoreFileSizeSignal();
    }
    ~WritingHold() { quit::ReleaseWriting(); }
    WritingHold(const WritingHold&) = delete;
    WritingHold& operator=(const WritingHold&) = delete;
};

// The errors of a file system that cannot set a file's mode bits at all (FAT through FUSE answers
// ENOSYS, the kernel's FAT EPERM for bits it cannot hold), as against a failure of this one call.
bool CannotSetModes(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

// Gives the temporary file, made with mode 0600, the mode bits `bits`: only where it does not have
// them already, since a file system that keeps no modes (FAT) may implement no chmod at all. Where
// it cannot set them, that fails the save only if the file system does keep modes: a file made
// 0600 that shows bits beyond those is one whose file system chose its own. False with errno set.
bool SetMode(int fd, mode_t bits) {
    struct stat own;
    const bool seen = FStat(fd, &own) == 0;
    if (seen && (own.st_mode & 07777) == bits) return true;
    if (Sys("fchmod", [&] { return ::fchmod(fd, bits); }) == 0) return true;
    const int error = errno;
    if (seen && CannotSetModes(error) && (own.st_mode & 07777 & ~mode_t(0600)) != 0) return true;
    errno = error;
    return false;
}

// Writes and flushes the whole temporary file, keeping its descriptor (and so its lock) open for
// the rename, and gives it the mode bits `bits` when given; false with errno set.
bool FillTemp(int fd, const void* data, size_t size, const mode_t* bits) {
    return PutAll(fd, static_cast<const char*>(data), size, 0) && Sys("fsync", [&] { return ::fsync(fd); }) == 0 &&
           (!bits || SetMode(fd, *bits));
}

// Ends a temporary file's life: removed unless `renamed`, then closed, which lets go of its lock
// only once its name is gone. Flushed before, nothing of the file depends on the close.
void EndTemp(const Temp& temp, bool renamed) {
    if (!renamed) Sys("unlink", [&] { return ::unlink(temp.name.c_str()); });
    Close(temp.fd);
}

}  // namespace

bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure, InPlace inPlace) {
    WritingHold saving;
    const std::string path = Resolve(name);
    // The name itself: a link there is replaced by the file, whatever it points to.
    struct stat old;
    const bool exists = Sys("lstat", [&] { return ::lstat(path.c_str(), &old); }) == 0;
    if (!exists && errno != ENOENT) return Failed(failure, std::strerror(errno));
    const bool regular = exists && S_ISREG(old.st_mode);
    if (exists && !regular && !S_ISLNK(old.st_mode)) return Failed(failure, KindOf(old.st_mode));
    if (regular && Sys("access", [&] { return ::access(path.c_str(), W_OK); }) != 0)
        return Failed(failure, std::strerror(errno));
    // A new file gets what fopen would give it; a replaced one its old bits, once it is written.
    const Temp temp = MakeTemp(path, regular ? 0600 : 0666);
    if (temp.fd < 0) {
        if (regular && temp.refused && inPlace == InPlace::Never) {
            return Failed(failure, temp.Failure() +
                                       "; it is not written in place, since its old contents were just kept under "
                                       "another name of the same file");
        }
        if (regular && temp.refused) {
            const std::string inPlace = WriteInPlace(path, static_cast<const char*>(data), size, temp.error);
            return inPlace.empty() || Failed(failure, inPlace);
        }
        // Anything else in the way of the temporary file (a missing folder, a full disk) fails the
        // save and leaves the old file as it is; the reason names the temporary file.
        return Failed(failure, temp.Failure());
    }
    // The rename replaces the name itself: a link there becomes the file, its target untouched.
    // The owner may always read the file back: a show saved unreadable would be kept aside as
    // unreadable at every later read.
    const mode_t bits = (old.st_mode & 07777) | S_IRUSR;
    if (!FillTemp(temp.fd, data, size, regular ? &bits : nullptr)) {
        const int error = errno;
        EndTemp(temp, false);
        return Failed(failure, std::strerror(error));
    }
    if (WatchRename && !WatchRename(path.c_str(), RenameStep::Asking)) {
        EndTemp(temp, false);
        return Failed(failure, "the program is ending before it could put the file at its name");
    }
    const bool written = Sys("rename", [&] { return ::rename(temp.name.c_str(), path.c_str()); }) == 0;
    const int error = errno;
    if (WatchRename) WatchRename(path.c_str(), written ? RenameStep::Done : RenameStep::Failed);
    EndTemp(temp, written);
    return written || Failed(failure, std::strerror(error));
}

namespace {

// Where the file system cannot rename only onto a free name (FAT and exFAT through FUSE, sshfs:
// EINVAL): renames `from` to `to` after a look that `to` is free, which another writer could only
// beat in the moment between the two. 0, or the error with errno set (EEXIST: taken).
int RenameIfFree(const std::string& from, const std::string& to) {
    struct stat there;
    if (Sys("lstat", [&] { return ::lstat(to.c_str(), &there); }) == 0) return errno = EEXIST;
    if (errno != ENOENT) return errno;
    return Sys("rename", [&] { return ::rename(from.c_str(), to.c_str()); }) == 0 ? 0 : errno;
}

// Moves `from` to `to` only while `to` is free: in one step where the file system can rename on
// that condition, else as RenameIfFree does. 0, or the error with errno set.
int MoveToFreeName(const std::string& from, const std::string& to) {
    if (Sys("renameat2", [&] {
            return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        }) == 0)
        return 0;
    return errno == EINVAL || errno == ENOSYS ? RenameIfFree(from, to) : errno;
}

}  // namespace

NewFile WriteNewFile(const char* name, const void* data, size_t size, std::string* failure) {
    WritingHold saving;
    const std::string path = Resolve(name);
    const Temp temp = MakeTemp(path, 0666);
    if (temp.fd < 0) return Failed(failure, temp.Failure()), NewFile::Failed;
    if (!FillTemp(temp.fd, data, size, nullptr)) {
        const int error = errno;
        EndTemp(temp, false);
        return Failed(failure, std::strerror(error)), NewFile::Failed;
    }
    // The whole file takes the name in one step, and only while the name is free. Where the file
    // system cannot rename on that condition, a second link to the file is made instead and the
    // temporary name removed (should that removal fail, the leftover is removed by a later save of
    // the same name); where it makes no links either, the name is looked at and then renamed.
    int error = 0;
    bool renamed = false;
    if (Sys("renameat2", [&] {
            return ::renameat2(AT_FDCWD, temp.name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        }) == 0) {
        renamed = true;
    } else {
        error = errno;
    }
    if (error == EINVAL || error == ENOSYS) {
        error = Sys("link", [&] { return ::link(temp.name.c_str(), path.c_str()); }) == 0 ? 0 : errno;
        if (error != 0 && error != EEXIST) {
            error = RenameIfFree(temp.name, path);
            renamed = error == 0;
        }
    }
    EndTemp(temp, renamed);
    if (error == 0) return NewFile::Written;
    Failed(failure, std::strerror(error));
    return error == EEXIST ? NewFile::NameTaken : NewFile::Failed;
}

NewFile KeepUnderName(const char* name, const char* newName, bool* moved, std::string* failure) {
    *moved = false;
    const std::string from = Resolve(name), to = Resolve(newName);
    if (Sys("link", [&] { return ::link(from.c_str(), to.c_str()); }) == 0) return NewFile::Written;
    if (errno == EEXIST) return Failed(failure, std::strerror(EEXIST)), NewFile::NameTaken;
    // No second link (a file system without them, a file the system protects from links): the
    // file itself moves to the new name, which it takes only while it is free.
    const int error = MoveToFreeName(from, to);
    if (error == 0) {
        *moved = true;
        return NewFile::Written;
    }
    Failed(failure, std::strerror(error));
    return error == EEXIST ? NewFile::NameTaken : NewFile::Failed;
}

void SetFailCall(FailCall hook) { Hook = hook; }
void SetSeeStatus(SeeStatus hook) { StatusHook = hook; }
void SetRenameWatch(RenameWatch watch) { WatchRename = watch; }

void Reset() {
    InPlaceFiles.clear();
    Hook = nullptr;
    StatusHook = nullptr;
}

void SetRoot(const std::string& root) { Root = root; }
const std::string& GetRoot() { return Root; }

}  // namespace platform::files
