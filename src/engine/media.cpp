/*
 * Keeps the bank names found for each media category, and rebuilds one category's list by scanning
 * a folder's file names.
 */
#include "engine/media.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace media {

char BankNames[Categories][MaxBanks][BankNameLength + 1];
int32_t BankCounts[Categories];
char PathBuffer[256];

void Reset() {
    std::memset(BankNames, 0, sizeof BankNames);
    std::memset(BankCounts, 0, sizeof BankCounts);
    std::memset(PathBuffer, 0, sizeof PathBuffer);
}

}  // namespace media

bool ScanMediaBanks(const char* folder, int category) {
    using namespace media;
    if (category < 0 || category >= Categories || !folder) return false;
    std::snprintf(PathBuffer, sizeof PathBuffer, "%s*-*.*", folder);

    auto& names = BankNames[category];
    int32_t& count = BankCounts[category];
    std::memset(names, 0, sizeof names);
    std::strcpy(names[0], "*");
    count = 1;

    // Example: "Cars-Red-01.jpg" lower-cases to "cars-red-01.jpg", whose last '-' sits at index 8,
    // giving bank "cars-red"; "landscapes-2.jpg" is cut to "landscap".
    for (std::string name : platform::files::FindFiles(folder, "*-*.*")) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t dash = name.rfind('-');
        if (dash == std::string::npos || dash == 0) continue;
        const std::string prefix = name.substr(0, std::min<size_t>(dash, BankNameLength));
        bool known = false;
        for (int i = 0; i < count && !known; ++i) known = prefix == names[i];
        // Duplicates are tested after the cut, so names sharing their first 8 characters share a
        // bank; once 255 entries exist, new prefixes are dropped.
        if (known || count == MaxBanks) continue;
        std::memcpy(names[count], prefix.c_str(), prefix.size() + 1);
        ++count;
    }
    return true;
}
