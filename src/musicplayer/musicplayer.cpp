#include "musicplayer/musicplayer.h"

#include <cstdio>

#include "engine/media.h"
#include "engine/movies.h"
#include "engine/show.h"
#include "platform/clock/clock.h"

namespace musicplayer {

using namespace platform::sound;

Stream MusicStream = Stream::None;
FolderSearch MusicSearch;
uint8_t MusicRescan = 1;
uint8_t NoMusic = 0;
uint8_t TrackChange = 0;
int32_t TrackGap = GapPasses;
OpenedTrack OpenedTracks[MaxOpenedTracks];

namespace {

constexpr char Folder[] = "MUSIC\\";
constexpr char Mask[] = "*.mp3";
constexpr unsigned StreamMode = 0x130;  // 16-bit, mono, signed

constexpr int CannotClose = 0x2004;
constexpr int Mp3Failed = 0x2005;
constexpr int CannotStop = 0x2006;
constexpr int CannotPlay = 0x2007;

// 1 while the track change began a new search of the folder: when that one runs out too, nothing
// in the folder plays, unless a file failed for the moment.
uint8_t SearchedAfresh = 0;
// 1 when, since the folder was last listed, a file's open failed for an error of the moment (a read
// error, no memory, no stream slot), or the listing found no listing slot or could not read the
// folder for the moment: the file may play when asked again, so a search that runs out is begun
// again rather than ending the music, at most once a RetryMs.
uint8_t FailedForNow = 0;
uint32_t ListedAt = 0;  // platform::clock::Milliseconds() when the folder was last listed
constexpr uint32_t RetryMs = 1000;
// 1 while the track change is start-up's: a folder with nothing that plays then leaves the show
// silent rather than ending the run.
uint8_t StartingUp = 0;
// Counts the track changes; an opened track asked for by the current one carries its number.
uint32_t SearchNumber = 1;
uint64_t TracksAsked = 0;  // orders the opened tracks
bool FileAsked = false;    // the last step of the search asked for a file
bool JoinedKept = false;   // and it was open already

// Ends the search, and the listing it waits for; the next track then comes from a new one.
void CloseSearch() {
    if (MusicSearch.listing != Listing::None) CloseListing(MusicSearch.listing);
    MusicSearch = FolderSearch{};
    MusicRescan = 1;
}

void CloseTrack(OpenedTrack& track) {
    if (track.stream != Stream::None) FSOUND_Stream_Close(track.stream);
    track = OpenedTrack{};
}

// The opened track of this name, or null.
OpenedTrack* FindOpened(const std::string& name) {
    for (OpenedTrack& track : OpenedTracks)
        if (track.stream != Stream::None && track.name == name) return &track;
    return nullptr;
}

// The track found plays: the next track change goes on from the file after it, so that the files
// passed over since (asked for beside it, and kept) come next, in turn.
void GoOnAfter(const std::string& name) {
    for (size_t index = 0; index < MusicSearch.names.size(); ++index)
        if (MusicSearch.names[index] == name) MusicSearch.next = index + 1;
}

// A free place, or else the place of the track asked for longest ago, which is closed: a track kept
// from an earlier track change, or of this change's, all slow by then (the next file is asked for
// only once the last one is), the one slow the longest. A track closed while still opening leaves
// its reader behind, in its storage call until it returns; the sound layer bounds how many readers
// have not answered.
OpenedTrack& PlaceForTrack() {
    OpenedTrack* place = nullptr;
    for (OpenedTrack& track : OpenedTracks) {
        if (track.stream == Stream::None) return track;
        if (!place || track.asked < place->asked) place = &track;
    }
    CloseTrack(*place);
    return *place;
}

// Starts opening `name` for the current search, or takes it into the search where it is open
// already (opened ahead by an earlier search, and kept for its turn). False when no stream could be
// had (every stream slot taken, or no memory): the file is tried again at its next turn.
bool AskForTrack(const std::string& name) {
    std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "%s%s", Folder, name.c_str());
    if (OpenedTrack* kept = FindOpened(name)) {
        kept->search = SearchNumber;
        kept->asked = ++TracksAsked;
        FileAsked = JoinedKept = true;
        return true;
    }
    OpenedTrack& place = PlaceForTrack();
    const Stream stream = FSOUND_Stream_OpenFile(media::PathBuffer, StreamMode, 0);
    if (stream == Stream::None) {
        FailedForNow = 1;
        return false;
    }
    place = OpenedTrack{name, stream, SearchNumber, ++TracksAsked};
    FileAsked = true;
    return true;
}

// Asks for the search's names from the next one on until one is asked for.
bool OpenFromSearch() {
    while (MusicSearch.next < MusicSearch.names.size()) {
        const std::string& name = MusicSearch.names[MusicSearch.next++];
        // "MUSIC\", the name and the terminator must fit the buffer; a longer name is passed over.
        if (sizeof Folder - 1 + name.size() + 1 > sizeof media::PathBuffer) continue;
        if (AskForTrack(name)) return true;
    }
    return false;
}

}  // namespace

