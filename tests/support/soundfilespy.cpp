/*
 * Replaces libsndfile's sf_open_virtual, sf_close and sf_readf_float, and libc's stat, lstat,
 * open, pread, pread64, close and opendir, in the test program. Each wrapper does its bookkeeping
 * under one mutex, then forwards to the next definition, found with dlsym(RTLD_NEXT). Counts, open
 * handles and hold flags are file-scope state. The public functions set it, and the program's
 * threads read it and block on one condition variable while held. New waiters and the release
 * functions notify that variable, so the WaitFor functions wake and released callers go on. open
 * records each thread's last descriptor, which sf_open_virtual reads back to name the file it
 * opens.
 */
#include "soundfilespy.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace soundfilespy {
namespace {
// Never destroyed: a reader the sound layer left behind may still call in while the process ends.
std::mutex& Lock = *new std::mutex;
// One variable serves every wait, so notify_all wakes both the held callers and the WaitFor
// functions, and each rechecks its own predicate.
std::condition_variable& Changed = *new std::condition_variable;
std::map<std::string, int>& ReadCounts = *new std::map<std::string, int>;
// Opens made on the Watched thread.
int WatchedReads = 0;
// A default id matches no thread, so nothing is counted apart until Watch is called.
std::thread::id Watched;
// Handles the real sf_open_virtual returned that have not yet passed through sf_close.
std::set<SNDFILE*>& Open = *new std::set<SNDFILE*>;
bool Held = false;
std::string& HeldOnly = *new std::string;  // the opens held: of files whose name holds it
bool ReadsHeld = false;
int ReadsToPass = 0;  // reads let through before ReadsHeld holds them
int Waiting = 0;  // opens held
int WaitingReads = 0;
int Running = 0;  // opens held or reading
// Storage calls by path. Spying is off (and costs a load) until a test watches or holds calls.
std::atomic<bool> CallsSpied{false};
std::string& CallMarker = *new std::string;  // counted on the watched thread
int WatchedCalls = 0;
std::map<std::pair<std::string, std::string>, int>& CallCounts =
    *new std::map<std::pair<std::string, std::string>, int>;  // by call and path, on every thread
bool CallsHeld = false;
std::string& HeldCall = *new std::string;
std::string& HeldMarker = *new std::string;
// Paths that hold one of these pass while calls are held.
std::vector<std::string>& ReleasedMarkers = *new std::vector<std::string>;
int WaitingCalls = 0;
struct Failing {
    std::string call, marker;
    // times counts down to 0, after which the entry is skipped but kept until Clear.
    int error, times;
};
std::vector<Failing>& FailingCalls = *new std::vector<Failing>;

// Substring match: a path holding any released marker passes.
bool CallReleased(const char* path) {
    for (const std::string& marker : ReleasedMarkers)
        if (std::strstr(path, marker.c_str())) return true;
    return false;
}

// Before a storage call on `path`: counts it, and waits while calls like it are held. The error
// number the call is to fail with instead of being made, or 0.
int SpyCall(const char* call, const char* path) {
    // The atomic flag is read without the lock, so an unspied call costs one load. A null path is
    // never counted.
    if (!CallsSpied.load(std::memory_order_acquire) || !path) return 0;
    std::unique_lock<std::mutex> lock(Lock);
    // Counted before failing or holding, so failed and held calls both show up in CallsMade.
    ++CallCounts[{call, path}];
    // An empty CallMarker counts nothing on the watched thread.
    if (!CallMarker.empty() && std::strstr(path, CallMarker.c_str()) && std::this_thread::get_id() == Watched)
        ++WatchedCalls;
    // The first entry with times left that matches wins, so entries are used in the order added.
    // An empty marker matches every path, because strstr finds an empty needle everywhere.
    for (Failing& failing : FailingCalls) {
        if (failing.times == 0 || failing.call != call || !std::strstr(path, failing.marker.c_str())) continue;
        --failing.times;
        return failing.error;
    }
    if (!CallsHeld || HeldCall != call || !std::strstr(path, HeldMarker.c_str()) || CallReleased(path)) return 0;
    ++WaitingCalls;
    // Lets WaitForHeldCalls see the new waiter.
    Changed.notify_all();
    // Wakes on Release, or on a ReleaseCalls marker found in this path; other held paths keep
    // waiting.
    Changed.wait(lock, [path] { return !CallsHeld || CallReleased(path); });
    --WaitingCalls;
    return 0;
}

// A call that fails with `error` (not 0): -1 (null for opendir) and errno set.
template <typename Result>
bool Fails(int error, Result& result, Result failed) {
    // With 0, result is left alone and the caller goes on to the real call.
    if (error == 0) return false;
    errno = error;
    result = failed;
    return true;
}
}  // namespace

