#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The sound calls the programs make: the output device, recording into a looping sample, channels
// playing samples and file streams, a chain of DSP units over every mixed block, and the spectrum
// of the mix. One function per call, with the arguments, results and failure values the programs
// rely on.
//
// Every call runs on the program thread, except FSOUND_GetMixer, FSOUND_DSP_GetBufferLength and
// FSOUND_DSP_GetBufferLengthTotal, which DSP callbacks also call on the mixing thread. Before
// FSOUND_Init, after FSOUND_Close and on a null or stale handle every call fails harmlessly.
//
// Inside: a mixing thread mixes fixed blocks of BlockFrames stereo frames at 44100 Hz, runs the
// DSP units over them in priority order, then the FFT unit, then hands them to the device. Each
// file stream has a reader thread of its own, which makes every storage call of the stream (the
// name resolved, the file checked, opened, its header read, the file decoded into a lock-free FIFO
// and sought, then closed) so the program thread never waits on a file and no stream's storage
// holds another stream; the mixing thread never decodes, reads a file or allocates. A folder
// listing has a reader of its own too.
namespace platform::sound {

// Handles; None (0) is no object. A handle stays valid until its object is freed or the library
// closed; after that it is stale and every call given it fails.
enum class Sample : int32_t { None = 0 };
enum class Stream : int32_t { None = 0 };
enum class DspUnit : int32_t { None = 0 };

// A DSP unit's callback, called on the mixing thread once per mixed block: the dry mix, the
// buffer handed down the chain (both interleaved stereo int16), the block length in frames and the
// unit's user value. It returns the buffer to hand on; null hands on the one it was given.
using DspCallback = void* (*)(void* mixBuffer, void* chainBuffer, int length, void* userData);

constexpr int MixRate = 44100;
constexpr int MaxChannels = 32;     // FSOUND_Init takes 1..MaxChannels
constexpr int BlockFrames = 1024;   // one mixed block: 23.2 ms
constexpr int RingBlocks = 4;       // FSOUND_DSP_GetBufferLengthTotal is this many blocks
constexpr int SpectrumBins = 512;   // FSOUND_DSP_GetSpectrum: bin i is i x 44100 / 1024 Hz
constexpr int FreeChannel = -1;     // FSOUND_PlaySound and FSOUND_Stream_Play: any free channel
constexpr int FloatMixer = 5;       // the mixer type whose blocks would hold floats; never used

// Sample and stream modes.
constexpr unsigned LoopOff = 0x01;
constexpr unsigned LoopNormal = 0x02;
constexpr unsigned Mode16Bits = 0x10;
constexpr unsigned ModeMono = 0x20;

// A reader whose stream or listing is closed while it is still in a storage call (a file on a
// hung network mount) is left behind: it ends when the call returns, and a late answer then goes
// nowhere. The bound counts the readers left behind and those of open streams and listings whose
// open or listing has not answered yet (closing one of these leaves it behind): while
// MaxStuckReaders are counted, no new reader is made: opens and listings wait, and once one has
// waited StorageWaitMs, standard error says so (once a process); they go on as soon as one reader
// counted answers. Only the reader of a stream that had opened, closed while a read of its hangs,
// is left behind past the bound, one a stream. No reader is waited for at FSOUND_Close.
// StorageWaitMs is also how long an open takes before OpenIsSlow says it is slow.
constexpr int StorageWaitMs = 3000;
constexpr int MaxStuckReaders = 8;

// FSOUND_GetError codes (the programs print their texts).
enum Error : int {
    ErrNone = 0,
    ErrBusy = 1,            // not allowed after FSOUND_Init
    ErrUninitialized = 2,   // FSOUND_Init was not called
    ErrInit = 3,            // the output device could not be opened
    ErrPlay = 5,
    ErrFileNotFound = 9,
    ErrFileFormat = 10,
    ErrFileBad = 11,        // the file could not be read this time (a read error of its storage)
    ErrMemory = 12,
    ErrInvalidParam = 14,
    ErrChannelAlloc = 16,
    ErrRecord = 17,         // no recording device
};

// Set-up and shutdown.
float FSOUND_GetVersion();                  // 3.6
bool FSOUND_SetMixer(int mixer);            // before FSOUND_Init; FloatMixer is refused
int FSOUND_GetMixer();                      // never FloatMixer: blocks are always int16
bool FSOUND_SetDriver(int driver);          // before FSOUND_Init; -1 the default device
bool FSOUND_SetOutput(int output);          // before FSOUND_Init; every output is the device
// Opens the default output device and starts mixing; mixRate must be 44100. False when there
// is no device or the library is already started.
bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags);
void FSOUND_Close();                        // stops everything and frees every object
// Lets go of the sound server at the end of the program, ahead of FSOUND_Close and whatever may
// wait before it: the streams and the connection close, and the client library's thread stops, so
// nothing of the program holds the device or shows on the server while the process may still
// linger (a thread asleep in the kernel). The mixing thread, still running, plays into nothing at
// the pace of the clock until FSOUND_Close; FSOUND_Init afterwards connects afresh. Nothing
// without a connection to the server.
void LetGoOfServer();
int FSOUND_GetError();                      // the last failure's Error
// Whether the last FSOUND_Init failed because a thread it needs could not be made (a full pids
// cgroup): the thread, as a message names it ("the thread that mixes the sound"), and the error
// number (0 when the library that makes it gives none); thread is null when that was not why.
// Whatever FSOUND_Init had started is stopped again, no thread of it left to join.
struct ThreadNotMade {
    const char* thread = nullptr;
    int error = 0;
};
ThreadNotMade InitThreadNotMade();

