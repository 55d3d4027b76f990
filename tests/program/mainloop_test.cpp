#include <FL/Enumerations.H>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/catalogue.h"
#include "engine/movies.h"
#include "engine/screen.h"
#include "engine/showfiles.h"
#include "engine/show.h"
#include "harness.h"
#include "panel/panel.h"
#include "platform/dialogs/dialogs.h"
#include "platform/clock/clock.h"
#include "platform/debug/debug.h"
#include "platform/display/display.h"
#include "platform/files/files.h"
#include "platform/input/input.h"
#include "platform/quit/quit.h"
#include "platform/sound/sound.h"
#include "program/mainloop.h"
#include "program/startup.h"
#include "stagefolder.h"

namespace {

// A started program playing a show of 64 long slides (no pending page, no delay), ready for key
// commands.
struct ShowRunning : Harness {
    ShowRunning() {
        Start();
        for (int s = 0; s < show::SlideCount; ++s) {
            show::SlideEffect[s] = 0;
            show::SlideDuration[s] = 4000;
        }
        ui::PendingCommand = ui::NoCommand;
        ui::ActionDelay = 0;
    }
};

}  // namespace

TEST(Startup, PendingPanelPageOpensOnTheTenthPass) {
    Harness h;
    h.Start();
    EXPECT_EQ(ui::PendingCommand, 'S');
    h.RunPasses(9);
    EXPECT_EQ(ui::PanelActive, 0);
    h.RunPasses(1);
    EXPECT_EQ(ui::PanelActive, 1);
    EXPECT_EQ(panel::GetPanelPage(), 1);
    EXPECT_EQ(playback::PlaySpeed, playback::PauseSpeed);
    EXPECT_EQ(playback::GeneralSpeed, playback::NormalSpeed);
    EXPECT_EQ(ui::ActionDelay, 20.0f);
}

// Soundtrack flags left from an earlier run of the engine (a test, a restart) are cleared before
// anything can play.
TEST(Startup, ClearsTheSoundtrackFlags) {
    Harness h;
    std::memset(movies::SoundtrackOpen, 1, sizeof movies::SoundtrackOpen);
    h.Start();
    for (int p = 0; p < movies::SoundtrackPositions; ++p) EXPECT_EQ(movies::SoundtrackOpen[p], 0) << p;
}

