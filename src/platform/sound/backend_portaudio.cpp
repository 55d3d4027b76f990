#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/sound/mixer.h"
#include "platform/sound/sound.h"

// The system's default devices through PortAudio's blocking streams: the mixing thread writes
// each block and waits while the device is full, and takes whatever input has arrived without
// waiting. A device that does not run at 44100 Hz gets its blocks converted. The streams carry
// 32-bit floats, and JACK's input two channels, because PortAudio's blocking layer for JACK
// sizes its buffers for stereo floats whatever the stream asks for.
namespace platform::sound {

namespace {

using namespace detail;

constexpr int ConvertMax = 16 * BlockFrames;  // frames of a converted block or input read

bool PortAudioStarted = false;
PaStream* Output = nullptr;
int OutputRate = MixRate;
Resampler OutputConverter;
PaStream* Input = nullptr;  // published under MixerLock, which readInput runs under
int InputRate = MixRate;
int InputChannels = 1;
Resampler InputConverter;

// Conversion buffers: the output ones belong to the mixing thread's write, the input ones to its
// read under MixerLock.
float OutputIn[BlockFrames * 2];
float OutputOut[ConvertMax * 2];
float InputFrames[ConvertMax * 2];
float InputIn[ConvertMax];
float InputOut[ConvertMax + 4];

// ALSA reports every device it probes on stderr, and JACK that no server runs; the layer reports
// what matters itself.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

bool StartPortAudio() {
    if (PortAudioStarted) return true;
    snd_lib_error_set_handler(QuietAlsa);
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    // Only use a JACK server that already runs; never start one.
    setenv("JACK_NO_START_SERVER", "1", 0);
    PortAudioStarted = Pa_Initialize() == paNoError;
    return PortAudioStarted;
}

void StopPortAudio() {
    if (!PortAudioStarted || Output || Input) return;
    Pa_Terminate();
    PortAudioStarted = false;
}

// A running JACK server's device, else the default host's (ALSA: PulseAudio, PipeWire or the
// card).
PaDeviceIndex JackDevice(bool output) {
    const PaHostApiIndex jack = Pa_HostApiTypeIdToHostApiIndex(paJACK);
    const PaHostApiInfo* info = jack >= 0 ? Pa_GetHostApiInfo(jack) : nullptr;
    if (!info) return paNoDevice;
    return output ? info->defaultOutputDevice : info->defaultInputDevice;
}

PaDeviceIndex DefaultDevice(bool output) {
    const PaDeviceIndex jack = JackDevice(output);
    if (jack != paNoDevice) return jack;
    return output ? Pa_GetDefaultOutputDevice() : Pa_GetDefaultInputDevice();
}

// Opens and starts a blocking stream on the default device at 44100 Hz, or at the device's own
// rate when it refuses 44100.
PaStream* OpenStream(bool output, int channels, int* rate) {
    const PaDeviceIndex device = DefaultDevice(output);
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) return nullptr;
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = channels;
    parameters.sampleFormat = paFloat32;
    // Input as early as the device allows; output two blocks deep, so the mixing thread, which
    // mixes a block whenever the device has room for one, never leaves it empty.
    parameters.suggestedLatency =
        output ? std::max(info->defaultLowOutputLatency, 2.0 * BlockFrames / MixRate) : info->defaultLowInputLatency;
    const PaStreamParameters* in = output ? nullptr : &parameters;
    const PaStreamParameters* out = output ? &parameters : nullptr;
    const double rates[] = {double(MixRate), info->defaultSampleRate};
    for (double r : rates) {
        if (r < 8000 || r > 192000 || Pa_IsFormatSupported(in, out, r) != paFormatIsSupported) continue;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, in, out, r, paFramesPerBufferUnspecified, paClipOff, nullptr, nullptr) != paNoError)
            continue;
        if (Pa_StartStream(stream) != paNoError) {
            Pa_CloseStream(stream);
            continue;
        }
        *rate = static_cast<int>(r);
        return stream;
    }
    return nullptr;
}

void CloseStream(PaStream* stream) {
    if (!stream) return;
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
}

bool OpenOutput() {
    if (!StartPortAudio()) return false;
    Output = OpenStream(true, 2, &OutputRate);
    if (!Output) {
        StopPortAudio();
        return false;
    }
    OutputConverter.Start(MixRate, OutputRate, 2);
    return true;
}

void CloseOutput() {
    CloseStream(Output);
    Output = nullptr;
    StopPortAudio();
}

bool OpenInput() {
    if (!StartPortAudio()) return false;
    int rate = MixRate;
    int channels = JackDevice(false) != paNoDevice ? 2 : 1;
    PaStream* stream = OpenStream(false, channels, &rate);
    if (!stream && channels == 1) {
        channels = 2;
        stream = OpenStream(false, 2, &rate);
    }
    if (!stream) {
        StopPortAudio();
        return false;
    }
    std::lock_guard<std::mutex> lock(MixerLock());
    Input = stream;
    InputRate = rate;
    InputChannels = channels;
    InputConverter.Start(rate, MixRate, 1);
    return true;
}

void CloseInput() {
    PaStream* stream;
    {
        std::lock_guard<std::mutex> lock(MixerLock());
        stream = Input;
        Input = nullptr;
    }
    CloseStream(stream);
    StopPortAudio();
}

int ReadInput(int16_t* mono, int maxFrames) {
    if (!Input) return 0;
    const signed long available = Pa_GetStreamReadAvailable(Input);
    if (available <= 0) return 0;
    // Device frames whose conversion surely fits in maxFrames.
    const long fits = static_cast<long>((maxFrames - 4) * double(InputRate) / MixRate);
    const long frames = std::min({available, fits, long(ConvertMax)});
    if (frames <= 0) return 0;
    Pa_ReadStream(Input, InputFrames, frames);  // an overflow only lost older input
    for (long i = 0; i < frames; ++i)
        InputIn[i] = 32768.0f * (InputChannels == 1 ? InputFrames[i] : (InputFrames[2 * i] + InputFrames[2 * i + 1]) * 0.5f);
    const int converted = InputConverter.Convert(InputIn, static_cast<int>(frames), InputOut);
    for (int i = 0; i < converted; ++i) mono[i] = static_cast<int16_t>(std::clamp(InputOut[i], -32768.0f, 32767.0f));
    return converted;
}

void WriteOutput(const int16_t* stereo, int frames) {
    if (!Output) return;
    for (int i = 0; i < frames * 2; ++i) OutputIn[i] = stereo[i] / 32768.0f;
    const int converted = OutputConverter.Convert(OutputIn, frames, OutputOut);
    const PaError result = Pa_WriteStream(Output, OutputOut, converted);
    // An underflow only left a gap. A device that fails (its server gone) returns at once: wait a
    // block's time, so the mixing thread keeps its pace instead of spinning.
    if (result != paNoError && result != paOutputUnderflowed)
        std::this_thread::sleep_for(std::chrono::microseconds(1000000LL * frames / MixRate));
}

}  // namespace

namespace detail {
const Backend PortAudioBackend = {true, OpenOutput, CloseOutput, OpenInput, CloseInput, ReadInput, WriteOutput};
}

}  // namespace platform::sound
