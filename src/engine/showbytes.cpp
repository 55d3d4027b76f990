#include "engine/showbytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace files = platform::files;

namespace showbytes {
namespace {

// A file that did not read whole, as it was read.
struct Unread {
    std::string path;  // resolved
    files::FileStamp stamp;
};
std::vector<Unread> UnreadFiles;

// Writes `bytes` to a new "<path>.unreadable[.n]", never over an earlier copy: the copy's name, or
// "" with the reason in `failure`. A name that is taken is passed by before anything is written
// for it; one taken meanwhile is refused by the write itself.
std::string WriteCopy(const std::string& path, const std::vector<uint8_t>& bytes, std::string* failure) {
    for (int n = 0; n < 1000; ++n) {
        const std::string copy = path + ".unreadable" + (n == 0 ? std::string() : "." + std::to_string(n));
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

// Before a save over `path`: keeps aside the bytes of a file there that did not read whole. False
// with the reason when they are there and no copy of them could be kept.
bool KeepUnread(const std::string& path, std::string* failure) {
    struct stat status;
    // Nothing at the name, or a link, which the save replaces: no bytes are written over.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
    const auto unread = std::find_if(UnreadFiles.begin(), UnreadFiles.end(), [&](const Unread& u) {
        return u.stamp.device == uint64_t(status.st_dev) && u.stamp.inode == uint64_t(status.st_ino);
    });
    if (unread == UnreadFiles.end()) return true;
    std::vector<uint8_t> bytes;
    const files::FileRead read = files::ReadFile(path.c_str(), LargestKeptBytes + 1, &bytes);
    if (read.opened && !(read.stamp == unread->stamp)) {
        UnreadFiles.erase(unread);  // written since it was read: those bytes are gone already
        return true;
    }
    if (read.opened && read.stamp.size == 0) {
        UnreadFiles.erase(unread);  // nothing to keep
        return true;
    }
    if (!read.ok) {
        *failure = read.why;
        return false;
    }
    if (read.stamp.size > LargestKeptBytes) {
        *failure = std::strerror(EFBIG);
        return false;
    }
    const std::string copy = WriteCopy(unread->path, bytes, failure);
    if (copy.empty()) return false;
    std::fprintf(stderr, "%s did not load whole: its old contents are kept in %s\n", unread->path.c_str(), copy.c_str());
    UnreadFiles.erase(unread);
    return true;
}

}  // namespace

bool Load(const char* name, size_t limit, std::vector<uint8_t>* bytes, files::FileStamp* stamp) {
    const files::FileRead read = files::ReadFile(name, limit, bytes);
    if (read.refused) std::fprintf(stderr, "Cannot read %s: %s\n", files::Resolve(name).c_str(), read.why.c_str());
    if (stamp) *stamp = read.stamp;
    return read.ok || !bytes->empty();
}

void NoteRead(const char* name, const files::FileStamp& stamp, bool whole) {
    const std::string path = files::Resolve(name);
    std::erase_if(UnreadFiles, [&](const Unread& u) {
        return u.path == path || (u.stamp.device == stamp.device && u.stamp.inode == stamp.inode);
    });
    if (!whole) UnreadFiles.push_back({path, stamp});
}

bool Save(const char* name, const std::vector<uint8_t>& bytes, std::string* failure) {
    const std::string path = files::Resolve(name);
    std::string why;
    if (!KeepUnread(path, &why)) {
        why = "it did not load whole and no copy of it could be kept (" + why + ")";
    } else if (files::WriteFileAtomic(name, bytes.data(), bytes.size(), &why)) {
        return true;
    }
    std::fprintf(stderr, "Could not save %s: %s\n", path.c_str(), why.c_str());
    if (failure) *failure = why;
    return false;
}

void ResetNotes() { UnreadFiles.clear(); }

}  // namespace showbytes
