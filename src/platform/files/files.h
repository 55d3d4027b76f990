#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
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

// Every file the programs read is opened by the two calls below: without waiting, whatever is at
// the name (a FIFO without a writer, a device), and read only when what was opened is a regular
// file. A folder, FIFO, socket or device is refused, and the reason says what is there ("it is a
// FIFO"), as it gives the error for a file that is missing or cannot be read.

// Opens a file for reading ("r" or "rb"; any other mode fails with EINVAL): the stream, or
// nullptr with errno set (EISDIR for a folder, ENXIO for anything else that is not a file) and
// the reason in `why` when given.
FILE* Open(const char* name, const char* mode, std::string* why = nullptr);

// Which file a read found: it is the same file, unchanged, while all four are.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of what stat or fstat found.
FileStamp StampOf(const struct stat& status);

// What ReadFile found.
struct FileRead {
    bool opened = false;      // a regular file was opened
    bool ok = false;          // and read without an error, up to the limit
    bool missing = false;     // nothing at all is at the name
    bool refused = false;     // something other than a file is at the name; `why` says what
    bool unreadable = false;  // a file is there (through a link too) that could not be opened, or
                              // whose read failed part way: `why` says why
    std::string why;          // when !ok: the error, or what is at the name ("it is a link that leads
                              // to no file" for a dangling link)
    FileStamp stamp;          // when opened or unreadable: the file, its whole length included
};

// Reads at most `limit` bytes of a file from its start, a piece at a time. On a read error `bytes`
// keeps the pieces that came before it.
FileRead ReadFile(const char* name, size_t limit, std::vector<uint8_t>* bytes);

// The files (not folders) of a folder whose names match a wildcard mask ('*' and '?',
// case-insensitive), sorted case-insensitively so every order is repeatable. Names only.
std::vector<std::string> FindFiles(const char* folder, const char* mask);
// The same search over every kind of entry: files, folders and anything else the folder holds.
// With `error`, it gets 0, or the error number of the folder's open or of a read of its entries
// that failed (the names read before it are kept).
std::vector<std::string> FindEntries(const char* folder, const char* mask, int* error = nullptr);

// A write past the process's file-size limit raises SIGXFSZ, whose default action ends the
// program: this sets it to be ignored when it is at its default (a handler or an ignore someone
// set stays), so such a write fails with EFBIG instead. The programs call it first thing in main,
// before any library can write (the sound server's client sizes a shared-memory file); every save
// calls it too, for tools that do not.
void IgnoreFileSizeSignal();

