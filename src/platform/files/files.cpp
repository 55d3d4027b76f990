#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

FILE* Open(const char* name, const char* mode) { return std::fopen(Resolve(name).c_str(), mode); }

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

std::vector<std::string> Find(const char* folder, const char* mask, bool filesOnly) {
    std::vector<std::string> names;
    std::string path = Resolve(folder);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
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

std::vector<std::string> FindFiles(const char* folder, const char* mask) { return Find(folder, mask, true); }

std::vector<std::string> FindEntries(const char* folder, const char* mask) { return Find(folder, mask, false); }

namespace {

FailCall Hook = nullptr;  // tests only

// The error the test hook wants `call` to fail with; 0 to make the call.
int Injected(const char* call) { return Hook ? Hook(call) : 0; }

// Makes one system call of a save, through the test hook, again for as long as it is
// interrupted. `run` makes the call and returns its result, negative with errno set on failure.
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

// close releases the descriptor whatever it returns, so it is never made again (a second close
// could close another file's descriptor opened meanwhile); interrupted, it has done its work.
int Close(int fd) {
    const int error = Injected("close");
    int result = ::close(fd);
    if (error) errno = error, result = -1;
    if (result < 0 && errno == EINTR) return 0;
    return result;
}

// Writes all `size` bytes at `offset`; false with errno set.
bool PutAll(int fd, const char* data, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t put = Sys("pwrite", [&] { return ::pwrite(fd, data, size, offset); });
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

// Reads up to `size` bytes from the start into `bytes`, fewer where the file ends first; false
// with errno set.
bool GetAll(int fd, size_t size, std::vector<char>* bytes) {
    bytes->resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t read = Sys("pread", [&] { return ::pread(fd, bytes->data() + got, size - got, off_t(got)); });
        if (read < 0) return false;
        if (read == 0) break;
        got += static_cast<size_t>(read);
    }
    bytes->resize(got);
    return true;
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

// The files written in place so far this run, each named once on standard error.
std::vector<std::string> InPlaceFiles;

// Whether the folder refused a new name for want of the right to create it there (no write
// permission on the folder, a read-only or immutable folder): the one case in which the file
// itself may still be writable and is written in place instead.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// A temporary file made beside `path`: its descriptor, or why none could be made.
struct Temp {
    int fd = -1;
    std::string name;
    int error = 0;         // when fd < 0
    bool refused = false;  // the folder refused a name that was free
};

constexpr int TempNames = 10;  // "<path>.tmp", then ".tmp.1" to ".tmp.9"

Temp MakeTemp(const std::string& path, mode_t mode) {
    Temp temp;
    for (int n = 0; n < TempNames; ++n) {
        temp.name = path + ".tmp" + (n == 0 ? std::string() : "." + std::to_string(n));
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Only ever a new file: whatever is already at the name (a link, a FIFO, another
            // user's file) is neither opened nor followed, and nothing can make the open wait.
            temp.fd = Sys("open", [&] {
                return ::open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              mode);
            });
            if (temp.fd >= 0) return temp;
            temp.error = errno;
            if (temp.error != EEXIST) {
                temp.refused = FolderRefusesNewFiles(temp.error);
                return temp;
            }
            // A leftover: removed (a link itself, never what it points to) and the name made
            // anew; one that cannot be removed (a folder, an immutable file, another user's
            // file in a sticky folder) is passed by for the next name.
            if (attempt == 1 || Sys("unlink", [&] { return ::unlink(temp.name.c_str()); }) != 0) break;
        }
    }
    temp.name = path + ".tmp";
    return temp;
}

// Over the existing file itself: used only when the folder refuses new files, for the reason
// `refusal`. The old contents are read first and put back if anything fails. A longer file is
// written past its old end first, so a full disk or a size limit shows before any old byte is
// touched, without reserving blocks (which not every file system can do); then the start is
// overwritten, a shorter file cut, and only then everything flushed, the new length included.
// A save cut short there by a power loss leaves the file part old, part new, so the first such
// save of each file says so; the show saves at every page change, and a line each time would bury
// the news. False with errno set to the first failing call's error.
bool WriteInPlace(const std::string& path, const char* data, size_t size, int refusal) {
    if (std::find(InPlaceFiles.begin(), InPlaceFiles.end(), path) == InPlaceFiles.end()) {
        InPlaceFiles.push_back(path);
        std::fprintf(stderr,
                     "Saving %s in place: no temporary file can be made beside it (%s), so a save cut short "
                     "can leave it damaged\n",
                     path.c_str(), std::strerror(refusal));
    }
    const int fd = Sys("open", [&] { return ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return false;
    int error = 0;
    struct stat now;
    std::vector<char> old;
    if (Sys("fstat", [&] { return ::fstat(fd, &now); }) != 0) {
        error = errno;
    } else if (!S_ISREG(now.st_mode)) {
        error = EISDIR;
    } else if (!GetAll(fd, static_cast<size_t>(now.st_size), &old)) {
        error = errno;
    }
    if (error == 0) {
        const size_t overlap = std::min(size, old.size());
        auto cut = [&] { return ::ftruncate(fd, off_t(size)); };
        const bool written = PutAll(fd, data + overlap, size - overlap, off_t(overlap)) &&
                             PutAll(fd, data, overlap, 0) && (size >= old.size() || Sys("ftruncate", cut) == 0) &&
                             Sys("fsync", [&] { return ::fsync(fd); }) == 0;
        if (!written) {
            // The old contents back. Should that fail too, there is nothing more to try, and the
            // first error is the one to report.
            error = errno;
            if (PutAll(fd, old.data(), old.size(), 0) &&
                Sys("ftruncate", [&] { return ::ftruncate(fd, off_t(old.size())); }) == 0)
                Sys("fsync", [&] { return ::fsync(fd); });
        }
    }
    // Once flushed, nothing of the file depends on the close.
    Close(fd);
    errno = error;
    return error == 0;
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

// Writes and flushes the whole temporary file and closes it; on failure errno is set and the
// descriptor closed all the same.
bool FillTemp(int fd, const void* data, size_t size, const struct stat* keepBits) {
    bool ok = PutAll(fd, static_cast<const char*>(data), size, 0) && Sys("fsync", [&] { return ::fsync(fd); }) == 0 &&
              (!keepBits || Sys("fchmod", [&] { return ::fchmod(fd, keepBits->st_mode & 07777); }) == 0);
    int error = ok ? 0 : errno;
    if (Close(fd) != 0 && ok) ok = false, error = errno;
    errno = error;
    return ok;
}

void RemoveTemp(const std::string& name) { Sys("unlink", [&] { return ::unlink(name.c_str()); }); }

}  // namespace

bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure) {
    WritingHold saving;
    const std::string path = Resolve(name);
    auto fail = [&](int error, const std::string& about = {}) {
        if (failure) *failure = about + std::strerror(error);
        return false;
    };
    struct stat old;
    const bool exists = Sys("stat", [&] { return ::stat(path.c_str(), &old); }) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    if (exists && !S_ISREG(old.st_mode)) return fail(EISDIR);
    if (exists && Sys("access", [&] { return ::access(path.c_str(), W_OK); }) != 0) return fail(errno);
    // A new file gets what fopen would give it; a replaced one its old bits, once it is written.
    const Temp temp = MakeTemp(path, exists ? 0600 : 0666);
    if (temp.fd < 0) {
        if (exists && temp.refused) {
            if (WriteInPlace(path, static_cast<const char*>(data), size, temp.error)) return true;
            return fail(errno);
        }
        // Anything else in the way of the temporary file (a missing folder, a full disk) fails the
        // save and leaves the old file as it is; the reason names the temporary file.
        return fail(temp.error, "its temporary file " + temp.name + " cannot be made: ");
    }
    // The rename replaces the name itself: a link there becomes the file, its target untouched.
    if (!FillTemp(temp.fd, data, size, exists ? &old : nullptr) ||
        Sys("rename", [&] { return ::rename(temp.name.c_str(), path.c_str()); }) != 0) {
        const int error = errno;
        RemoveTemp(temp.name);
        return fail(error);
    }
    return true;
}

NewFile WriteNewFile(const char* name, const void* data, size_t size, std::string* failure) {
    WritingHold saving;
    const std::string path = Resolve(name);
    auto fail = [&](int error, const std::string& about = {}) {
        if (failure) *failure = about + std::strerror(error);
        return NewFile::Failed;
    };
    const Temp temp = MakeTemp(path, 0666);
    if (temp.fd < 0) return fail(temp.error, "its temporary file " + temp.name + " cannot be made: ");
    if (!FillTemp(temp.fd, data, size, nullptr)) {
        const int error = errno;
        RemoveTemp(temp.name);
        return fail(error);
    }
    // The whole file takes the name in one step, and only while the name is free. Where the file
    // system cannot rename on that condition, a second link to the file is made instead and the
    // temporary name removed; should that removal fail, the leftover is removed by the next save
    // of the same name.
    if (Sys("renameat2",
            [&] { return ::renameat2(AT_FDCWD, temp.name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE); }) == 0)
        return NewFile::Written;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        error = Sys("link", [&] { return ::link(temp.name.c_str(), path.c_str()); }) == 0 ? 0 : errno;
    }
    RemoveTemp(temp.name);
    if (error == 0) return NewFile::Written;
    if (error == EEXIST) {
        fail(error);
        return NewFile::NameTaken;
    }
    return fail(error);
}

void SetFailCall(FailCall hook) { Hook = hook; }

void Reset() {
    InPlaceFiles.clear();
    Hook = nullptr;
}

void SetRoot(const std::string& root) { Root = root; }
const std::string& GetRoot() { return Root; }

}  // namespace platform::files
