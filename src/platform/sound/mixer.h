#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/sound/sound.h"

// What the parts of the sound layer share: the device backends, the mixer's lock, the stream
// FIFOs, the resampler and the spectrum's sample history. Not for use outside src/platform/sound.
namespace platform::sound::detail {

// A device. Output and input carry interleaved int16 at 44100 Hz (the backend converts rates).
struct Backend {
    bool threaded;  // the layer runs its mixing and decoding threads for this device
    bool (*openOutput)();
    void (*closeOutput)();
    bool (*openInput)();
    void (*closeInput)();
    // Mixing thread: takes up to maxFrames recorded mono frames without waiting; how many.
    int (*readInput)(int16_t* mono, int maxFrames);
    // Mixing thread: hands one block to the device, waiting while the device is full.
    void (*writeOutput)(const int16_t* stereo, int frames);
};

extern const Backend PortAudioBackend;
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
    static constexpr uint32_t Capacity = 1u << 15;  // frames: 0.74 s at 44100 Hz
    bool Allocate();
    void Release();
    void Reset();
    uint32_t Space() const;          // producer: frames that can be pushed
    void Push(const int16_t* stereo, uint32_t frames);
    uint32_t Pop(int16_t* stereo, uint32_t frames);  // consumer: frames popped
private:
    int16_t* data_ = nullptr;
    std::atomic<uint32_t> write_{0};  // frames ever pushed, modulo 2^32
    std::atomic<uint32_t> read_{0};   // frames ever popped
};

// Linear-interpolation rate converter for a stream of interleaved frames of 1 or 2 channels,
// keeping its phase from call to call.
class Resampler {
public:
    void Start(int inRate, int outRate, int channels);
    // Output frames that `inFrames` input frames can give at most.
    int MaxOutput(int inFrames) const;
    // Converts `inFrames` frames; returns the frames written to out.
    int Convert(const float* in, int inFrames, float* out);
private:
    double step_ = 1.0;     // input frames per output frame
    double phase_ = 0.0;    // position of the next output frame after previous_
    float previous_[2] = {0, 0};
    bool started_ = false;
    int channels_ = 2;
};

// Streams (decoder.cpp). A stream slot as the mixer sees it.
struct StreamPlayback {
    FrameFifo fifo;
    std::atomic<bool> ended{false};  // the decoder has pushed the file's last frame
};
bool StartDecoder(bool thread);       // at FSOUND_Init: allocates the FIFOs, starts the worker
void StopDecoder();                   // at FSOUND_Close: stops the worker, closes every stream
void DecodeStreams();                 // tops up every FIFO (manual pumping; the worker does it too)

// Channels (mixer.cpp), for the streams.
int AttachStream(int channel, StreamPlayback* stream);  // under MixerLock; the channel or -1
void DetachStream(StreamPlayback* stream);              // under MixerLock
bool Initialised();                                     // program thread
void SetError(int error);                               // program thread

// The manual device (backend_manual.cpp): back to both devices present, nothing queued.
void ResetManualDevice();

// Spectrum (spectrum.cpp).
bool StartSpectrum();          // at FSOUND_Init
void StopSpectrum();           // at FSOUND_Close
void PushSpectrumSamples(const int16_t* stereo, int frames);  // mixing thread, the FFT unit
const float* ComputeSpectrum();  // program thread
void ClearSpectrumHistory();

}  // namespace platform::sound::detail
