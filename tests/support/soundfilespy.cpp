#include "soundfilespy.h"

#include <dlfcn.h>
#include <sndfile.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace soundfilespy {
namespace {
std::mutex Lock;
std::condition_variable Changed;
std::map<std::string, int> ReadCounts;
int WatchedReads = 0;
std::thread::id Watched;
std::set<SNDFILE*> Open;
bool Held = false;
bool ReadsHeld = false;
int ReadsToPass = 0;  // reads let through before ReadsHeld holds them
int Waiting = 0;  // opens held
int WaitingReads = 0;
int Running = 0;  // opens held or reading
}  // namespace

void Clear() {
    std::lock_guard<std::mutex> lock(Lock);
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

void Hold() {
    std::lock_guard<std::mutex> lock(Lock);
    Held = true;
}

void HoldReads() { HoldReadsAfter(0); }

void HoldReadsAfter(int reads) {
    std::lock_guard<std::mutex> lock(Lock);
    ReadsHeld = true;
    ReadsToPass = reads;
}

void Release() {
    {
        std::lock_guard<std::mutex> lock(Lock);
        Held = false;
        ReadsHeld = false;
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
          if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) Release();
      }) {}

ReleaseLater::~ReleaseLater() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
    Release();
}

void* FirstSoundTap(void* mix, void* chain, int, void* user) {
    FirstSound& first = *static_cast<FirstSound*>(user);
    const int16_t sample = static_cast<const int16_t*>(mix)[0];
    int none = 0;
    if (first.armed.load() && sample != 0) first.sample.compare_exchange_strong(none, sample);
    return chain;
}

}  // namespace soundfilespy

using namespace soundfilespy;

extern "C" SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int closeDescriptor) {
    using Real = SNDFILE* (*)(int, int, SF_INFO*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sf_open_fd"));
    if (mode != SFM_READ) return real(fd, mode, info, closeDescriptor);
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string name = length > 0 ? std::filesystem::path(target).filename().string() : "";
    {
        std::unique_lock<std::mutex> lock(Lock);
        ++ReadCounts[name];
        if (std::this_thread::get_id() == Watched) ++WatchedReads;
        ++Running;
        ++Waiting;
        Changed.notify_all();
        Changed.wait(lock, [] { return !Held; });
        --Waiting;
    }
    SNDFILE* file = real(fd, mode, info, closeDescriptor);
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (file) Open.insert(file);
        --Running;
    }
    Changed.notify_all();
    return file;
}

extern "C" int sf_close(SNDFILE* file) {
    using Real = int (*)(SNDFILE*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "sf_close"));
    {
        std::lock_guard<std::mutex> lock(Lock);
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
