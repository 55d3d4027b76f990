#include "musicplayer/musicplayer.h"

#include <cstdio>

#include "engine/media.h"
#include "engine/movies.h"
#include "engine/show.h"
#include "platform/files/files.h"

namespace musicplayer {

using namespace platform::sound;

Stream MusicStream = Stream::None;
FolderSearch MusicSearch;
uint8_t MusicRescan = 1;
uint8_t NoMusic = 0;
int32_t TrackGap = GapPasses;

namespace {

constexpr char Folder[] = "MUSIC\\";
constexpr char Mask[] = "*.mp3";
constexpr unsigned StreamMode = 0x130;  // 16-bit, mono, signed

constexpr int CannotClose = 0x2004;
constexpr int Mp3Failed = 0x2005;
constexpr int CannotStop = 0x2006;
constexpr int CannotPlay = 0x2007;

// Ends the search; the next track then comes from a new one.
void CloseSearch() {
    MusicSearch = FolderSearch{};
    MusicRescan = 1;
}

// Tries the search's names from the next one on until one opens as MusicStream.
bool OpenFromSearch() {
    while (MusicSearch.next < MusicSearch.names.size()) {
        const std::string& name = MusicSearch.names[MusicSearch.next++];
        // "MUSIC\", the name and the terminator must fit the buffer; a longer name is passed over.
        if (sizeof Folder - 1 + name.size() + 1 > sizeof media::PathBuffer) continue;
        std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "%s%s", Folder, name.c_str());
        MusicStream = FSOUND_Stream_OpenFile(media::PathBuffer, StreamMode, 0);
        if (MusicStream != Stream::None) return true;
    }
    return false;
}

}  // namespace

bool OpenFirstTrack() {
    if (MusicRescan != 1) return false;
    std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "%s%s", Folder, Mask);
    CloseSearch();
    MusicSearch.names = platform::files::FindFiles(Folder, Mask);
    if (MusicSearch.names.empty()) return false;
    MusicSearch.open = true;
    MusicRescan = 0;
    if (OpenFromSearch()) return true;
    CloseSearch();
    return false;
}

bool OpenNextTrack() {
    if (!MusicSearch.open) {
        MusicRescan = 1;
        return false;
    }
    if (OpenFromSearch()) return true;
    CloseSearch();
    return false;
}

int InitSound() {
    if (FSOUND_GetVersion() != 3.6f) return 0x2001;
    FSOUND_SetMixer(7);
    FSOUND_SetDriver(-1);
    FSOUND_SetOutput(2);
    if (!FSOUND_Init(44100, 24, 0)) {
        FSOUND_Close();
        return 0x2002;
    }
    // Only a folder in which nothing plays leaves the show silent.
    NoMusic = OpenFirstTrack() ? 0 : 1;
    return 0;
}

int StartSoundPlayback() {
    if (NoMusic) return 0;
    if (FSOUND_Stream_Play(0, MusicStream) == -1) {
        // The library is closed with the stream in it: from here on nothing plays.
        FSOUND_Close();
        MusicStream = Stream::None;
        CloseSearch();
        NoMusic = 1;
        return -1;
    }
    return 0;
}

int UpdateMusic(int32_t) {
    if (!ui::OutputFrozen && !NoMusic && !FSOUND_IsPlaying(0)) {
        if (MusicStream != Stream::None && FSOUND_Stream_Stop(MusicStream) == -1) return CannotClose;
        --TrackGap;
    }
    if (TrackGap >= 1 || NoMusic) return 0;

    TrackGap = GapPasses;
    if (MusicStream != Stream::None) {
        if (FSOUND_Stream_Stop(MusicStream) == -1) return CannotStop;
        const int8_t closed = FSOUND_Stream_Close(MusicStream);
        MusicStream = Stream::None;
        if (closed == -1) return CannotClose;
    }

    // The rest of the folder, then the folder again from its first file: only a whole pass
    // without a playable file ends the music.
    if (!OpenNextTrack() && !OpenFirstTrack()) {
        ui::OutputFrozen = 1;
        return Mp3Failed;
    }

    if (!ui::OutputFrozen && ui::QuitRequest == 0) {
        if (FSOUND_Stream_Stop(MusicStream) == -1) return CannotStop;
        FSOUND_Stream_SetPosition(MusicStream, 0);
        if (FSOUND_Stream_Play(0, MusicStream) == -1) return CannotPlay;
    }
    return 0;
}

void StopMusic() {
    if (MusicStream != Stream::None) FSOUND_Stream_Stop(MusicStream);
}

void PlayMusic() {
    if (MusicStream != Stream::None) FSOUND_Stream_Play(0, MusicStream);
}

void SkipTrack() { TrackGap = -1; }

void SetInputLevel(int level) { FSOUND_SetSFXMasterVolume(level); }

void CloseSound() {
    if (MusicStream != Stream::None) {
        FSOUND_Stream_Stop(MusicStream);
        FSOUND_Stream_Close(MusicStream);
        MusicStream = Stream::None;
    }
    // Then the movies' soundtracks still open: every one stopped first, then each closed, once.
    // A stop that fails does not keep its stream from being closed.
    for (int index = 0; index < movies::SoundtrackPositions; ++index)
        if (movies::SoundtrackOpen[index]) FSOUND_Stream_Stop(movies::SoundtrackStreams[index]);
    for (int index = 0; index < movies::SoundtrackPositions; ++index) {
        if (!movies::SoundtrackOpen[index]) continue;
        FSOUND_Stream_Close(movies::SoundtrackStreams[index]);
        movies::SoundtrackStreams[index] = Stream::None;
        movies::SoundtrackOpen[index] = 0;
    }
    CloseSearch();
    FSOUND_Close();
}

const SoundSource Source = {InitSound, StartSoundPlayback, CloseSound, SetInputLevel,
                            UpdateMusic, StopMusic,        PlayMusic,  SkipTrack};

void Reset() {
    MusicStream = Stream::None;
    CloseSearch();
    NoMusic = 0;
    TrackGap = GapPasses;
}

}  // namespace musicplayer