bool OpenFirstTrack() {
    if (MusicRescan != 1) return false;
    if (MusicSearch.listing == Listing::None) {
        CloseSearch();
        SearchedAfresh = 1;
        FailedForNow = 0;
        ListedAt = platform::clock::Milliseconds();
        // Folders and other entries too, so that each one named "*.mp3" is said once to be passed
        // over.
        MusicSearch.listing = ListFolder(Folder, Mask);
        if (MusicSearch.listing == Listing::None) {
            FailedForNow = 1;  // every listing slot taken
            return false;
        }
    }
    std::vector<std::string> names;
    const int listed = GetListing(MusicSearch.listing, names);
    if (listed == StreamOpening) return false;
    CloseListing(MusicSearch.listing);
    MusicSearch.listing = Listing::None;
    if (listed == StreamFailedForNow) FailedForNow = 1;  // the folder's storage failed; listed again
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

// Asks for the next file of the folder: the rest of the folder, then the folder again from its
// first file once it has been listed. Waiting while one was asked for or the folder is being
// listed; NothingPlays when neither has a file left. When a file failed for the moment since the
// folder was last listed, a search that runs out is Waiting instead, and the folder is listed and
// tried again RetryMs after it was last listed.
Search AskForNextFile() {
    if (MusicSearch.listing == Listing::None) {
        if (OpenNextTrack()) return Search::Waiting;
        if (SearchedAfresh) {
            if (!FailedForNow) return Search::NothingPlays;
            if (platform::clock::Milliseconds() - ListedAt < RetryMs) return Search::Waiting;
        }
    }
    if (OpenFirstTrack()) return Search::Waiting;
    return MusicSearch.listing != Listing::None || FailedForNow ? Search::Waiting : Search::NothingPlays;
}

// One step of the look for the next track. The folder plays in turn: a track change asks for the
// files after the last track one at a time, in folder order, and the first of them to be ready
// plays. Each step first takes what the opens asked for have found:
// - a file found not to play (named then on standard error) is dropped; one that failed for the
//   moment is dropped too, and asked for afresh at its next turn;
// - of this change's tracks that are ready, the first asked for (the first in turn) becomes
//   MusicStream (Ready), whichever answered first. A track an earlier change asked for is not
//   played out of its turn: it is kept, open or still opening, until its file's turn comes in a
//   later round, when the change takes it as it is and, when it is ready, plays it at once.
// When none of this change's opens is under way, or the last one asked for is slow (its storage
// answers late or not at all: OpenIsSlow), the next file is asked for, so a file that does not
// answer keeps the music waiting the storage wait and no longer, however many there are: where
// every place is taken, one gives its place up (PlaceForTrack). Slowness is never taken for
// failure: only a search that finds no file left in the folder, every one missing, refused or not
// sound, is NothingPlays. A step never waits for a file, nor for the folder's listing, and asks
// after a file it has just asked for only on the next step (without reader threads, that is where
// its storage calls are made).
Search LookForTrack() {
    bool refused = false;  // a file was found not to play in this step
    for (;;) {
        OpenedTrack* ready = nullptr;
        OpenedTrack* last = nullptr;
        int underWay = 0;
        for (OpenedTrack& track : OpenedTracks) {
            if (track.stream == Stream::None) continue;
            const int state = FSOUND_Stream_GetOpenState(track.stream);
            if (state == StreamFailed || state == StreamFailedForNow) {
                if (state == StreamFailedForNow) FailedForNow = 1;
                CloseTrack(track);
                refused = true;
                continue;
            }
            if (track.search != SearchNumber) continue;
            if (state == StreamReady && (!ready || track.asked < ready->asked)) ready = &track;
            if (state == StreamOpening && (!last || track.asked > last->asked)) last = &track;
            underWay += state == StreamOpening;
        }
        if (ready) {
            std::snprintf(media::PathBuffer, sizeof media::PathBuffer, "%s%s", Folder, ready->name.c_str());
            MusicStream = ready->stream;
            GoOnAfter(ready->name);
            *ready = OpenedTrack{};
            return Search::Ready;
        }
        if (underWay > 0 && !OpenIsSlow(last->stream)) return Search::Waiting;
        FileAsked = JoinedKept = false;
        if (AskForNextFile() == Search::NothingPlays) return underWay > 0 ? Search::Waiting : Search::NothingPlays;
        // The file just asked for is asked after at once, unless one was found not to play in
        // this step already; a track kept from an earlier search is asked after in any case.
        if (!FileAsked || (refused && !JoinedKept)) return Search::Waiting;
    }
}

// Plays the track found at a track change. It was never played: it starts from its first frame,
// with what its reader has decoded ahead of it meanwhile.
int PlayFoundTrack() {
    if (!ui::OutputFrozen && ui::QuitRequest == 0) {
        if (FSOUND_Stream_Stop(MusicStream) == -1) return CannotStop;
        if (FSOUND_Stream_Play(0, MusicStream) == -1) return CannotPlay;
    }
    return 0;
}

void CloseOpenedTracks() {
    for (OpenedTrack& track : OpenedTracks) CloseTrack(track);
}

// Nothing in the folder plays: at start-up the show runs silent.
void NoTrackAtStart() {
    CloseOpenedTracks();
    CloseSearch();
    TrackChange = 0;
    StartingUp = 0;
    NoMusic = 1;
}

// A new track change: the search's tracks are those asked for from here on.
void BeginTrackChange() {
    TrackChange = 1;
    SearchedAfresh = 0;
    ++SearchNumber;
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
    StartingUp = 1;
    BeginTrackChange();
    // Without reader threads, this reads the first file at once.
    if (LookForTrack() == Search::NothingPlays) NoTrackAtStart();
    return 0;
}

int StartSoundPlayback() {
    if (NoMusic) return 0;
    const Search found = MusicStream != Stream::None ? Search::Ready : LookForTrack();
    if (found == Search::NothingPlays) NoTrackAtStart();
    if (found != Search::Ready) return 0;
    TrackChange = 0;
    StartingUp = 0;
    if (FSOUND_Stream_Play(0, MusicStream) == -1) {
        // The library is closed with the stream in it: from here on nothing plays.
        FSOUND_Close();
        MusicStream = Stream::None;
        for (OpenedTrack& track : OpenedTracks) track = OpenedTrack{};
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
        BeginTrackChange();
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
    CloseOpenedTracks();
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
    for (OpenedTrack& track : OpenedTracks) track = OpenedTrack{};
    CloseSearch();
    NoMusic = 0;
    TrackChange = 0;
    SearchedAfresh = 0;
    FailedForNow = 0;
    ListedAt = 0;
    StartingUp = 0;
    SearchNumber = 1;
    TrackGap = GapPasses;
}

}  // namespace musicplayer