// Started in a folder without Data\ the program says so in one line naming the folder, and runs.
TEST(Startup, AFolderWithoutDataIsNamedOnStandardError) {
    for (bool withData : {false, true}) {
        Harness h;
        if (withData) ::mkdir((h.Stage() + "/DATA").c_str(), 0755);  // any case will do
        testing::internal::CaptureStderr();
        h.Start();
        const std::string said = testing::internal::GetCapturedStderr();
        if (withData) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.find(h.Stage() + " has no Data folder"), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

TEST(Startup, PromptIsPresentedUntilTheRightClick) {
    Harness h;
    h.Start(Harness::SilentSource, 3);
    EXPECT_EQ(platform::display::HeadlessPresentCount(), 2 + 8 + 3);  // loading, stages, wait
    // The wait presented the panel surface with the prompt in white at (436, 471).
    const uint16_t* shown = platform::display::HeadlessFrame();
    int white = 0;
    for (int y = 471; y < 480; ++y)
        for (int x = 436; x < 640; ++x) white += shown[y * 640 + x] == 0xFFFF;
    EXPECT_GT(white, 100);
    EXPECT_EQ(shown[0], 0);
}

TEST(KeyCommands, PlaySpeedStopsAtPauseAndAtFastest) {
    struct Case { int start; int key; int want; };
    const Case cases[] = {{16, FL_KP + '-', 17}, {17, FL_KP + '-', 17}, {8, FL_KP + '-', 9},
                          {2, FL_KP + '+', 1},   {1, FL_KP + '+', 1},   {9, FL_KP + '+', 8}};
    for (const Case& c : cases) {
        ShowRunning h;
        playback::PlaySpeed = c.start;
        h.HoldKey(c.key).RunPasses(1);
        EXPECT_EQ(playback::PlaySpeed, c.want) << "from " << c.start;
        EXPECT_EQ(ui::ActionDelay, 20.0f);
    }
}

TEST(KeyCommands, SlideKeysWrapAndRestartTheSlide) {
    struct Case { int start; int key; int want; };
    const Case cases[] = {{63, FL_Page_Up, 0}, {5, FL_Right, 6},  {0, FL_Page_Down, 63},
                          {5, FL_Left, 4},     {62, FL_Right, 63}};
    for (const Case& c : cases) {
        ShowRunning h;
        playback::CurrentSlide = playback::TextSlide = c.start;
        mainloop::ApplyKeyCommands();  // the key is not held yet: nothing happens
        EXPECT_EQ(playback::CurrentSlide, c.start);
        h.HoldKey(c.key);
        platform::input::Poll();
        mainloop::ApplyKeyCommands();
        EXPECT_EQ(playback::CurrentSlide, c.want) << "from " << c.start;
        EXPECT_EQ(playback::TextSlide, c.want);
        EXPECT_EQ(playback::SlideChanged, 1);
        EXPECT_EQ(ui::ActionDelay, 20.0f);
    }
}

TEST(KeyCommands, TwoHeldKeysTakeTurnsByDelay) {
    ShowRunning h;
    h.HoldKey(FL_Page_Up).HoldKey(FL_KP + '-').RunPasses(1);
    EXPECT_EQ(playback::CurrentSlide, 1);
    EXPECT_EQ(playback::PlaySpeed, 8);  // waits for the page key's delay
    h.ReleaseKey(FL_Page_Up).RunPasses(19);
    EXPECT_EQ(playback::PlaySpeed, 8);
    h.RunPasses(1);
    EXPECT_EQ(playback::PlaySpeed, 9);
    // A held key repeats each time its delay runs out.
    h.RunPasses(20);
    EXPECT_EQ(playback::PlaySpeed, 10);
}

TEST(KeyCommands, SpaceFreezesAndThawsWithItsOwnDelays) {
    ShowRunning h;
    h.RunPasses(1);
    const int presents = platform::display::HeadlessPresentCount();
    const float clock = playback::SlideClock;
    h.HoldKey(' ').RunPasses(1);
    EXPECT_EQ(ui::OutputFrozen, 1);
    EXPECT_EQ(ui::ActionDelay, 2000.0f);
    h.RunPasses(1999);
    EXPECT_EQ(ui::OutputFrozen, 1);
    EXPECT_EQ(platform::display::HeadlessPresentCount(), presents);  // nothing drawn while frozen
    EXPECT_EQ(playback::SlideClock, clock);                          // and the clock stands still
    h.RunPasses(1);
    EXPECT_EQ(ui::OutputFrozen, 0);
    EXPECT_EQ(ui::ActionDelay, 100.0f);
    h.ReleaseKey(' ').RunPasses(1);
    EXPECT_GT(platform::display::HeadlessPresentCount(), presents);
}

TEST(KeyCommands, ShiftEscapeQuitsEvenWhileFrozenOrDelayed) {
    struct Case { bool frozen; float delay; bool panel; };
    const Case cases[] = {{false, 0, false}, {true, 2000, false}, {false, 15, true}};
    for (const Case& c : cases) {
        ShowRunning h;
        if (c.panel) h.HoldKey('s').RunPasses(1).ReleaseKey('s');
        ui::OutputFrozen = c.frozen;
        ui::ActionDelay = c.delay;
        h.HoldKey(FL_Escape).RunPasses(1);
        EXPECT_EQ(ui::QuitRequest, 0) << "plain Escape";
        h.HoldKey(FL_Shift_L).RunPasses(1);
        EXPECT_EQ(ui::QuitRequest, 1) << "frozen " << c.frozen << " panel " << c.panel;
    }
}

TEST(KeyCommands, BookmarksStoreAndRecallByModifierBank) {
    struct Case { int modifier; int bank; };
    const Case cases[] = {{FL_Shift_L, playback::BankShift}, {FL_Control_L, playback::BankControl},
                          {FL_Meta_L, playback::BankMeta},   {FL_Alt_L, playback::BankAlt},
                          {0, playback::BankPlain}};
    for (const Case& c : cases) {
        ShowRunning h;
        playback::CurrentSlide = 17;
        ui::BookmarkStoreMode = 1;
        if (c.modifier) h.HoldKey(c.modifier);
        h.HoldKey(FL_F + 5).RunPasses(1);
        for (int bank = 0; bank < playback::BookmarkBanks; ++bank)
            EXPECT_EQ(playback::SlideBookmarks[bank][4], bank == c.bank ? 17 : 0) << "bank " << bank;
        EXPECT_EQ(playback::SlideChanged, 0);  // storing does not restart the slide
        EXPECT_EQ(ui::ActionDelay, 2.0f);

        // Recall from the same bank after moving away, then from the plain bank (never stored: 0).
        h.ReleaseAll();
        playback::CurrentSlide = 3;
        ui::BookmarkStoreMode = 0;
        ui::ActionDelay = 0;
        if (c.modifier) h.HoldKey(c.modifier);
        h.HoldKey(FL_F + 5);
        platform::input::Poll();
        mainloop::ApplyKeyCommands();
        EXPECT_EQ(playback::CurrentSlide, 17);
        EXPECT_EQ(playback::SlideChanged, 1);
        if (c.modifier) {
            h.ReleaseKey(c.modifier);
            ui::ActionDelay = 0;
            platform::input::Poll();
            mainloop::ApplyKeyCommands();
            EXPECT_EQ(playback::CurrentSlide, 0);
        }
    }
}

TEST(KeyCommands, ScrollLockTogglesStoreMode) {
    ShowRunning h;
    h.HoldKey(FL_Scroll_Lock).RunPasses(1);
    EXPECT_EQ(ui::BookmarkStoreMode, 1);
    EXPECT_EQ(ui::ActionDelay, 10.0f);
    h.RunPasses(10);
    EXPECT_EQ(ui::BookmarkStoreMode, 0);
}

TEST(KeyCommands, BrowserArrowsPageWithinTheLimit) {
    struct Case { int first; int limit; int key; int want; };
    const Case cases[] = {{0, 8, FL_Down, 4}, {8, 8, FL_Down, 8}, {8, 8, FL_Up, 4}, {3, 8, FL_Up, 3}};
    for (const Case& c : cases) {
        ShowRunning h;
        panel::BrowserFirst = c.first;
        panel::BrowserLimit = c.limit;
        h.HoldKey(c.key).RunPasses(1);
        EXPECT_EQ(panel::BrowserFirst, c.want) << c.first << " " << c.key;
    }
}

TEST(PanelCommands, PagesOpenSwitchAndClose) {
    ShowRunning h;
    show::SlideEffect[0] = 3;
    playback::PlaySpeed = 5;
    h.HoldKey('e').RunPasses(1).ReleaseAll();
    EXPECT_EQ(ui::PanelActive, 1);
    EXPECT_EQ(panel::GetPanelPage(), 2);
    EXPECT_EQ(playback::GeneralSpeed, 5);
    EXPECT_EQ(playback::PlaySpeed, playback::PauseSpeed);
    EXPECT_GE(platform::input::CursorCounter(), 0);  // the panel shows the cursor

    h.RunPasses(20).HoldKey('s').RunPasses(1).ReleaseAll();
    EXPECT_EQ(panel::GetPanelPage(), 1);
    EXPECT_EQ(ui::ActionDelay, 20.0f);

    h.RunPasses(20).HoldKey('s').RunPasses(1).ReleaseAll();  // the page already open: no delay
    EXPECT_EQ(ui::ActionDelay, 0.0f);

    h.HoldKey('p').RunPasses(1).ReleaseAll();
    EXPECT_EQ(ui::PanelActive, 0);
    EXPECT_EQ(playback::PlaySpeed, 5);
    EXPECT_LT(platform::input::CursorCounter(), 0);
}

TEST(PanelCommands, ParamboxWaitsWhileTheSlideIsEmpty) {
    ShowRunning h;
    playback::SkipEmptySlides = 0;
    show::SlideEffect[0] = show::EmptySlide;
    ui::PendingCommand = 'E';
    h.RunPasses(3);
    EXPECT_EQ(ui::PanelActive, 0);
    EXPECT_EQ(ui::PendingCommand, 'E');
    show::SlideEffect[0] = 0;
    h.RunPasses(1);
    EXPECT_EQ(ui::PanelActive, 1);
    EXPECT_EQ(panel::GetPanelPage(), 2);
    EXPECT_EQ(ui::PendingCommand, ui::NoCommand);
}

TEST(PanelCommands, DoubleClickOnTheShowOpensAPage) {
    struct Case { int button; int clicks; uint8_t want; };
    const Case cases[] = {{1, 1, 'S'}, {3, 1, 'E'}, {1, 0, ui::NoCommand}, {3, 2, ui::NoCommand}};
    for (const Case& c : cases) {
        ShowRunning h;
        show::SlideEffect[0] = show::EmptySlide;  // so a pending 'E' stays visible
        h.Button(c.button, true).Clicks(c.clicks);
        ui::ActionDelay = 1;  // the first pass lowers it to 0 before the mouse is read
        h.RunPasses(1);
        EXPECT_EQ(ui::PendingCommand, c.want) << "button " << c.button << " clicks " << c.clicks;
    }
}

TEST(PanelCommands, ADepartureLeavesNoActionBehindTheShowsDoubleClick) {
    // The page is left for the show while a press is still pending: a Parambox knob held through
    // 'p' and let go in the show, or a page-1 button whose delay 'p' was waiting for. The next
    // double click on the show opens its page.
    struct Case { const char* name; int page; int x, y; int doubleClickButton; int want; };
    const Case cases[] = {
        {"knob, left double click", 2, 110, 435, 1, 1},
        {"knob, right double click", 2, 318, 435, 3, 2},
        {"page-1 button", 1, 530, 440, 1, 1},
        {"page-1 button, right double click", 1, 530, 440, 3, 2},
    };
    for (const Case& c : cases) {
        ShowRunning h;
        h.HoldKey(c.page == 1 ? 's' : 'e').RunPasses(1).ReleaseAll().RunPasses(25);
        ASSERT_EQ(panel::GetPanelPage(), c.page) << c.name;
        h.Mouse(c.x, c.y).Button(1, true).RunPasses(1);
        if (c.page == 1) h.Button(1, false);
        ASSERT_NE(ui::PanelAction, -1) << c.name;
        h.HoldKey('p').RunPasses(12).ReleaseAll().RunPasses(25);
        ASSERT_EQ(ui::PanelActive, 0) << c.name;
        for (int attempt = 0; attempt < 3 && ui::PanelActive == 0; ++attempt) {
            h.Button(c.doubleClickButton, true).Clicks(1).RunPasses(1).ReleaseAll().RunPasses(2);
        }
        EXPECT_EQ(ui::PanelActive, 1) << c.name;
        EXPECT_EQ(panel::GetPanelPage(), c.want) << c.name;
    }
}

// The pass that leaves a page with a button still down draws the show without it: a parameter
// linked to the left button stays where it rests with the button up, as in the passes after,
// instead of taking its held value for one frame. Pressed anew on the show, the button acts.
TEST(PanelCommands, ThePassThatLeavesAPageSeesNoHeldButton) {
    for (int page : {1, 2}) {
        ShowRunning h;
        show::ParamLink[0][0] = show::LinkBits::MouseBt1;
        h.HoldKey(page == 1 ? 's' : 'e').RunPasses(1).ReleaseAll().RunPasses(25);
        ASSERT_EQ(panel::GetPanelPage(), page);
        h.Mouse(5, 5).Button(1, true).RunPasses(25);
        h.HoldKey('p').RunPasses(1);
        ASSERT_EQ(ui::PanelActive, 0) << page;
        const int32_t atDeparture = show::ParamValue[0][0];
        h.ReleaseKey('p').RunPasses(1);
        const int32_t buttonUp = show::ParamValue[0][0];
        EXPECT_EQ(atDeparture, buttonUp) << "from page " << page;
        h.Button(1, false).RunPasses(1).Button(1, true).RunPasses(1);
        EXPECT_NE(show::ParamValue[0][0], buttonUp) << "from page " << page;
    }
}

// A departure whose save fails (here every write finds the disk full) leaves the show in memory newer than the file:
// the Parambox then opens on it instead of reading the file back, and the next save that succeeds
// writes the edits.
TEST(PanelCommands, TheParamboxAfterAFailedSaveKeepsTheEdits) {
    StageFolder stage;
    stage.Folder("Data");
    ShowRunning h;
    WritePattern("Data\\PREF.BIN");
    h.HoldKey('s').RunPasses(1).ReleaseAll().RunPasses(25);
    ASSERT_EQ(panel::GetPanelPage(), 1);
    show::SlideDuration[0] = 412;  // the edit on page 1
    platform::files::SetFailCall([](const char* call) { return std::strcmp(call, "pwrite") == 0 ? ENOSPC : 0; });
    testing::internal::CaptureStderr();
    h.HoldKey('e').RunPasses(1).ReleaseAll().RunPasses(25);
    platform::files::SetFailCall(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not save"), std::string::npos);
    ASSERT_EQ(panel::GetPanelPage(), 2);
    EXPECT_EQ(show::SlideDuration[0], 412);

    h.HoldKey('p').RunPasses(1).ReleaseAll();
    ASSERT_EQ(ui::PanelActive, 0);
    show::SlideDuration[0] = 1;
    ReadPattern("Data\\PREF.BIN");
    EXPECT_EQ(show::SlideDuration[0], 412);
}

// A quit while a Parambox knob holds the pointer parked puts it back where the press began, as
// leaving the page does.
TEST(PanelCommands, AQuitDuringAKnobDragPutsThePointerBack) {
    ShowRunning h;
    h.HoldKey('e').RunPasses(1).ReleaseAll().RunPasses(25);
    ASSERT_EQ(panel::GetPanelPage(), 2);
    h.Mouse(110, 435).Button(1, true).RunPasses(3);
    int x = 0, y = 0;
    platform::input::GetCursorPos(&x, &y);
    ASSERT_NE(std::make_pair(x, y), std::make_pair(110, 435)) << "the knob did not park the pointer";
    mainloop::Exit();
    platform::input::GetCursorPos(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(110, 435));
}

namespace {
int StopCalls, PlayCalls, SkipCalls, MusicResult;
int Succeed() { return 0; }
void Nothing() {}
void NothingLevel(int) {}
int UpdateMusic(int32_t) { return MusicResult; }
void StopMusic() { ++StopCalls; }
void PlayMusic() { ++PlayCalls; }
void SkipTrack() { ++SkipCalls; }
const SoundSource MusicSource = {Succeed, Succeed, Nothing, NothingLevel, UpdateMusic, StopMusic, PlayMusic, SkipTrack};
}  // namespace

TEST(MusicHooks, SpaceAndBackSpaceDriveTheMusic) {
    StopCalls = PlayCalls = SkipCalls = MusicResult = 0;
    Harness h;
    h.Start(MusicSource);
    ui::PendingCommand = ui::NoCommand;
    ui::ActionDelay = 0;
    h.HoldKey(FL_BackSpace).RunPasses(1).ReleaseAll();
    EXPECT_EQ(SkipCalls, 1);
    h.RunPasses(20).HoldKey(' ').RunPasses(1).ReleaseAll();
    EXPECT_EQ(StopCalls, 1);
    ui::ActionDelay = 0;
    h.HoldKey(' ').RunPasses(1).ReleaseAll();
    EXPECT_EQ(PlayCalls, 1);
}

namespace {
int LevelSet;
void RecordLevel(int level) { LevelSet = level; }
const SoundSource LevelSource = {Succeed, Succeed, Nothing, RecordLevel, nullptr, nullptr, nullptr, nullptr};
}  // namespace

TEST(PanelCommands, InputMeterSetsTheRunningSourcesLevel) {
    LevelSet = -1;
    Harness h;
    h.Start(LevelSource).RunUntilPanelOpen().RunPasses(25);
    h.Mouse(360, 270).Button(3, true).RunPasses(1).Button(3, false);
    EXPECT_EQ(LevelSet, 252);
}

namespace {
// A music source on the manual device with its threads, as musicstage runs on a real one. Its
// tick edits the show, then fails.
int ThreadedInit() {
    platform::sound::UseManual(true);
    return platform::sound::FSOUND_Init(44100, 24, 0) ? 0 : 0x2002;
}
int CloseCalls;
void CloseThreaded() {
    ++CloseCalls;
    platform::sound::FSOUND_Close();
}
int EditThenFail(int32_t) {
    show::SlideDuration[3] = 321;
    return 0x2005;
}
const SoundSource FailingMusic = {ThreadedInit, Succeed, CloseThreaded, NothingLevel, EditThenFail, StopMusic, PlayMusic, SkipTrack};
}  // namespace

// A music error ends the run through the exit steps: the sound's threads are stopped and the
// working show, edit included, is saved before the message.
TEST(ErrorPaths, MusicErrorSavesTheShowAndStopsTheSoundFirst) {
    StageFolder stage;
    stage.Folder("Data");
    CloseCalls = 0;
    {
        Harness h;
        h.Button(3, true);
        EXPECT_EQ(mainloop::Main(FailingMusic), -1);
        EXPECT_EQ(platform::dialogs::HeadlessLastText(), "MP3 Failed !");
        EXPECT_EQ(CloseCalls, 1);
        const int64_t blocks = platform::sound::ManualBlocksTaken();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(platform::sound::ManualBlocksTaken(), blocks) << "the mixing thread still runs";
    }
    show::Reset();
    ReadPattern("Data\\PREF.BIN");
    EXPECT_EQ(show::SlideDuration[3], 321);
}

// A toolkit that ends the process from inside its error handler (as Xlib does when the X server
// goes away) leaves through exit(): the show is still saved and the sound threads stopped, so
// the process ends with the handler's status, not an abort.
namespace {
int ExitFromTheLoop(int32_t) { std::exit(1); }
const SoundSource ExitingMusic = {ThreadedInit, Succeed, CloseThreaded, NothingLevel, ExitFromTheLoop, StopMusic, PlayMusic, SkipTrack};
}  // namespace

TEST(ErrorPaths, ExitFromInsideTheLoopSavesAndStopsTheThreads) {
    StageFolder stage;
    stage.Folder("Data");
    EXPECT_EXIT(
        {
            Harness h;
            h.Button(3, true);
            mainloop::Main(ExitingMusic);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_TRUE(stage.Exists("Data/PREF.BIN"));
}

// SIGTERM (as SIGINT and SIGHUP) is the quit key: even at the prompt, the exit steps run.
TEST(ErrorPaths, QuitSignalRunsTheExitSteps) {
    StageFolder stage;
    stage.Folder("Data");
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::unlink((stage.root + "/Data/PREF.BIN").c_str());
        Harness h;
        std::signal(signal, SIG_DFL);  // caught even where the tests started with it ignored
        mainloop::QuitOnSignals();
        platform::quit::SendAndWait(signal);
        EXPECT_TRUE(platform::quit::Requested());
        EXPECT_EQ(mainloop::Main(Harness::SilentSource), 0) << signal;  // no right click needed
        EXPECT_TRUE(stage.Exists("Data/PREF.BIN")) << signal;
        std::signal(signal, SIG_DFL);
    }
}

// A quit that comes in the middle of a pass, as one that closes a dialog the pass opened, ends the
// loop with that pass: the exit steps run before another pass.
namespace {
int MusicTicks;
int QuitOnTheThirdTick(int32_t) {
    if (++MusicTicks == 3) platform::quit::SendAndWait(SIGTERM);
    return 0;
}
const SoundSource QuittingMusic = {Succeed, Succeed, Nothing, NothingLevel, QuitOnTheThirdTick, StopMusic, PlayMusic, SkipTrack};
}  // namespace

TEST(ErrorPaths, QuitDuringAPassEndsTheLoopWithThatPass) {
    StageFolder stage;
    stage.Folder("Data");
    MusicTicks = 0;
    Harness h;
    h.Button(3, true);
    mainloop::QuitOnSignals();
    EXPECT_EQ(mainloop::Main(QuittingMusic), 0);
    EXPECT_EQ(MusicTicks, 3);
    EXPECT_TRUE(stage.Exists("Data/PREF.BIN"));
}

// The text the quit's bound says before it ends the program is left from the end of start-up until
// the exit steps have written the working show, on the normal end and on the error path alike:
// none during start-up, with nothing edited yet; still there when the running effect leaves just
// before the write; taken back once the show is written, by the time the sound closes. On the
// normal end the display is let go of between the two, once the show is written and before the
// sound closes; the error path keeps it for its message.
namespace {
enum Moment { AtStartup, InAPass, AsTheEffectLeaves, AsTheSoundCloses, Moments };
const char* TextAt[Moments];
int DisconnectsAt[Moments];
int32_t TickResult;
int InitNoting() {
    TextAt[AtStartup] = platform::quit::TextAtBound();
    return 0;
}
void LeaveNoting() {
    TextAt[AsTheEffectLeaves] = platform::quit::TextAtBound();
    DisconnectsAt[AsTheEffectLeaves] = platform::display::HeadlessDisconnectCount();
}
int TickNoting(int32_t) {
    TextAt[InAPass] = platform::quit::TextAtBound();
    catalogue::LeaveHook = LeaveNoting;
    ui::QuitRequest = 1;
    return TickResult;
}
void CloseNoting() {
    TextAt[AsTheSoundCloses] = platform::quit::TextAtBound();
    DisconnectsAt[AsTheSoundCloses] = platform::display::HeadlessDisconnectCount();
}
const SoundSource NotingSource = {InitNoting, Succeed, CloseNoting, NothingLevel, TickNoting, StopMusic, PlayMusic, SkipTrack};
}  // namespace

TEST(ErrorPaths, TheBoundSaysTheShowIsUnsavedOnlyUntilTheExitStepsWriteIt) {
    StageFolder stage;
    stage.Folder("Data");
    for (int32_t result : {0, 0x2005}) {
        std::fill(std::begin(TextAt), std::end(TextAt), "not reached");
        TickResult = result;
        Harness h;
        h.Button(3, true);
        EXPECT_EQ(mainloop::Main(NotingSource), result == 0 ? 0 : -1);
        EXPECT_EQ(TextAt[AtStartup], nullptr) << result;
        ASSERT_NE(TextAt[InAPass], nullptr) << result;
        EXPECT_NE(std::string(TextAt[InAPass]).find("Ending without saving Data\\PREF.BIN"), std::string::npos);
        EXPECT_EQ(TextAt[AsTheEffectLeaves], TextAt[InAPass]) << result;
        EXPECT_EQ(TextAt[AsTheSoundCloses], nullptr) << result;
        EXPECT_EQ(DisconnectsAt[AsTheEffectLeaves], 0) << result;
        EXPECT_EQ(DisconnectsAt[AsTheSoundCloses], result == 0 ? 1 : 0) << result;
        EXPECT_TRUE(stage.Exists("Data/PREF.BIN")) << result;
    }
    TickResult = 0;
}

// The working show counts as written once the rename that puts the saved file at its name has
// returned: a bound that ends the program while the rest of the save (closing the temporary file)
// hangs must not say the edits are lost. While the rename is under way, the file system may make it
// or not: the text says the show holds its old or its new contents. A rename that fails leaves the
// old show, and the text says the edits are lost until the save has reported its failure.
namespace {
int RenameError;
bool RenameAsked, Renamed, Closed;
const char* TextAtTheClose;
const char* TextAtTheRename;
bool DisconnectedAtTheRename;
// The text as the rename and the first close after it find it.
int NoteAtTheClose(const char* call) {
    if (std::strcmp(call, "rename") == 0) {
        TextAtTheRename = platform::quit::TextAtBound();
        DisconnectedAtTheRename = platform::display::HeadlessDisconnectCount() != 0;
        RenameAsked = true;
        Renamed = RenameError == 0;
        return RenameError;
    }
    if (std::strcmp(call, "close") == 0 && RenameAsked && !Closed) {
        Closed = true;
        TextAtTheClose = platform::quit::TextAtBound();
    }
    return 0;
}
int TickThenWatchTheSave(int32_t) {
    platform::files::SetFailCall(NoteAtTheClose);
    ui::QuitRequest = 1;
    return 0;
}
const SoundSource WatchingSource = {Succeed, Succeed, Nothing, NothingLevel, TickThenWatchTheSave, StopMusic, PlayMusic,
                                    SkipTrack};
}  // namespace

TEST(ErrorPaths, TheBoundsTextIsTakenBackAsSoonAsTheRenameReplacesTheShow) {
    StageFolder stage;
    stage.Folder("Data");
    for (int error : {0, EIO}) {
        RenameError = error;
        RenameAsked = Renamed = Closed = false;
        TextAtTheClose = TextAtTheRename = nullptr;
        Harness h;
        h.Button(3, true);
        EXPECT_EQ(mainloop::Main(WatchingSource), 0);
        platform::files::SetFailCall(nullptr);
        EXPECT_EQ(Renamed, error == 0);
        EXPECT_TRUE(Closed) << error;
        EXPECT_FALSE(DisconnectedAtTheRename) << "the display went before the show was written";
        ASSERT_NE(TextAtTheRename, nullptr) << error;
        EXPECT_NE(std::string(TextAtTheRename).find("Data\\PREF.BIN holds either its old or its new contents"),
                  std::string::npos)
            << TextAtTheRename;
        if (error == 0) {
            EXPECT_EQ(TextAtTheClose, nullptr) << "the text outlived the rename";
        } else {
            ASSERT_NE(TextAtTheClose, nullptr) << "the text went with a rename that failed";
            EXPECT_EQ(std::string(TextAtTheClose), UnsavedShowText) << "after a rename that failed";
        }
        EXPECT_EQ(platform::quit::TextAtBound(), nullptr) << error;
    }
    RenameError = 0;
}

TEST(MusicHooks, MusicFailureEndsTheProgramWithItsText) {
    StopCalls = PlayCalls = SkipCalls = 0;
    MusicResult = 0x2005;
    Harness h;
    h.Button(3, true);
    EXPECT_EQ(mainloop::Main(MusicSource), -1);
    EXPECT_EQ(platform::dialogs::HeadlessLastTitle(), "Warning");
    EXPECT_EQ(platform::dialogs::HeadlessLastText(), "MP3 Failed !");
    MusicResult = 0;
}

namespace {
int InitResult;
int InitSound() { return InitResult; }
const SoundSource FailingSource = {InitSound, Succeed, Nothing, NothingLevel, nullptr, nullptr, nullptr, nullptr};
}  // namespace

TEST(ErrorPaths, StartupFailuresShowTheirTextAndSkipTheExit) {
    struct Case { bool screenFails; int soundCode; const char* text; int boxes; };
    const Case cases[] = {
        {true, 0, "Unknow error...", 2},  // the screen's own report, then the warning
        {false, 0x2002, "0x2002 - Sound Device : Erreur d'initialisation du syst\xE8me", 1},
        {false, 0x2001, "0x2001 - Sound Device : Wrong DLL version of fmod ", 1},
    };
    for (const Case& c : cases) {
        Harness h;
        platform::display::SetHeadlessOpenFails(c.screenFails);
        InitResult = c.soundCode;
        h.Button(3, true);
        EXPECT_EQ(mainloop::Main(FailingSource), -1);
        EXPECT_EQ(platform::dialogs::HeadlessBoxCount(), c.boxes);
        EXPECT_EQ(platform::dialogs::HeadlessLastTitle(), "Warning");
        EXPECT_EQ(platform::dialogs::HeadlessLastText(), c.text);
        const int code = c.screenFails ? screen::ErrorInit : c.soundCode;
        EXPECT_NE(std::string(platform::debug::Captured()).find(std::to_string(code) + "\n"), std::string::npos);
    }
    InitResult = 0;
}

TEST(ErrorPaths, ShiftEscapeEndsMainWithZero) {
    Harness h;
    h.Button(3, true).HoldKey(FL_Shift_L).HoldKey(FL_Escape);
    EXPECT_EQ(mainloop::Main(Harness::SilentSource), 0);
    EXPECT_EQ(platform::dialogs::HeadlessBoxCount(), 0);
}

TEST(Clock, SlideClockCountsWholeTicksSinceStart) {
    struct Case { uint32_t ms; float tick; int32_t want; };
    const Case cases[] = {{0, 50, 0}, {49, 50, 0}, {50, 50, 1}, {119, 60, 1},
                          // Three days into a run: still whole ticks, no wrap.
                          {259200000u, 60, 4320000}, {4294967295u, 50, 85899345}};
    for (const Case& c : cases) {
        Harness h(0);
        h.Start();
        playback::TickLength = c.tick;
        platform::clock::SetManual(c.ms);
        h.RunPasses(1, 0);
        EXPECT_EQ(playback::SlideTicks, c.want) << c.ms;
        EXPECT_EQ(playback::SlideClock, static_cast<float>(c.want)) << c.ms;
    }
}

TEST(Clock, RemainingTicksFollowTheScaledDurationEvenWhileFrozen) {
    ShowRunning h;
    show::SlideDuration[0] = 100;
    playback::PlaySpeed = 9;
    playback::SlideStartClock = 10;
    playback::PrevSlideClock = 40;
    ui::OutputFrozen = 1;
    ui::ActionDelay = 5;
    h.RunPasses(1);
    EXPECT_EQ(playback::RemainingTicks, 200 - 30);
}

TEST(Playback, ScaledDurationDoublesPerStepAndSurvivesHostileValues) {
    struct Case { int32_t duration; int32_t speed; int32_t want; };
    const Case cases[] = {{100, 8, 100},   {100, 9, 200},   {100, 7, 50},          {100, 17, 51200},
                          {100, 0, 0},     {-100, 7, -50},  {0x7FFFFFFF, 17, 0x7FFFFFFF},
                          {-0x7FFFFFFF, 17, INT32_MIN}, {5, -40, 0}, {5, 200, 0x7FFFFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(playback::ScaledDuration(c.duration, c.speed), c.want) << c.duration << " at " << c.speed;
}
