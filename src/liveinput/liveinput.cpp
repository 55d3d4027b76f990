#include "liveinput/liveinput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/mixer/mixer.h"

namespace liveinput {

namespace mixer = platform::mixer;
using namespace platform::sound;

Sample RecordSample = Sample::None;

namespace {

constexpr int WrongVersion = 0x2001;
constexpr int InitFailed = 0x2002;

// The microphone's names on the card, the full one first.
constexpr const char* MicrophoneNames[] = {"Microphone", "Mic"};

// The first element named after the microphone (any element called "Microphone" before any
// called "Mic") that `fits`; its index, or -1.
template <typename Fits>
int FindMicrophone(Fits fits, mixer::Element* found) {
    const int count = mixer::ElementCount();
    for (const char* wanted : MicrophoneNames) {
        for (int e = 0; e < count; ++e) {
            mixer::Element info;
            if (!mixer::GetElement(e, &info) || std::strcmp(info.name, wanted) != 0 || !fits(info)) continue;
            *found = info;
            return e;
        }
    }
    return -1;
}

// The microphone's item of an enumeration with `items` items, or -1.
int FindMicrophoneItem(int element, int items) {
    for (const char* wanted : MicrophoneNames) {
        for (int i = 0; i < items; ++i) {
            char name[mixer::NameLength];
            if (mixer::GetItemName(element, i, name) && std::strcmp(name, wanted) == 0) return i;
        }
    }
    return -1;
}

// `level` 0..255 of the way from min to max, rounded down. The range is taken as unsigned and
// split, so no range a card can report overflows.
int64_t LevelValue(int64_t min, int64_t max, int level) {
    const uint64_t range = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
    const uint64_t l = static_cast<uint64_t>(level);
    const uint64_t step = (range >> 8) * l + (((range & 255) * l) >> 8);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + step);
}

}  // namespace

const char* FmodErrorText(int code) {
    static const char* const Texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    constexpr int Count = sizeof Texts / sizeof Texts[0];
    return code >= 0 && code < Count ? Texts[code] : "Unknown error";
}

int InitSound() {
    if (FSOUND_GetVersion() != 3.6f) return WrongVersion;
    FSOUND_SetMixer(7);
    FSOUND_SetMixer(7);
    FSOUND_SetDriver(-1);
    FSOUND_SetOutput(2);
    if (!FSOUND_Init(44100, 24, 0)) {
        FSOUND_Close();
        return InitFailed;
    }
    RecordSample = FSOUND_Sample_Alloc(0, RecordFrames, Mode16Bits | ModeMono, 44100, 255, 128, 255);
    StartRecording();
    SelectMicrophoneInput();
    return 0;
}

void StartRecording() {
    FSOUND_Sample_SetLoopPoints(RecordSample, 0, RecordFrames);
    FSOUND_Sample_SetMode(RecordSample, LoopNormal);
    if (!FSOUND_Record_StartSample(RecordSample, true)) {
        std::fputs("Error!\n", stdout);
        std::printf("%s\n", FmodErrorText(FSOUND_GetError()));
        std::fflush(stdout);
        // Closing frees the sample; every later sound call fails harmlessly and the show is silent.
        FSOUND_Close();
        RecordSample = Sample::None;
        return;
    }
    // Played while it records, the loop passes through the mixer, the tap and the spectrum.
    FSOUND_PlaySound(FreeChannel, RecordSample);
}

void SelectMicrophoneInput() {
    if (!mixer::Open()) return;

    // The card's first capture-source list picks the microphone, on its first and last channel.
    const int count = mixer::ElementCount();
    for (int e = 0; e < count; ++e) {
        mixer::Element info;
        if (!mixer::GetElement(e, &info) || info.items <= 0 || info.channels <= 0) continue;
        const int item = FindMicrophoneItem(e, info.items);
        if (item >= 0) {
            mixer::SetItem(e, 0, item);
            mixer::SetItem(e, info.channels - 1, item);
        }
        break;
    }

    // The microphone's own capture switch goes on; the other inputs keep theirs.
    mixer::Element mic;
    const int element = FindMicrophone([](const mixer::Element& i) { return i.hasSwitch && i.channels > 0; }, &mic);
    if (element >= 0) {
        mixer::SetSwitch(element, 0, true);
        mixer::SetSwitch(element, mic.channels - 1, true);
    }
    mixer::Close();
}

void SetInputLevel(int level) {
    if (!mixer::Open()) return;
    auto hasVolume = [](const mixer::Element& i) {
        return i.hasVolume && i.channels > 0 && i.volumeMin <= i.volumeMax;
    };
    mixer::Element target;
    int element = FindMicrophone(hasVolume, &target);
    if (element < 0) {
        // Without a microphone element the last recording volume of the card is set: on a sound
        // server's mixer that is the default source's own.
        const int count = mixer::ElementCount();
        for (int e = 0; e < count; ++e) {
            mixer::Element info;
            if (mixer::GetElement(e, &info) && hasVolume(info)) {
                element = e;
                target = info;
            }
        }
    }
    if (element >= 0) {
        const int64_t value = LevelValue(target.volumeMin, target.volumeMax, std::clamp(level, 0, 255));
        mixer::SetVolume(element, 0, value);
        mixer::SetVolume(element, target.channels - 1, value);
    }
    mixer::Close();
}

int StartSoundPlayback() { return 0; }

void CloseSound() {
    FSOUND_StopSound(0);
    FSOUND_Record_Stop();
    FSOUND_Close();
    RecordSample = Sample::None;
}

const SoundSource Source = {InitSound, StartSoundPlayback, CloseSound, SetInputLevel,
                            nullptr,   nullptr,            nullptr,    nullptr};

void Reset() { RecordSample = Sample::None; }

}  // namespace liveinput
