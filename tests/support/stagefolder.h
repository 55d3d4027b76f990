#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A throwaway folder under /tmp that is the files root for as long as it lives: the program's
// names resolve under it. Removing it takes everything in it, read-only entries too, and sets
// the root back to "".
class StageFolder {
public:
    StageFolder();
    ~StageFolder();
    StageFolder(const StageFolder&) = delete;
    StageFolder& operator=(const StageFolder&) = delete;

    // Names below are plain relative paths under the root ("Data/PREF.BIN").
    void Folder(const std::string& name) const;
    void File(const std::string& name, std::string_view bytes = "x") const;
    void File(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string Read(const std::string& name) const;
    std::vector<uint8_t> ReadBytes(const std::string& name) const;
    bool Exists(const std::string& name) const;

    const std::string root;
};