// Hold flags, markers, CallCounts and the Open set are left as they are.
void Clear() {
    std::lock_guard<std::mutex> lock(Lock);
    FailingCalls.clear();
    ReadCounts.clear();
    WatchedReads = 0;
}

void Watch(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(Lock);
    Watched = thread;
}

int Reads(const std::string& name) {
    std::lock_guard<std::mutex> lock(Lock);
    const auto found = ReadCounts.find(name);
    return found == ReadCounts.end() ? 0 : found->second;
}

int AllReads() {
    std::lock_guard<std::mutex> lock(Lock);
    int n = 0;
    for (const auto& [name, count] : ReadCounts) n += count;
    return n;
}

int ReadsOnWatchedThread() {
    std::lock_guard<std::mutex> lock(Lock);
    return WatchedReads;
}

int OpenFiles() {
    std::lock_guard<std::mutex> lock(Lock);
    return static_cast<int>(Open.size());
}

// An empty only matches every name, since find("") returns 0.
void Hold(const std::string& only) {
    std::lock_guard<std::mutex> lock(Lock);
    Held = true;
    HeldOnly = only;
}

void WatchCalls(const std::string& marker) {
    std::lock_guard<std::mutex> lock(Lock);
    CallMarker = marker;
    WatchedCalls = 0;
    CallCounts.clear();
    // Spying is turned on after the counts are reset; nothing here turns it off again.
    CallsSpied.store(true, std::memory_order_release);
}

int CallsOnWatchedThread() {
    std::lock_guard<std::mutex> lock(Lock);
    return WatchedCalls;
}

int CallsMade(const std::string& call, const std::string& marker) {
    std::lock_guard<std::mutex> lock(Lock);
    int n = 0;
    for (const auto& [made, count] : CallCounts)
        if (made.first == call && made.second.find(marker) != std::string::npos) n += count;
    return n;
}

void HoldCalls(const std::string& call, const std::string& marker) {
    std::lock_guard<std::mutex> lock(Lock);
    CallsHeld = true;
    HeldCall = call;
    HeldMarker = marker;
    // A new hold starts with no path let through.
    ReleasedMarkers.clear();
    CallsSpied.store(true, std::memory_order_release);
}

void FailCalls(const std::string& call, const std::string& marker, int error, int times) {
    std::lock_guard<std::mutex> lock(Lock);
    FailingCalls.push_back({call, marker, error, times});
    CallsSpied.store(true, std::memory_order_release);
}

void ReleaseCalls(const std::string& marker) {
    {
        std::lock_guard<std::mutex> lock(Lock);
        ReleasedMarkers.push_back(marker);
    }
    Changed.notify_all();
}

bool WaitForHeldCalls(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [count] { return WaitingCalls >= count; });
}

void HoldReads() { HoldReadsAfter(0); }

void HoldReadsAfter(int reads) {
    std::lock_guard<std::mutex> lock(Lock);
    // Each read let through lowers ReadsToPass, so HoldReadsAfter(2) passes two reads and holds
    // the third.
    ReadsHeld = true;
    ReadsToPass = reads;
}

void Release() {
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Clears all three hold flags, but keeps the released markers and the failing calls.
        Held = false;
        ReadsHeld = false;
        CallsHeld = false;
    }
    Changed.notify_all();
}

bool WaitForHeld(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [count] { return Waiting >= count; });
}

bool WaitForHeldRead(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [] { return WaitingReads > 0; });
}

bool WaitForHeldReads(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [count] { return WaitingReads >= count; });
}

bool WaitForNoOpen(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, limit, [] { return Running == 0; });
}

ReleaseLater::ReleaseLater(int seconds)
    : thread_([this, seconds] {
          std::unique_lock<std::mutex> lock(lock_);
          // Waits up to seconds for finished_, and releases on its own only when that time runs
          // out.
          if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) Release();
      }) {}

ReleaseLater::~ReleaseLater() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Wakes the thread early, so the join below does not wait out the time; Release then runs
        // either way.
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
    Release();
}

void* FirstSoundTap(void* mix, void* chain, int, void* user) {
    FirstSound& first = *static_cast<FirstSound*>(user);
    // Only the first int16 of the mixed block is checked.
    const int16_t sample = static_cast<const int16_t*>(mix)[0];
    int none = 0;
    // Exchanging from 0 keeps only the first non-silent sample; chain is returned as it is.
    if (first.armed.load() && sample != 0) first.sample.compare_exchange_strong(none, sample);
    return chain;
}

}  // namespace soundfilespy

using namespace soundfilespy;

// The descriptor the calling thread opened last: the sound layer opens a file, then reads its
// header through the library's virtual file interface on the same thread.
thread_local int LastOpened = -1;

