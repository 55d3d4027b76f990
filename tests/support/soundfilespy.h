#pragma once
#include <chrono>
#include <string>
#include <thread>

// Every sound file the sound layer opens for reading in a test program (sf_open_fd) goes through
// here: the tests count which files are opened and on which thread, see which are still open, and
// can hold the opens, each before it reads anything, or the reads of sound from open files
// (sf_readf_float), to see what the sound layer does while one takes long.
namespace soundfilespy {

void Clear();                        // forgets the counts; the files still open stay counted
void Watch(std::thread::id thread);  // counts the opens on this thread apart (a default id: none)
int Reads(const std::string& name);  // by file name, without the folder
int AllReads();
int ReadsOnWatchedThread();
int OpenFiles();                     // opened for reading and not closed yet

// While held, each open (or each read of sound) waits before it reads until Release.
void Hold();
void HoldReads();
void Release();  // both
bool WaitForHeldRead(std::chrono::milliseconds limit = std::chrono::seconds(10));
// True once `count` opens wait, false when the time runs out first.
bool WaitForHeld(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
// True once no open waits or runs, false when the time runs out first.
bool WaitForNoOpen(std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace soundfilespy
