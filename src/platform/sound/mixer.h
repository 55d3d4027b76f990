#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/sound/sound.h"

struct SwrContext;  // libswresample's converter

// What the parts of the sound layer share: the device backends, the mixer's lock, the stream
// FIFOs, the resampler and the spectrum's sample history. Not for use outside src/platform/sound.
namespace platform::sound::detail {

// A device. Output and input carry interleaved int16 at 44100 Hz (the backend or the sound
// server converts rates).
struct Backend {
    bool threaded;  // the layer runs its mixing thread and the streams' readers for this device
    bool (*openOutput)();
    void (*closeOutput)();
    bool (*openInput)();
    void (*closeInput)();
    // Mixing thread: takes up to maxFrames recorded mono frames without waiting; how many.
    int (*readInput)(int16_t* mono, int maxFrames);
    // Mixing thread: hands one block to the device, waiting while the device is full; while the
    // device is gone, waits a block's time instead.
    void (*writeOutput)(const int16_t* stereo, int frames);
    // Mixing thread: false while the device is gone (its server lost): the mixer then plays
    // nothing and analyses silence, so the sensors rest until it is back.
    bool (*deviceLive)();
};

extern const Backend PulseBackend;
extern const Backend ManualBackend;
extern const Backend ManualThreadsBackend;
extern const Backend* CurrentBackend;

// The mixer's lock: held by the mixing thread for each block (channels, units and their
// callbacks) and by the program thread while it changes what the mixer reads. Never held while a
// file is read or the device waited on. The decoder's lock guards the open files; when both are
// taken, the decoder's comes first.
std::mutex& MixerLock();
std::mutex& DecoderLock();

// A single-producer single-consumer FIFO of stereo int16 frames: the decoder writes, the mixing
// thread reads, neither waits. Reset only while both sides are held off by their locks.
class FrameFifo {
public:
    // Frames: 5.9 s at 44100 Hz, so that a stall of its file's storage of up to about 5 s once the
    // FIFO is full is not heard; 1 MiB a stream.
    static constexpr uint32_t Capacity = 1u << 18;
    bool Allocate();
    void Release();
    void Reset();
    uint32_t Space() const;          // producer: frames that can be pushed
    uint32_t Held() const;           // frames pushed and not yet popped
    void Push(const int16_t* stereo, uint32_t frames);
    uint32_t Pop(int16_t* stereo, uint32_t frames);  // consumer: frames popped
private:
    int16_t* data_ = nullptr;
    std::atomic<uint32_t> write_{0};  // frames ever pushed, modulo 2^32
    std::atomic<uint32_t> read_{0};   // frames ever popped
};

// Rate converter of a stereo float stream to 44100 Hz on libswresample (a band-limited filter,
// so music converted from other rates has no audible aliasing), keeping its state from call to
// call. A stream already at 44100 Hz passes unchanged.
class Resampler {
public:
    Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler() { Stop(); }
    bool Start(int inRate);  // false when no converter could be made
    void Stop();
    // Output frames that `inFrames` more input frames (0: the flush at the end) can give at most.
    int MaxOutput(int inFrames) const;
    // Converts `inFrames` frames into at most `outCapacity`; null input flushes what the filter
    // still holds. Returns the frames written.
    int Convert(const float* in, int inFrames, float* out, int outCapacity);
private:
    ::SwrContext* swr_ = nullptr;
    int rate_ = MixRate;
};

// Streams (decoder.cpp). A stream slot as the mixer sees it.
struct StreamPlayback {
    FrameFifo fifo;
    std::atomic<bool> ended{false};  // the decoder has pushed the file's last frame
    // The decoder has filled the FIFO after the open or a seek: until then the mixer plays the
    // stream's channel as silence and takes nothing, so the stream starts at its start.
    std::atomic<bool> ready{false};
};
// At FSOUND_Init: forgets the files known not to play; with threads, each stream and listing
// opened from then on gets a reader of its own. Starts no thread itself.
void StartDecoder(bool thread);
// At FSOUND_Close: closes every stream and listing, waiting for no reader (each closes its own
// file when its call returns).
void StopDecoder();
void DecodeStreams();  // without threads: opens the streams waiting and tops up every FIFO (ManualPump)
void RetryReaders();   // program thread: makes the readers that no thread could be had for yet

// Channels (mixer.cpp), for the streams.
int AttachStream(int channel, StreamPlayback* stream);  // under MixerLock; the channel or -1
void DetachStream(StreamPlayback* stream);              // under MixerLock
bool Initialised();                                     // program thread
void SetError(int error);                               // program thread
// During FSOUND_Init: a thread it needs could not be made (see InitThreadNotMade); the first kept.
void NoteThreadNotMade(const char* thread, int error);

// The manual device (backend_manual.cpp): back to both devices present, nothing queued.
void ResetManualDevice();

// Spectrum (spectrum.cpp).
bool StartSpectrum();          // at FSOUND_Init
void StopSpectrum();           // at FSOUND_Close
void PushSpectrumSamples(const int16_t* stereo, int frames);  // mixing thread, the FFT unit
const float* ComputeSpectrum();  // program thread
void ClearSpectrumHistory();

}  // namespace platform::sound::detail
