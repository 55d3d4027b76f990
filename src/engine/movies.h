#pragma once
#include <cstdint>

#include "engine/show.h"
#include "platform/movie/movie.h"
#include "platform/sound/sound.h"

// Movies of a slide: background movies play into BackgroundImages[0..1], texture movies into
// TextureImages[0..14], frame by frame by wall-clock time, each with an optional soundtrack (the
// movie's name with ".wav") playing while it is open.
struct MovieStream {
    double StartTime = 0;          // seconds since program start when the movie's clock started
    platform::movie::Stream* Stream = nullptr;
    platform::movie::StreamInfo Info{};
    uint8_t Ready = 0;             // the last open succeeded
    uint8_t StreamOpen = 0;        // the stream is held
    uint32_t StartFrame = 0;       // the played range, EndFrame exclusive
    uint32_t EndFrame = 0;
    int32_t Length = 0;            // frames
    char Name[show::NameBytes] = {};  // the path last given to Open
    uint8_t PlayOnce = 0;          // stop at the end instead of looping
    uint8_t Hold = 0;              // show StartFrame only
    uint8_t Reverse = 0;           // play backwards
    uint8_t SameFile = 0;          // the last open named the same path as the one before

    int32_t Open(const char* path);
    void Close();
    // Converts frame `frame` into texture slot `target` (kind 3) or background slot `target`
    // (kind 4); target -1 is the kind's scratch picture. 1 when a picture was stored.
    int32_t GetFrame(int kind, int target, int64_t frame, int unused = 0);
    // Picks the frame for the current time and converts it.
    int32_t PlayFrame(int target, int kind, int unused1 = 0, int unused2 = 0);
    // 3 (a texture-sized movie) or 4 (a 640-wide one) with a preview in PreviewTextures[0], or -1.
    int32_t LoadPreview(const char* path);
};

namespace movies {

constexpr int StreamCount = 18;  // [0], [1] background movies; [2..16] texture movies 0..14
extern MovieStream MovieStreams[StreamCount];

// Soundtracks by position p (-1..16), at index p + 1; position p plays on channel p + 1.
constexpr int SoundtrackPositions = 18;
extern platform::sound::Stream SoundtrackStreams[SoundtrackPositions];
extern uint8_t SoundtrackOpen[SoundtrackPositions];

// The frames shown for the name "CAMERA": nothing fills them, so they stay black.
extern uint16_t WebCamBackgroundFrame[640 * 480];
extern uint16_t WebCamTextureFrame[256 * 256];

bool PlaySoundtrackStream(const char* name, int position);
bool StopSoundtrackStream(int position);

void Reset();

}  // namespace movies

void MovieSystemInit();
void MovieSystemExit();
void ClearSoundtrackFlags();
void OpenSlideMovies();
void UpdateSlideMovies();
void CloseSlideMovies();
