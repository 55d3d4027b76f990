#pragma once
#include <cstdint>

// Media folders: the pictures and movies of the four large media folders are grouped into banks
// by the beginning of their names, so the resource browser can page through one group at a time.
// A file named bank-rest.ext belongs to the bank formed by the lower-cased text before the last
// '-' of its name, cut to 8 characters.
namespace media {

constexpr int Categories = 4;       // 0 textures ("Images\"), 1 backgrounds ("Background\"),
                                    // 2 texture movies ("animText\"), 3 background movies ("animBack\")
constexpr int MaxBanks = 255;       // "*" and up to 254 prefixes
constexpr int BankNameLength = 8;

// Entry 0 of each category is "*" (every file of the folder); entries 1 and up are the prefixes
// in the order the folder search first met them.
extern char BankNames[Categories][MaxBanks][BankNameLength + 1];
extern int32_t BankCounts[Categories];  // valid entries, 1..255 once scanned
// A text shared with the status line and the music player; each scan leaves its search mask here.
extern char PathBuffer[256];

void Reset();

}  // namespace media

// Builds the bank list of one folder (a folder name ending in a backslash) for a category 0..3.
// A missing folder, or one without names holding a '-', leaves only "*". True for a category in
// range.
bool ScanMediaBanks(const char* folder, int category);