extern "C" SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user) {
    using Real = SNDFILE* (*)(SF_VIRTUAL_IO*, int, SF_INFO*, void*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sf_open_virtual"));
    // Only opens for reading are counted or held.
    if (mode != SFM_READ) return real(io, mode, info, user);
    // The descriptor from this thread's last successful open; with -1, readlink fails and the name
    // is empty.
    const int fd = LastOpened;
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    // Only the file name is kept, matching how Reads is asked.
    const std::string name = length > 0 ? std::filesystem::path(target).filename().string() : "";
    {
        std::unique_lock<std::mutex> lock(Lock);
        ++ReadCounts[name];
        if (std::this_thread::get_id() == Watched) ++WatchedReads;
        // Counts the open from here until the real call returns, so WaitForNoOpen also waits for
        // held opens.
        ++Running;
        if (Held && name.find(HeldOnly) != std::string::npos) {
            ++Waiting;
            Changed.notify_all();
            Changed.wait(lock, [] { return !Held; });
            --Waiting;
        }
    }
    SNDFILE* file = real(io, mode, info, user);
    {
        std::lock_guard<std::mutex> lock(Lock);
        // A failed open returns null and is not tracked.
        if (file) Open.insert(file);
        --Running;
    }
    // Notifies after Running drops, so WaitForNoOpen can see 0.
    Changed.notify_all();
    return file;
}

extern "C" int sf_close(SNDFILE* file) {
    using Real = int (*)(SNDFILE*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sf_close"));
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Erasing a handle that is not in the set does nothing.
        Open.erase(file);
    }
    return real(file);
}

extern "C" sf_count_t sf_readf_float(SNDFILE* file, float* frames, sf_count_t count) {
    using Real = sf_count_t (*)(SNDFILE*, float*, sf_count_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sf_readf_float"));
    {
        std::unique_lock<std::mutex> lock(Lock);
        if (ReadsHeld && ReadsToPass > 0) {
            --ReadsToPass;
        } else if (ReadsHeld) {
            ++WaitingReads;
            Changed.notify_all();
            Changed.wait(lock, [] { return !ReadsHeld; });
            --WaitingReads;
        }
    }
    return real(file, frames, count);
}

// The storage calls by path, each through SpyCall first.
template <typename Real>
Real Next(const char* name) {
    return reinterpret_cast<Real>(::dlsym(RTLD_NEXT, name));
}

extern "C" int stat(const char* path, struct stat* status) noexcept {
    // Fails with -1 and errno set when a FailCalls entry matches, otherwise makes the real call.
    static const auto real = Next<int (*)(const char*, struct stat*)>("stat");
    int result;
    if (Fails(SpyCall("stat", path), result, -1)) return result;
    return real(path, status);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept {
    static const auto real = Next<int (*)(const char*, struct stat*)>("lstat");
    int result;
    if (Fails(SpyCall("lstat", path), result, -1)) return result;
    return real(path, status);
}

extern "C" int open(const char* path, int flags, ...) {
    static const auto real = Next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    // open passes a mode only with O_CREAT or O_TMPFILE. O_TMPFILE includes the O_DIRECTORY bit,
    // so the whole mask is compared.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list more;
        va_start(more, flags);
        mode = va_arg(more, mode_t);
        va_end(more);
    }
    int result;
    if (Fails(SpyCall("open", path), result, -1)) return result;
    result = real(path, flags, mode);
    // Records only successful descriptors for sf_open_virtual.
    if (result >= 0) LastOpened = result;
    return result;
}

// The descriptor calls, by the path the descriptor was opened with: spied only while a test
// watches or holds calls, as each costs a readlink.
std::string PathOf(int fd) {
    // Gives the full path, or an empty string when readlink fails; sizeof - 1 keeps room for the
    // terminator.
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    ssize_t result;
    // CallsSpied is checked first, so unspied calls skip the readlink in PathOf.
    if (CallsSpied.load(std::memory_order_acquire) && Fails(SpyCall("pread", PathOf(fd).c_str()), result, ssize_t(-1)))
        return result;
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    ssize_t result;
    // Counted, held and failed under the name "pread".
    if (CallsSpied.load(std::memory_order_acquire) && Fails(SpyCall("pread", PathOf(fd).c_str()), result, ssize_t(-1)))
        return result;
    return real(fd, buffer, count, offset);
}

extern "C" int close(int fd) {
    static const auto real = Next<int (*)(int)>("close");
    int result;
    if (CallsSpied.load(std::memory_order_acquire) && Fails(SpyCall("close", PathOf(fd).c_str()), result, -1))
        return result;
    return real(fd);
}

extern "C" DIR* opendir(const char* path) {
    static const auto real = Next<DIR* (*)(const char*)>("opendir");
    DIR* result;
    // Failing here returns null rather than -1.
    if (Fails(SpyCall("opendir", path), result, static_cast<DIR*>(nullptr))) return result;
    return real(path);
}