// Samples: 16-bit mono, 44100 Hz. Index -1 takes a free slot; an index in use replaces its sample.
Sample FSOUND_Sample_Alloc(int index, int length, unsigned mode, int defaultFrequency, int defaultVolume,
                           int defaultPan, int defaultPriority);
bool FSOUND_Sample_SetLoopPoints(Sample sample, int loopStart, int loopEnd);  // loopEnd exclusive
bool FSOUND_Sample_SetMode(Sample sample, unsigned mode);                      // LoopOff or LoopNormal
// Records the default input device into the sample from its start, wrapping at its end when
// looping, else stopping there. A channel playing the sample while it records plays the newest
// recorded block, so the mix follows the input with one block of delay.
bool FSOUND_Record_StartSample(Sample sample, bool loop);
bool FSOUND_Record_Stop();

// Channels. The channel played on, or -1.
int FSOUND_PlaySound(int channel, Sample sample);
bool FSOUND_StopSound(int channel);
bool FSOUND_IsPlaying(int channel);         // false once the channel has fallen silent
// 0..255: scales what the output device plays, after the DSP units and the FFT unit, which
// always see the unscaled mix.
void FSOUND_SetSFXMasterVolume(int volume);

// DSP units. A new unit is inactive. FSOUND_DSP_Free waits while the unit's callback runs, so
// once it returns the callback never runs again.
DspUnit FSOUND_DSP_Create(DspCallback callback, int priority, void* userData);
bool FSOUND_DSP_SetActive(DspUnit unit, bool active);
void FSOUND_DSP_Free(DspUnit unit);          // the FFT unit cannot be freed
DspUnit FSOUND_DSP_GetFFTUnit();
// 512 magnitudes of the latest 1024 mono samples that passed the active FFT unit, or null while
// the FFT unit is off or the library is not started. The array belongs to the library and stays
// readable for the life of the process.
const float* FSOUND_DSP_GetSpectrum();
int FSOUND_DSP_GetBufferLength();            // BlockFrames
int FSOUND_DSP_GetBufferLengthTotal();       // BlockFrames x RingBlocks

// File streams (WAV, MP3 and whatever else the decoder reads), resampled to 44100 Hz. The name is
// a program file name, resolved under the stage folder. Streams play once.
//
// FSOUND_Stream_OpenFile returns at once, having made no storage call: the stream's reader opens
// the file, however long its storage takes to answer, and FSOUND_Stream_GetOpenState tells when it
// is known whether the file plays. The mode is not used. None only before FSOUND_Init, when every
// stream slot is taken or when there is no memory for the stream.
//
// A file that is there but gives no stream (empty, a folder, a FIFO or a device, a link that
// leads to no file, its reading refused, not a sound file the decoder reads, too many channels;
// not an error of the moment, see FSOUND_Stream_GetOpenState) is named on
// standard error with the reason, once. It is remembered by its path and its stamp (size,
// modification and change times, device and inode) until FSOUND_Close: opened again unchanged, it
// is refused without being read again; changed in any way (rewritten, its permissions changed,
// another file put at its name), it is tried again. A file is opened so that nothing at its name
// can hold the open, and read only when what was opened is a regular file.
//
// When no thread can be had for a reader, standard error says so once for the stream, naming the
// file, and the stream is still opening meanwhile: the reader is tried again at a later call of the
// program thread (FSOUND_Stream_OpenFile, _GetOpenState, _Play, _Stop, _SetPosition, _Close,
// ListFolder, GetListing, FSOUND_IsPlaying, FSOUND_DSP_GetSpectrum), no sooner than a quarter of
// a second after the last try, so a thread shortage costs a few tries a second at most.
Stream FSOUND_Stream_OpenFile(const char* name, unsigned mode, int length);
// StreamReady; StreamOpening (however long that takes); StreamFailed when the file itself will
// not play: missing (ErrFileNotFound, nothing said) or giving no stream (ErrFileFormat, named then
// on standard error, or at its close when nobody asked before; the handle stays until closed), or
// when there is no such stream; or StreamFailedForNow when the open met an error of the moment
// (EIO, ENOMEM, EMFILE, ETIMEDOUT, ESTALE and the like, any error that says nothing of the file
// itself, or a file found shorter than its size while read): ErrMemory when memory was short,
// else ErrFileBad. Nothing is remembered of such a file: the caller closes the stream and may open
// the file again, and that open tries it afresh. Standard error names it with the error once
// while it keeps failing (again after it has once opened). A stream still opening can be played
// and sought: its channel is silent until its first chunk is decoded, and falls silent for good
// if the open fails. Playing or seeking a stream known to have failed fails. Without reader
// threads (the manual device without threads) the call makes the open's storage calls itself.
constexpr int StreamReady = 0;
constexpr int StreamOpening = -2;
constexpr int StreamFailed = -1;
constexpr int StreamFailedForNow = -3;
int FSOUND_Stream_GetOpenState(Stream stream);
// True while the stream is still opening StorageWaitMs after it was asked for: its storage is
// slow, or does not answer.
bool OpenIsSlow(Stream stream);
int8_t FSOUND_Stream_Stop(Stream stream);    // 1, or -1 on failure; keeps the position
// 1, or -1 on failure. Makes no storage call: the stream's reader closes the file once its call
// returns. A stream whose file gave no stream is named then on standard error, unless that was
// said already.
int8_t FSOUND_Stream_Close(Stream stream);
// In frames of the file. Never waits for the reader: the seek is asked for, and the reader
// carries it out between two reads. From the call on the stream's channel plays nothing of what
// was decoded before it; it plays from `frame` as soon as the first chunk from there is decoded.
// True once asked for; a frame the file does not have ends the stream (its channel falls silent).
bool FSOUND_Stream_SetPosition(Stream stream, unsigned frame);
int FSOUND_Stream_Play(int channel, Stream stream);             // the channel, or -1

