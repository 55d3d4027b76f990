#include "platform/files/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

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

std::vector<std::string> FindFiles(const char* folder, const char* mask) {
    std::vector<std::string> names;
    std::string path = Resolve(folder);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        if (!MatchMask(mask, entry->d_name)) continue;
        if (!IsRegularFile(Join(path, entry->d_name))) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool WriteFileAtomic(const char* name, const void* data, size_t size) {
    std::string path = Resolve(name);
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void SetRoot(const std::string& root) { Root = root; }
const std::string& GetRoot() { return Root; }

}  // namespace platform::files
