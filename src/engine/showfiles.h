#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The pattern file: a whole show (the 64 slides with names, effects, durations, colours,
// parameters, sequences, text lines and reserve parameters, the clipboard's colours and
// parameters, and the effect-number map). The performer's "*.ptr" files and the working show
// "Data\PREF.BIN" share the format.
constexpr int32_t PatternVersion = 18;
constexpr size_t SmallestPatternBytes = 72732;  // every name empty, every sequence zero, no text

// Replaces the current show by the one in the file. A file that cannot be opened changes nothing;
// one of another version only resets the effect-number map. Damaged or short files are read as
// far as they go. Touches neither the current slide nor the playback state.
void ReadPattern(const char* path);
// Writes the current show to the file, replacing it whole or, on failure, not at all (the failure
// is reported on standard error). A file ReadPattern found not whole (another version, cut short,
// longer than a show) is kept aside before any save writes over it, this one or another (see
// showbytes::NoteRead). True when the file was written.
bool WritePattern(const char* path);

// The same on bytes in memory: what ReadPattern does with a file's contents (true when the bytes
// were a whole show of this version, nothing missing and nothing left over), and the bytes
// WritePattern writes.
bool ReadPatternBytes(const uint8_t* data, size_t size);
std::vector<uint8_t> PatternBytes();

// Forgets which files did not read whole, for tests.
void ResetPatternFiles();