// Folder listings made by reader threads, for a caller that must make no storage call itself
// (the music player's search): the names files::FindEntries gives, every entry of the folder whose
// name matches the mask, sorted. None before FSOUND_Init or when MaxListings are under way.
constexpr int MaxListings = 4;
enum class Listing : int32_t { None = 0 };
Listing ListFolder(const char* folder, const char* mask);
// StreamOpening while the folder is being listed, however long that takes; StreamReady once it
// has been, with the names copied into `names` (none for a folder that is missing or refused);
// StreamFailedForNow when reading the folder met an error of the moment (named on standard error
// once while it keeps failing): a new listing tries it afresh; StreamFailed for no such listing.
// Without reader threads the call lists the folder itself.
int GetListing(Listing listing, std::vector<std::string>& names);
void CloseListing(Listing listing);  // ends it; names that come later are dropped

// Backends, chosen while the library is closed (each call closes it first). The real one uses
// the system's default devices through the sound server's client library (PulseAudio, or
// PipeWire's PulseAudio service); when the server goes away during a run the show goes on
// silent, the loss reported once, and sound comes back when the server does. The manual one has a device that tests drive: without threads,
// ManualPump mixes blocks by hand; with threads, the mixing thread and the readers run as they do
// on a real device, the device taking a block every millisecond or so.
void UseReal();
void UseManual(bool threads = false);

// Manual device. The settings and the input queue are cleared by UseManual.
void ManualSetDevices(bool output, bool input);   // which devices exist (both by default)
// The devices go away (as when the sound server is lost) or come back, while the library runs.
void ManualSetDeviceGone(bool gone);
void ManualFeedInput(const int16_t* mono, int frames);  // frames the input device will deliver
// Without threads: finishes the opens in progress, decodes what the streams need, then mixes
// `blocks` blocks.
void ManualPump(int blocks);
const int16_t* ManualOutput();                     // the last block the device took (stereo)
int64_t ManualBlocksTaken();
// Makes FSOUND_DSP_GetSpectrum return a copy of these 512 values (while it would return any);
// null computes it again.
void ManualSetSpectrum(const float* bins);
// StorageWaitMs for this run instead (0: StorageWaitMs again); UseManual and UseReal set it back.
void ManualSetStorageWait(int milliseconds);
// While refused, no reader thread can be made (as when the process may start no more threads);
// UseManual and UseReal end it.
void ManualRefuseThreads(bool refused);
int ManualRefusedThreads();  // how many readers were refused a thread since refusing began
// Frames the stream has decoded ahead that its channel has not played yet.
int ManualBufferedFrames(Stream stream);
// How many times the stream's reader has found its buffer full (nothing to decode) and waited.
uint64_t ManualIdleRounds(Stream stream);
// How long a reader whose buffer is full waits before it looks again, unless woken sooner.
constexpr int ReaderIdleWaitMs = 10;
// With threads, the device takes a block every millisecond or so; in real time, every 23.2 ms, as
// a sound card does. UseManual sets it back.
void ManualRealTimeDevice(bool realTime);
// While held, every reader made waits before its first call until let go; UseManual and UseReal
// let them go. How many wait so; how many reader threads have not ended (of any run).
void ManualHoldReaders(bool held);
int ManualReadersHeld();
int ManualReadersRunning();
// The next `count` streams to open find no memory for their decoding buffers (0: none); UseManual
// and UseReal end it.
void ManualFailBuffers(int count);

}  // namespace platform::sound
