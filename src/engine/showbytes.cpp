#include "engine/showbytes.h"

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

bool Save(const char* name, const std::vector<uint8_t>& bytes) {
    std::string failure;
    if (platform::files::WriteFileAtomic(name, bytes.data(), bytes.size(), &failure)) return true;
    std::fprintf(stderr, "Could not save %s: %s\n", platform::files::Resolve(name).c_str(), failure.c_str());
    return false;
}

}  // namespace showbytes
