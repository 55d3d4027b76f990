#include "engine/showbytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace files = platform::files;

namespace showbytes {
namespace {

// A file that did not read whole, as it was read.
struct Unread {
    std::string path;   // resolved
    std::string where;  // the same name under its folder's absolute path without links (Where)
    files::FileStamp stamp;
    size_t readCount = 0;  // how many of its bytes the read got
    uint64_t digest = 0;   // and their Digest
};
std::vector<Unread> UnreadFiles;

// `path` under its folder's absolute path with every link resolved, so that every spelling of one
// name gives the same text; `path` itself where the folder cannot be resolved.
std::string Where(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string where(real);
    std::free(real);
    if (where.back() != '/') where += '/';
    return where + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// FNV-1a over the first `count` bytes: tells the bytes a read got from others of the same length.
uint64_t Digest(const std::vector<uint8_t>& bytes, size_t count) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < count && i < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Whether the bytes read now (`now`, read whole or part way) are not the ones `unread` read: told
// only where they reach as far as that read did. A file that reads less now cannot be told apart,
// and is kept as the marked one: keeping a file too many loses nothing.
bool OtherBytes(const Unread& unread, const std::vector<uint8_t>& now) {
    return now.size() >= unread.readCount && Digest(now, unread.readCount) != unread.digest;
}

std::string KeptName(const std::string& path, int n) {
    return path + ".unreadable" + (n == 0 ? std::string() : "." + std::to_string(n));
}
constexpr int KeptNames = 1000;

bool SameFile(const struct stat& status, const files::FileStamp& stamp) {
    return uint64_t(status.st_dev) == stamp.device && uint64_t(status.st_ino) == stamp.inode;
}

// The same length and modification time: bytes no one has written since.
bool SameBytes(const files::FileStamp& a, const files::FileStamp& b) {
    return a.size == b.size && a.modifiedNs == b.modifiedNs;
}

// Whether the file found at `where` as `now` is the one `unread` marks, changed since or not: the
// same device and inode, or, since some file systems give a file a new number whenever the kernel
// drops its cache entry (FAT and exFAT, FUSE mounts without fixed numbers), the file at the same
// name with the length and modification time it was read with.
bool Marks(const Unread& unread, const std::string& where, const files::FileStamp& now) {
    return (now.device == unread.stamp.device && now.inode == unread.stamp.inode) ||
           (where == unread.where && SameBytes(now, unread.stamp));
}

// Marks the file now at `path` again (a save after its keeping failed); false when nothing is there.
bool MarkAgain(const std::string& path, const Unread& was) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return false;
    UnreadFiles.push_back({path, Where(path), files::StampOf(status), was.readCount, was.digest});
    return true;
}

// The name a file that did not read whole will be kept under: the first kept name that is free,
// or one it already has (an earlier run kept it by a link and its save then failed).
std::string NextKeptName(const std::string& path, const files::FileStamp& stamp) {
    for (int n = 0; n < KeptNames; ++n) {
        struct stat status;
        if (::lstat(KeptName(path, n).c_str(), &status) != 0 || SameFile(status, stamp)) return KeptName(path, n);
    }
    return KeptName(path, KeptNames);
}

// Writes `bytes` to a new "<path>.unreadable[.n]", never over an earlier copy: the copy's name, or
// "" with the reason in `failure`. A name that is taken is passed by before anything is written
// for it; one taken meanwhile is refused by the write itself.
std::string WriteCopy(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure) {
    for (int n = 0; n < KeptNames; ++n) {
        const std::string copy = KeptName(path, n);
        struct stat status;
        if (::lstat(copy.c_str(), &status) == 0) continue;
        switch (files::WriteNewFile(copy.c_str(), bytes.data(), bytes.size(), failure)) {
            case files::NewFile::Written: return copy;
            case files::NewFile::NameTaken: break;
            case files::NewFile::Failed: return "";
        }
    }
    *failure = std::strerror(EEXIST);
    return "";
}

// Keeps the file at `file` itself under a free "<path>.unreadable[.n]", without reading it: by a
// second link, or by moving it there (`moved`). The kept name, or "" with the reason in `failure`.
std::string KeepItself(const std::string& path, const std::string& file, const files::FileStamp& stamp, bool* moved,
                       std::string* failure) {
    *moved = false;
    for (int n = 0; n < KeptNames; ++n) {
        const std::string kept = KeptName(path, n);
        struct stat status;
        if (::lstat(kept.c_str(), &status) == 0) {
            if (SameFile(status, stamp)) return kept;  // kept by an earlier run already
            continue;
        }
        switch (files::KeepUnderName(file.c_str(), kept.c_str(), moved, failure)) {
            case files::NewFile::Written: return kept;
            case files::NewFile::NameTaken: break;
            case files::NewFile::Failed: return "";
        }
    }
    *failure = std::strerror(EEXIST);
    return "";
}

// Before a save over `path`: keeps aside the bytes of a file there that did not read whole, by a
// copy where they can be read and by the file itself under the kept name where they cannot, are
// too many to copy, or their copy cannot be made (a file system without links or a rename that
// refuses a taken name, a full disk). False with the reason when they are there and could not be
// kept. `movedTo` names where the file itself went when it was moved rather than linked, so a
// failed save can put it back; `linked` says it was kept by a second name of the same file, which
// the save must then not write in place; `marked` gets the mark, so a failed save can mark again.
bool KeepUnread(const std::string& path, std::string* failure, std::string* movedTo, bool* linked, Unread* marked) {
    struct stat status;
    // Nothing at the name, or a link, which the save replaces: no bytes are written over.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    const files::FileStamp now = files::StampOf(status);
    const std::string where = Where(path);
    const auto unread = std::find_if(UnreadFiles.begin(), UnreadFiles.end(),
                                     [&](const Unread& u) { return Marks(u, where, now); });
    if (unread == UnreadFiles.end()) return true;
    // Written since it was read, or nothing to keep: those bytes are not there.
    if (!SameBytes(now, unread->stamp) || status.st_size == 0) {
        UnreadFiles.erase(unread);
        return true;
    }
    std::vector<uint8_t> bytes;
    const bool copyable = uint64_t(status.st_size) <= LargestKeptBytes;
    const files::FileRead read =
        copyable ? files::ReadFile(path.c_str(), LargestKeptBytes, &bytes) : files::FileRead{};
    // Written between the look and the read, or another file of the same length and time put at
    // the name (FAT keeps times to 2 s): not the bytes that were read.
    if ((read.opened && !SameBytes(read.stamp, unread->stamp)) || OtherBytes(*unread, bytes)) {
        UnreadFiles.erase(unread);
        return true;
    }
    *marked = *unread;
    std::string kept, copyFailure;
    bool moved = false;
    if (read.ok) kept = WriteCopy(unread->path, bytes, &copyFailure);
    const bool itself = kept.empty();
    if (itself) {
        kept = KeepItself(unread->path, path, now, &moved, failure);
        if (kept.empty() && !copyFailure.empty() && copyFailure != *failure)
            *failure = copyFailure + "; nor could the file itself take another name: " + *failure;
    }
    if (kept.empty()) return false;
    std::fprintf(stderr, "%s did not load whole: its old contents are kept in %s\n", unread->path.c_str(), kept.c_str());
    if (moved) *movedTo = kept;
    *linked = itself && !moved;
    UnreadFiles.erase(unread);
    return true;
}

}  // namespace

bool Load(const char* name, size_t limit, std::vector<uint8_t>* bytes, files::FileStamp* stamp) {
    const files::FileRead read = files::ReadFile(name, limit, bytes);
    if (stamp) *stamp = read.stamp;
    if (read.ok || read.missing) return read.ok;
    // Something is at the name that could not be read (whole): say what, and where a file's bytes
    // will be kept before a save writes over it.
    const std::string path = files::Resolve(name);
    struct stat own;
    if (read.unreadable && ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        // A save replaces the link itself and writes nothing through it, so nothing is kept.
        NoteRead(name, read.stamp, false, *bytes);
        std::fprintf(stderr,
                     "Cannot read %s: %s; it is a link, which a save replaces by the saved file, leaving the file "
                     "it leads to as it is\n",
                     path.c_str(), read.why.c_str());
    } else if (read.unreadable) {
        NoteRead(name, read.stamp, false, *bytes);
        std::fprintf(stderr, "Cannot read %s: %s; it is kept as %s before anything is saved over it\n", path.c_str(),
                     read.why.c_str(), NextKeptName(path, read.stamp).c_str());
    } else {
        std::fprintf(stderr, "Cannot read %s: %s\n", path.c_str(), read.why.c_str());
    }
    return !bytes->empty();
}

void NoteRead(const char* name, const files::FileStamp& stamp, bool whole, const std::vector<uint8_t>& bytes) {
    const std::string path = files::Resolve(name), where = Where(path);
    std::erase_if(UnreadFiles, [&](const Unread& u) {
        return u.path == path || u.where == where || (u.stamp.device == stamp.device && u.stamp.inode == stamp.inode);
    });
    if (!whole) UnreadFiles.push_back({path, where, stamp, bytes.size(), Digest(bytes, bytes.size())});
}

bool Save(const char* name, const std::vector<uint8_t>& bytes, std::string* failure) {
    const std::string path = files::Resolve(name);
    std::string why, movedTo;
    bool linked = false;
    Unread marked;
    if (!KeepUnread(path, &why, &movedTo, &linked, &marked)) {
        why = "it did not load whole and no copy of it could be kept (" + why + ")";
    } else if (files::WriteFileAtomic(name, bytes.data(), bytes.size(), &why,
                                      linked ? files::InPlace::Never : files::InPlace::WhereFolderRefuses)) {
        return true;
    } else if (!movedTo.empty()) {
        // The file itself was moved aside for a save that then failed: it goes back to its name,
        // marked again, so the next save keeps it as this one did.
        bool moved = false;
        if (files::KeepUnderName(movedTo.c_str(), path.c_str(), &moved) == files::NewFile::Written &&
            MarkAgain(path, marked)) {
            std::fprintf(stderr, "%s is back at %s, since the save failed\n", movedTo.c_str(), path.c_str());
        }
    } else if (linked) {
        // Kept by a second name of the same file for a save that then failed: marked again, so the
        // next save finds that name, and does not write in place either.
        MarkAgain(path, marked);
    }
    std::fprintf(stderr, "Could not save %s: %s\n", path.c_str(), why.c_str());
    if (failure) *failure = why;
    return false;
}

void ResetNotes() { UnreadFiles.clear(); }

}  // namespace showbytes
