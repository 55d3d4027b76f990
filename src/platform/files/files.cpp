#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

// Writes all of `data` to the open descriptor and flushes it to the disk; false with errno set.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return ::fsync(fd) == 0;
}

// The files written in place so far this run, each named once on standard error.
std::vector<std::string> InPlaceFiles;

// Whether the folder refused the temporary file for want of the right to create it there (no
// write permission on the folder, a read-only or immutable folder): the one case in which the
// file itself may still be writable and is written in place instead.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Makes sure the whole new contents fit before the first old byte is overwritten: within the
// process's file-size limit, and with the disk blocks reserved. A file that had to grow for that is
// put back to its old length when it cannot. False with errno set.
bool MakeRoom(int fd, size_t size) {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if (size == 0 || static_cast<off_t>(size) <= now.st_size) return true;
    // Reserving the blocks up to the new length; a file system that cannot reserve them (the
    // call's own emulation aside) still takes the write, which then reports any shortage itself.
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0 || error == EOPNOTSUPP) return true;
    // The old length back; the old bytes were never touched.
    const bool restored = ::ftruncate(fd, now.st_size) == 0;
    static_cast<void>(restored);
    errno = error;
    return false;
}

// Over the existing file itself: used only when the folder refuses the temporary file, for the
// reason `error`. A save cut short there leaves the file part old, part new, so the first such
// save of each file says so; the show saves at every page change, and a line each time would bury
// the news. False with errno set to the in-place write's own error.
bool WriteInPlace(const std::string& path, const void* data, size_t size, int error) {
    if (std::find(InPlaceFiles.begin(), InPlaceFiles.end(), path) == InPlaceFiles.end()) {
        InPlaceFiles.push_back(path);
        std::fprintf(stderr,
                     "Saving %s in place: no temporary file can be made beside it (%s), so a save cut short "
                     "can leave it damaged\n",
                     path.c_str(), std::strerror(error));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = MakeRoom(fd, size) && WriteAll(fd, data, size) && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) ok = false, failure = errno;
    errno = failure;
    return ok;
}

// Holds off a quit signal's ending of the program while a file is written, for the life of a save.
struct SaveInProgress {
    SaveInProgress() { quit::BeginSave(); }
    ~SaveInProgress() { quit::EndSave(); }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;
};

}  // namespace

bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure) {
    SaveInProgress saving;
    const std::string path = Resolve(name);
    auto fail = [&](int error, const std::string& about = {}) {
        if (failure) *failure = about + std::strerror(error);
        return false;
    };
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return fail(EISDIR);
    if (exists && ::access(path.c_str(), W_OK) != 0) return fail(errno);
    // A new file gets what fopen would give it (read and write for all, less the umask); a
    // replaced one keeps its bits.
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
        const int error = errno;
        if (exists && FolderRefusesNewFiles(error)) {
            if (WriteInPlace(path, data, size, error)) return true;
            return fail(errno);
        }
        // Anything else in the way of the temporary file (a folder of its name, a full disk) fails
        // the save and leaves the old file as it is; the reason names the temporary file.
        return fail(error, "its temporary file " + temp + " cannot be made: ");
    }
    bool ok = WriteAll(fd, data, size);
    int error = errno;
    if (ok && exists && ::fchmod(fd, old.st_mode & 07777) != 0) ok = false, error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, error = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error);
    }
    return true;
}

void Reset() { InPlaceFiles.clear(); }

void SetRoot(const std::string& root) { Root = root; }
const std::string& GetRoot() { return Root; }

}  // namespace platform::files
