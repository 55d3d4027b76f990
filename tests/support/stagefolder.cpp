/*
 * Makes a private folder under /tmp with mkdtemp and points platform::files at it while the object
 * lives. Its helpers make, write, read and probe entries by path relative to that root. The
 * destructor clears the root first. It then gives the owner write permission back across the tree
 * so that remove_all can delete read-only entries, and it ignores every error during teardown.
 */
#include "stagefolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/files/files.h"

namespace {
std::string MakeFolder() {
    // mkdtemp fills in the six X's in place, so the array must be writable and must end in them.
    char pattern[] = "/tmp/stage-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a stage folder under /tmp");
    return pattern;
}
}  // namespace

StageFolder::StageFolder() : root(MakeFolder()) { platform::files::SetRoot(root); }

StageFolder::~StageFolder() {
    namespace fs = std::filesystem;
    platform::files::SetRoot("");
    // Tests make files and folders read-only; give the owner write back so all of it can go.
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(root, ignored), end; it != end; it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ignored);
    fs::remove_all(root, ignored);
}

// The result is ignored: a missing parent or an existing folder leaves things as they are, and the
// process umask trims 0755.
void StageFolder::Folder(const std::string& name) const { ::mkdir((root + "/" + name).c_str(), 0755); }

void StageFolder::File(const std::string& name, std::string_view bytes) const {
    // A temporary stream: if the open fails, nothing is written and nothing is reported.
    std::ofstream(root + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void StageFolder::File(const std::string& name, const std::vector<uint8_t>& bytes) const {
    File(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string StageFolder::Read(const std::string& name) const {
    std::ifstream in(root + "/" + name, std::ios::binary);
    // A missing or unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> StageFolder::ReadBytes(const std::string& name) const {
    const std::string bytes = Read(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool StageFolder::Exists(const std::string& name) const { return ::access((root + "/" + name).c_str(), F_OK) == 0; }
