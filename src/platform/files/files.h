#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Files of the stage folder. Names are spelled as the show files and the program spell them:
// backslash separators and any case ("Data\PREF.BIN", "animText\", "data\objet.bin"). Each name
// is resolved under the working directory (or the root tests set), each component matched
// case-insensitively when the exact spelling does not exist.
namespace platform::files {

// The path to open: the existing file or folder when one matches, else the name as spelled
// (under the folders that do match), which is where a writer creates it.
std::string Resolve(const char* name);

// fopen on the resolved path.
FILE* Open(const char* name, const char* mode);

// The files (not folders) of a folder whose names match a wildcard mask ('*' and '?',
// case-insensitive), sorted case-insensitively so every order is repeatable. Names only.
std::vector<std::string> FindFiles(const char* folder, const char* mask);
// The same search over every kind of entry: files, folders and anything else the folder holds.
std::vector<std::string> FindEntries(const char* folder, const char* mask);

// Writes a whole file through a temporary file and a rename, so an interrupted write keeps the
// old file; the new file keeps the old one's permission bits. Only where the folder refuses the
// temporary file for want of permission (a read-only or write-protected folder) and the existing
// file may be written is the file written in place instead: standard error says so the first time
// for each file, since such a save is not safe from being cut short, and the write starts only once
// the whole new length is known to fit (the file-size limit, the disk blocks reserved). Any other
// reason the temporary file cannot be made fails the save, and a file that may not be written
// (write-protected) is left alone. A quit signal does not cut a save short. Returns false when the
// file could not be written, with the reason in `failure` when given: the error of the write that
// failed, naming the temporary file when that is what could not be made.
bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure = nullptr);

// Case-insensitive wildcard match of a whole name.
bool MatchMask(const char* mask, const char* name);

// Forgets which files were written in place, so each is named again; for tests.
void Reset();

// The folder names are resolved under; "" means the working directory.
void SetRoot(const std::string& root);
const std::string& GetRoot();

}  // namespace platform::files
