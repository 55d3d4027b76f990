#include "musicplayer/musicplayer.h"

#include <cstdio>

#include "engine/media.h"
#include "engine/movies.h"
#include "engine/show.h"

namespace musicplayer {

using namespace platform::sound;

Stream MusicStream = Stream::None;
FolderSearch MusicSearch;
uint8_t MusicRescan = 1;
uint8_t NoMusic = 0;
uint8_t TrackChange = 0;
int32_t TrackGap = GapPasses;

namespace {

constexpr char Folder[] = "MUSIC\\";
constexpr char Mask[] = "*.mp3";
constexpr unsigned StreamMode = 0x130 | ModeOpenInBackground;  // 16-bit, mono, signed

constexpr int CannotClose = 0x2004;
constexpr int Mp3Failed = 0x2005;
constexpr int CannotStop = 0x2006;
constexpr int CannotPlay = 0x2007;

// 1 while the track change began a new search of the folder: when that one runs out too, nothing
// in the folder plays.
uint8_t SearchedAfresh = 0;
// 1 while the track change is start-up's: a folder with nothing that plays then leaves the show
// silent rather than ending the run.
uint8_t StartingUp = 0;

// Ends the search, and the listing it waits for; the next track then comes from a new one.
void CloseSearch() {
    if (MusicSearch.listing != Listing::None) CloseListing(MusicSearch.listing);
    MusicSearch = FolderSearch{};
    MusicRescan = 1;
}

// Closes MusicStream, whatever its state.
void CloseStream() {
    if (MusicStream == Stream::None) return;
    FSOUND_Stream_Close(MusicStream);
    MusicStream = Stream::None;
}

// Starts opening the search's names from the next one on until one is taken in.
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
    if (MusicSearch.listing == Listing::None) {
        std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "%s%s", Folder, Mask);
        CloseSearch();
        SearchedAfresh = 1;
        // Folders and other entries too, so that each one named "*.mp3" is said once to be passed
        // over.
        MusicSearch.listing = ListFolder(Folder, Mask);
        if (MusicSearch.listing == Listing::None) return false;
    }
    std::vector<std::string> names;
    const int listed = GetListing(MusicSearch.listing, names);
    if (listed == StreamOpening) return false;
    CloseListing(MusicSearch.listing);
    MusicSearch.listing = Listing::None;
    if (listed != StreamReady || names.empty()) return false;
    MusicSearch.names = std::move(names);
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

namespace {

enum class Search { Waiting, Ready, NothingPlays };

// Starts opening the next file of the folder as MusicStream: the rest of the folder, then the
// folder again from its first file once it has been listed. Waiting while a file opens or the
// folder is being listed; NothingPlays when neither has a file left.
Search OpenNextFile() {
    if (MusicSearch.listing == Listing::None) {
        if (OpenNextTrack()) return Search::Waiting;
        if (SearchedAfresh) return Search::NothingPlays;
    }
    if (OpenFirstTrack()) return Search::Waiting;
    return MusicSearch.listing != Listing::None ? Search::Waiting : Search::NothingPlays;
}

// One step of the look for the next track: where the open of MusicStream stands (a new one
// started when there is none), Ready or Waiting for the decoder. A file found not to play (named
// then on standard error) costs no further pass: the next one starts opening at once, and the
// next step asks after it. So a step asks after one file at most (without the decoder's threads,
// that is where it is checked and its header read) and never waits for one, nor for the folder's
// listing.
Search LookForTrack() {
    if (MusicStream == Stream::None) {
        const Search started = OpenNextFile();
        if (MusicStream == Stream::None) return started;
    }
    switch (FSOUND_Stream_GetOpenState(MusicStream)) {
    case StreamReady:
        return Search::Ready;
    case StreamOpening:
        return Search::Waiting;
    default:
        break;
    }
    CloseStream();
    return OpenNextFile();
}

// Plays the track found at a track change, from its start.
int PlayFoundTrack() {
    if (!ui::OutputFrozen && ui::QuitRequest == 0) {
        if (FSOUND_Stream_Stop(MusicStream) == -1) return CannotStop;
        FSOUND_Stream_SetPosition(MusicStream, 0);
        if (FSOUND_Stream_Play(0, MusicStream) == -1) return CannotPlay;
    }
    return 0;
}

// Nothing in the folder plays: at start-up the show runs silent.
void NoTrackAtStart() {
    CloseStream();
    CloseSearch();
    TrackChange = 0;
    StartingUp = 0;
    NoMusic = 1;
}

}  // namespace

int InitSound() {
    if (FSOUND_GetVersion() != 3.6f) return 0x2001;
    FSOUND_SetMixer(7);
    FSOUND_SetDriver(-1);
    FSOUND_SetOutput(2);
    if (!FSOUND_Init(44100, 24, 0)) {
        FSOUND_Close();
        return 0x2002;
    }
    // Only a folder in which nothing plays leaves the show silent; the first file is opening
    // while the start-up prompt waits.
    NoMusic = 0;
    TrackChange = 1;
    StartingUp = 1;
    SearchedAfresh = 0;
    // Without the decoder's thread, this reads the first file at once.
    if (LookForTrack() == Search::NothingPlays) NoTrackAtStart();
    return 0;
}

int StartSoundPlayback() {
    if (NoMusic) return 0;
    const Search found = LookForTrack();
    if (found == Search::NothingPlays) NoTrackAtStart();
    if (found != Search::Ready) return 0;
    TrackChange = 0;
    StartingUp = 0;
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
    if (NoMusic) return 0;
    if (!TrackChange) {
        if (!ui::OutputFrozen && !FSOUND_IsPlaying(0)) {
            if (MusicStream != Stream::None && FSOUND_Stream_Stop(MusicStream) == -1) return CannotClose;
            --TrackGap;
        }
        if (TrackGap >= 1) return 0;

        TrackGap = GapPasses;
        if (MusicStream != Stream::None) {
            if (FSOUND_Stream_Stop(MusicStream) == -1) return CannotStop;
            const int8_t closed = FSOUND_Stream_Close(MusicStream);
            MusicStream = Stream::None;
            if (closed == -1) return CannotClose;
        }
        TrackChange = 1;
        SearchedAfresh = 0;
    }

    // The rest of the folder, then the folder again from its first file: only a whole pass
    // without a playable file ends the music.
    switch (LookForTrack()) {
    case Search::Waiting:
        return 0;
    case Search::NothingPlays:
        if (StartingUp) {
            NoTrackAtStart();
            return 0;
        }
        TrackChange = 0;
        ui::OutputFrozen = 1;
        return Mp3Failed;
    case Search::Ready:
        break;
    }
    TrackChange = 0;
    StartingUp = 0;
    return PlayFoundTrack();
}

void StopMusic() {
    if (MusicStream != Stream::None && !TrackChange) FSOUND_Stream_Stop(MusicStream);
}

void PlayMusic() {
    if (MusicStream != Stream::None && !TrackChange) FSOUND_Stream_Play(0, MusicStream);
}

// During a track change the press asks for nothing more: the track the change finds plays from its
// start.
void SkipTrack() {
    if (!TrackChange) TrackGap = -1;
}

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
    TrackChange = 0;
    SearchedAfresh = 0;
    StartingUp = 0;
    TrackGap = GapPasses;
}

}  // namespace musicplayer
