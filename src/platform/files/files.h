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

// Every file the programs write goes through the two writers below, which hold to one rule:
// - whatever fails, the old file is left byte for byte, or the whole new file is there, and no
//   temporary file is left behind (short of removing it being what fails: a later save of the
//   same name then removes it);
// - nothing is written outside the folder of the file: no link is followed at the temporary
//   file's name, nor at the file's own name when it is written in place, and a leftover temporary
//   file is removed or passed by for the next free name ("<name>.tmp.1" to ".tmp.9"), never
//   written through and never taken for the folder's refusal of new files;
// - no failure ends the program, a file-size limit included (each save first sets SIGXFSZ to be
//   ignored when it is at its default, so such a write fails with EFBIG instead); the reason
//   given is the failing call's own error, and the caller keeps what it wanted to write;
// - interrupted calls are resumed;
// - a quit signal does not cut a save short.
//
// WriteFileAtomic writes a whole file through a temporary file beside it, flushed to the disk and
// renamed over the name; a replaced file keeps its permission bits, a new one gets what fopen
// would give it (read and write for all, less the umask). A link at the name itself is replaced
// by the file, not written through. Only where the folder refuses new files for want of
// permission (a read-only or write-protected folder) and the existing file is a regular file that
// may be written is the file written in place instead: its old contents are read first, a longer
// file is written past its old end before any old byte is touched (so a full disk or a size limit
// shows first, on any file system), and on any failure the old contents are put back. Standard
// error says so the first time for each file, since a save in place cut short by a power loss or
// `kill -9` can leave the file part old, part new. A file that may not be written (write-protected)
// or is not a regular file is left alone. Returns false when the file could not be written, with
// the reason in `failure` when given, naming the temporary file when that is what could not be made.
bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure = nullptr);

// Writes a file that must not exist yet: through a temporary file beside it that takes the name
// once it is whole, and only while the name is free, so the file is there whole or not at all and
// an existing file of the name is never written over (NameTaken: the caller tries another name).
// The failure text is as for WriteFileAtomic.
enum class NewFile { Written, NameTaken, Failed };
NewFile WriteNewFile(const char* name, const void* data, size_t size, std::string* failure = nullptr);

// For tests: asked before each system call a save makes, with the call's name ("open", "pwrite",
// "fsync", ...); a non-zero answer fails that call with that error number instead of making it.
// nullptr (the start-up value, and after Reset) lets every call through.
using FailCall = int (*)(const char* call);
void SetFailCall(FailCall hook);

// Case-insensitive wildcard match of a whole name.
bool MatchMask(const char* mask, const char* name);

// Forgets which files were written in place, so each is named again, and drops the FailCall hook;
// for tests.
void Reset();

// The folder names are resolved under; "" means the working directory.
void SetRoot(const std::string& root);
const std::string& GetRoot();

}  // namespace platform::files