// Every file the programs write goes through the two writers below, which hold to one rule:
// - whatever fails, the old file is left byte for byte, or the whole new file is there;
// - a save's temporary file is its own: it is made beside the file under a name no other writer
//   picks ("<name>.tmp.<process id>.<count>"), locked (flock) while it is written, and only it is
//   renamed over the name. Another save of the same name, in this program or another, never
//   removes, writes or renames it. Two programs saving one name each put a whole file there, the
//   last rename winning, and each reports truly what it did;
// - what is left behind: nothing, after a save that ends, whether it worked or failed, short of
//   removing the temporary file being what fails. A save cut short by `kill -9` or a power loss
//   leaves its temporary file; the next save of the same name, by any program, removes it, and
//   any other "<name>.tmp" or "<name>.tmp.*" whose writer is gone (no lock held on it). What cannot
//   be removed (a folder, an immutable file, another user's file) stays, in no save's way;
// - nothing is written outside the folder of the file: no link is followed at the temporary
//   file's name, nor at the file's own name, and a leftover is never written through and never
//   taken for the folder's refusal of new files;
// - no failure ends the program, a file-size limit included (see IgnoreFileSizeSignal); the reason
//   given is the failing call's own error, or what stands at the name ("it is a FIFO"), and the
//   caller keeps what it wanted to write;
// - interrupted calls are resumed;
// - a quit signal does not cut a save short.
//
// WriteFileAtomic writes a whole file through a temporary file beside it, flushed to the disk and
// renamed over the name; a replaced file keeps its permission bits with the owner's read bit added,
// so a save is never a file its owner cannot read back (its temporary file is private, 0600, until
// then, and its bits are set only where they differ: on a file system that keeps no modes, which
// may implement no chmod at all, a chmod that cannot be made fails nothing), a new one gets what
// fopen would give it (read and write for all, less the umask). A link at the name itself is
// replaced by the file, whatever it points to (a folder, a file that may not be written), and its
// target is left alone. Only where the folder refuses new files for want of permission (a
// read-only or write-protected folder) and the existing file is a regular file with no other name
// (hard link) that may be written is the file written in place instead: its old contents are read first, a longer file is written past its old end before any
// old byte is touched (so a full disk or a size limit shows first, on any file system), and on a
// failure what it changed of the old contents, and only that, is put back, each step of that tried
// whatever the one before did; the reason then says either that the file is as it was or that its
// old contents could not be put back and it may be damaged. Standard error says
// so the first time for each file, since a save in place cut short by a power loss or `kill -9`
// can leave the file part old, part new. A file that may not be written (write-protected), a file
// with hard links in a folder that refuses new files, and anything but a file or link at the name
// are left alone. With InPlace::Never (the file was just given a second name to keep its old
// contents, which a file system's attribute cache may not show in its link count yet) it is never
// written in place: where no temporary file can be made the save fails. Returns false when the
// file could not be written, with the reason in `failure` when given, naming the temporary file
// when that is what could not be made.
enum class InPlace { WhereFolderRefuses, Never };
bool WriteFileAtomic(const char* name, const void* data, size_t size, std::string* failure = nullptr,
                     InPlace inPlace = InPlace::WhereFolderRefuses);

// Writes a file that must not exist yet: through a temporary file beside it that takes the name
// once it is whole, and only while the name is free, so the file is there whole or not at all and
// an existing file of the name is never written over (NameTaken: the caller tries another name).
// The failure text is as for WriteFileAtomic.
enum class NewFile { Written, NameTaken, Failed };
NewFile WriteNewFile(const char* name, const void* data, size_t size, std::string* failure = nullptr);

// Shown by WriteFileAtomic each step of the rename that puts the new file at the name, with the
// resolved path: Asking just before it is asked for, then Done as soon as it has put the new file
// at the name, or Failed when it has not, before the rest of the save (closing the temporary file)
// runs. From Asking until the rename returns the name holds the old file or the new one, whichever
// the file system has made of it. A false answer to Asking keeps the rename from being made: the
// save fails and the old file stays. nullptr (the start-up value): none.
enum class RenameStep { Asking, Done, Failed };
using RenameWatch = bool (*)(const char* path, RenameStep step);
void SetRenameWatch(RenameWatch watch);

// Gives the file at `name` the further name `newName` without reading a byte of it (for a file
// that cannot be read, or is too large to copy): a second link, or where the file system makes
// none (a FAT stick), a move, which leaves `name` free and sets `moved`. Only while `newName` is
// free: NameTaken when it is not. The failure text is the failing call's own error.
NewFile KeepUnderName(const char* name, const char* newName, bool* moved, std::string* failure = nullptr);

// For tests: asked before each system call a save or a read makes, with the call's name ("open",
// "pwrite", "fsync", "pread", ...); a non-zero answer fails that call with that error number instead of making it.
// nullptr (the start-up value, and after Reset) lets every call through.
using FailCall = int (*)(const char* call);
void SetFailCall(FailCall hook);

// For tests: shown what each fstat a save or a read makes found, to change it as a file system
// would that reports its own (fixed mode bits, a link count from a stale attribute cache).
// nullptr (the start-up value, and after Reset) changes nothing.
using SeeStatus = void (*)(struct stat* status);
void SetSeeStatus(SeeStatus hook);

// Case-insensitive wildcard match of a whole name.
bool MatchMask(const char* mask, const char* name);

// Forgets which files were written in place, so each is named again, and drops the FailCall and
// SeeStatus hooks; for tests.
void Reset();

// The folder names are resolved under; "" means the working directory.
void SetRoot(const std::string& root);
const std::string& GetRoot();

}  // namespace platform::files
