#include "engine/showbytes.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/files/files.h"

namespace showbytes {

bool Load(const char* name, size_t limit, std::vector<uint8_t>* bytes) {
    bytes->clear();
    FILE* f = platform::files::Open(name, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    while (bytes->size() < limit) {
        const size_t want = std::min(sizeof chunk, limit - bytes->size());
        const size_t got = std::fread(chunk, 1, want, f);
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (got < want) break;
    }
    // A folder opens but cannot be read: it counts as missing.
    const bool unreadable = std::ferror(f) != 0 && bytes->empty();
    std::fclose(f);
    return !unreadable;
}

void Save(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = platform::files::Resolve(name);
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return;
    platform::files::WriteFileAtomic(name, bytes.data(), bytes.size());
}

}  // namespace showbytes
