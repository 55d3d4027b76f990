#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Every sound file the sound layer opens for reading in a test program (sf_open_virtual) goes through
// here: the tests count which files are opened and on which thread, see which are still open, and
// can hold the opens, each before it reads anything, or the reads of sound from open files
// (sf_readf_float), to see what the sound layer does while one takes long. So do the storage
// calls the program makes by path (stat, lstat, open, opendir) and on descriptors by the path they
// were opened with (pread, close): the tests count those on a path that holds a marker made on the
// watched thread, and can hold those of one kind on such a path, as a hung network mount would.
// An open held here holds every other, as the sound layer reads headers one at a time; a held
// storage call holds only its own stream.
namespace soundfilespy {

void Clear();                        // forgets the counts; the files still open stay counted
void Watch(std::thread::id thread);  // counts the opens on this thread apart (a default id: none)
int Reads(const std::string& name);  // by file name, without the folder
int AllReads();
int ReadsOnWatchedThread();
int OpenFiles();                     // opened for reading and not closed yet

// While held, each open (or each read of sound) waits before it reads until Release; with `only`,
// only the opens of files whose name holds it.
void Hold(const std::string& only = "");
void HoldReads();
void HoldReadsAfter(int reads);  // lets `reads` reads of sound pass, then holds the next ones
void Release();  // opens, reads and calls
bool WaitForHeldRead(std::chrono::milliseconds limit = std::chrono::seconds(10));
// True once `count` reads of sound wait, false when the time runs out first.
bool WaitForHeldReads(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
// True once `count` opens wait, false when the time runs out first.
bool WaitForHeld(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
// True once no open waits or runs, false when the time runs out first.
bool WaitForNoOpen(std::chrono::milliseconds limit = std::chrono::seconds(10));

// Storage calls on paths that hold `marker` ("" none): those made on the watched thread are
// counted from here on.
void WatchCalls(const std::string& marker);
int CallsOnWatchedThread();
// Calls named `call` made on paths that hold `marker` since WatchCalls, on any thread, each counted
// as it starts.
int CallsMade(const std::string& call, const std::string& marker);
// While held, each call named `call` ("stat", "lstat", "open", "opendir", "pread" or "close") on a path that holds
// `marker` waits before it is made until Release; true once `count` of them wait.
void HoldCalls(const std::string& call, const std::string& marker);
bool WaitForHeldCalls(int count, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Lets the held calls on paths that hold `marker` go on (and the later ones there pass), the
// others staying held: one file's storage answers while the rest still hang.
void ReleaseCalls(const std::string& marker);

// The next `times` calls named `call` on a path that holds `marker` fail with the error number
// `error` without being made (each still counted), as a storage error of the moment would.
void FailCalls(const std::string& call, const std::string& marker, int error, int times = 1);

// Releases what is held after `seconds`, or at the end of its scope, so that a test of code that
// waits for a held open, read or call fails instead of hanging.
class ReleaseLater {
public:
    explicit ReleaseLater(int seconds);
    ~ReleaseLater();

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// A DSP unit (FSOUND_DSP_Create with FirstSoundTap and a FirstSound) that, once armed, keeps the
// first left sample of the first mixed block that is not silent: where what was read starts to
// sound.
struct FirstSound {
    std::atomic<bool> armed{false};
    std::atomic<int> sample{0};
};
void* FirstSoundTap(void* mix, void* chain, int, void* user);

}  // namespace soundfilespy
