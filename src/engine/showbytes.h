#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/files/files.h"

// Byte-level helpers shared by the show files (pattern, settings, effect presets). The files are
// raw little-endian dumps of the show arrays, so the arrays are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the show files are little-endian memory dumps");

namespace showbytes {

// Reads a file's contents field by field, the way a run of freads would: the end of the data is
// not an error, a read that finds too little leaves its target as it was (a partly present
// element is not stored), and every read after it finds nothing.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    // Up to `count` elements of `elementSize` bytes; returns how many were whole in the data.
    size_t Read(void* target, size_t elementSize, size_t count) {
        const size_t whole = std::min(count, (size_ - pos_) / elementSize);
        if (whole > 0) std::memcpy(target, data_ + pos_, whole * elementSize);
        if (whole < count) ranOut_ = true;
        pos_ = whole < count ? size_ : pos_ + whole * elementSize;
        return whole;
    }

    // Every read found all it asked for and nothing is left over: the data was read whole.
    bool Whole() const { return !ranOut_ && pos_ == size_; }

    template <typename T>
    bool Value(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Read(&value, sizeof value, 1) == 1;
    }

    // A whole array of any rank, element by element.
    template <typename T>
    void Array(T& array) {
        using Element = std::remove_all_extents_t<T>;
        static_assert(std::is_trivially_copyable_v<Element>);
        Read(&array, sizeof(Element), sizeof array / sizeof(Element));
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ranOut_ = false;
};

// Builds a file's bytes in memory, to be written in one go.
class Writer {
public:
    explicit Writer(size_t expected) : bytes_(expected) {}

    void Put(const void* data, size_t size) {
        if (size > bytes_.size() - used_) bytes_.resize(std::max(2 * bytes_.size(), used_ + size));
        std::memcpy(bytes_.data() + used_, data, size);
        used_ += size;
    }

    template <typename T>
    void Value(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        Put(&value, sizeof value);
    }

    template <typename T>
    void Array(const T& array) {
        static_assert(std::is_trivially_copyable_v<std::remove_all_extents_t<T>>);
        Put(&array, sizeof array);
    }

    // The bytes written so far, for the caller to take.
    std::vector<uint8_t>& Bytes() {
        bytes_.resize(used_);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// Reads at most `limit` bytes of a file, opened for reading only and without waiting on whatever
// is at the name. False when the file is missing or cannot be read at all; a read error part way
// keeps what came before it. Whatever stands at the name and cannot be read whole is named on
// standard error: something other than a file (a folder, a FIFO, a socket, a device, a link that
// leads to no file or round in a loop) with what it is, and a file that cannot be opened or read
// with the error. Such a file is still the performer's: it is marked as NoteRead marks a file
// that did not read whole, and the message says where it will be kept. `stamp`, when given, says
// which file was read, its whole length included.
bool Load(const char* name, size_t limit, std::vector<uint8_t>* bytes,
          platform::files::FileStamp* stamp = nullptr);

// The most of a damaged file copied aside: far more than any show, and more than any reader
// takes. A larger file is kept under the kept name itself, as one that cannot be read is.
constexpr size_t LargestKeptBytes = size_t(64) << 20;

// Marks the file `name` as read (`stamp` from Load): when it did not read whole (another version,
// cut short, longer than its reader takes, a read error), its bytes are still the performer's,
// and the first save over it, whoever makes it, first keeps them in "<name>.unreadable" (or
// ".unreadable.1", ".2"... never over an earlier copy) and says so on standard error: a copy
// where they can be read, else the file itself under that name (a second link, or where the file
// system has none, a move, undone should the save then fail). When they cannot be kept, the save
// fails. Should the file have changed since (another program saved over it), the bytes are no
// longer there: nothing is kept and nothing said; so too when another file of the same length and
// time stands at the name, told by the bytes the read got (`bytes`). A whole read forgets an
// earlier mark.
void NoteRead(const char* name, const platform::files::FileStamp& stamp, bool whole,
              const std::vector<uint8_t>& bytes);

// Replaces a file with `bytes` through a temporary file and a rename, so a failed or interrupted
// write keeps the old file. An existing file that may not be written (write-protected) is left
// alone, as it would be if it were opened for writing in place. A failure is reported on
// standard error with the file's name and the reason, which `failure` gets when given; false then.
bool Save(const char* name, const std::vector<uint8_t>& bytes, std::string* failure = nullptr);

// Forgets every mark of NoteRead, for tests.
void ResetNotes();

}  // namespace showbytes
