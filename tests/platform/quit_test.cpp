#include "platform/quit/quit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace quit = platform::quit;

namespace {

// A run of the quit signals in a child process, since a signal that ends the program ends it:
// what the child wrote to its pipe before it ended, and how it ended.
struct Ending {
    std::string said;
    int signal = 0;  // the signal that ended it, 0 when it exited
    int status = -1;
    long long ms = 0;  // from the child's start to its end
};

template <class Body>
pid_t StartChild(Body body, int* readEnd) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        quit::Reset();
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        quit::CatchSignals();
        body(pipeEnds[1]);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    *readEnd = pipeEnds[0];
    return child;
}

long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How the child ended, with what it wrote before: its status from waitpid, its pipe's read end.
Ending Ended(int status, int readEnd, long long ms) {
    Ending ending;
    ending.ms = ms;
    char chunk[64];
    for (ssize_t got; (got = ::read(readEnd, chunk, sizeof chunk)) > 0;) ending.said.append(chunk, size_t(got));
    ::close(readEnd);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
    return ending;
}

void Say(int fd, const char* text) {
    if (::write(fd, text, std::char_traits<char>::length(text)) < 0) ::_exit(9);
}

void Sleep(long long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs `body(c, out)` for every case at once, each in its own child, and how each ended, timed
// from the start to its own end whichever ends first; a child still running `killAfterMs` after
// the start is killed (SIGKILL), so a stuck one fails its case instead of holding the test.
template <class Case, size_t N, class Body>
std::vector<Ending> RunEachInAChild(const Case (&cases)[N], Body body, long long killAfterMs = 30000) {
    const long long start = SteadyMs();
    pid_t children[N];
    int pipes[N];
    for (size_t i = 0; i < N; ++i) children[i] = StartChild([&](int out) { body(cases[i], out); }, &pipes[i]);
    std::vector<Ending> endings(N, Ending{"no child"});
    size_t running = 0;
    for (size_t i = 0; i < N; ++i) running += children[i] > 0;
    while (running > 0) {
        for (size_t i = 0; i < N; ++i) {
            int status = 0;
            if (children[i] <= 0 || ::waitpid(children[i], &status, WNOHANG) != children[i]) continue;
            endings[i] = Ended(status, pipes[i], SteadyMs() - start);
            children[i] = 0;
            --running;
        }
        if (SteadyMs() - start > killAfterMs)
            for (pid_t child : children)
                if (child > 0) ::kill(child, SIGKILL);
        Sleep(20);
    }
    return endings;
}

}  // namespace

// "^C^C" or a session manager's SIGTERM then SIGHUP: the signals after the first, of any kind,
// are ignored while the program saves and ends. Past that time a further one ends a program that
// did not stop, with that signal, but never while writing is held: then it waits for the last
// hold to end, so a pattern save under way when the quit came does not end the program before the
// hold around the exit writes does.
TEST(QuitSignals, RepeatsAreIgnoredAtFirstAndLaterEndTheProgramOutsideASave) {
    struct Case { const char* name; int first, second; bool late, saving, exitHeld; int endedBy; const char* said; };
    const Case cases[] = {
        {"the same signal at once", SIGINT, SIGINT, false, false, false, 0, "flag ran on "},
        {"another signal at once", SIGTERM, SIGHUP, false, false, false, 0, "flag ran on "},
        {"at once during a save", SIGHUP, SIGTERM, false, true, false, 0, "flag saved ran on "},
        {"later", SIGTERM, SIGINT, true, false, false, SIGINT, "flag "},
        {"later during a save", SIGINT, SIGHUP, true, true, false, SIGHUP, "flag saved "},
        {"later between two saves of the exit", SIGTERM, SIGTERM, true, false, true, SIGTERM, "flag written "},
        {"later during a save inside the exit's hold", SIGHUP, SIGINT, true, true, true, SIGINT,
         "flag saved written "},
    };
    const std::vector<Ending> endings = RunEachInAChild(cases, [](const Case& c, int out) {
        if (c.exitHeld) quit::HoldWriting();
        if (!quit::SendAndWait(c.first)) Say(out, "first not taken ");
        if (quit::Requested()) Say(out, "flag ");
        Sleep(c.late ? quit::RepeatIgnoredMs + 300 : 10);
        if (c.saving) quit::HoldWriting();
        if (!quit::SendAndWait(c.second)) Say(out, "second not taken ");
        if (c.saving) {
            Say(out, "saved ");
            quit::ReleaseWriting();
        }
        if (c.exitHeld) {
            Say(out, "written ");
            quit::ReleaseWriting();
        }
        Say(out, "ran on ");
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Ending& ending = endings[i];
        EXPECT_EQ(ending.said, cases[i].said) << cases[i].name;
        EXPECT_EQ(ending.signal, cases[i].endedBy) << cases[i].name;
        if (cases[i].endedBy == 0) {
            EXPECT_EQ(ending.status, 0) << cases[i].name;
        }
    }
}

// Nothing holds the program for ever: once a further signal has come, early or late, a program
// that is stuck (in a save that never returns, or anywhere else) ends within the bound, with the
// first further signal's default action, even when the stuck thread is one no signal wakes, as
// one asleep in a write to a frozen file system is. A third signal, late, neither restarts the
// bound nor changes the signal it ends with. The text the program left for the bound goes to
// standard error first, and none once taken back; the text the bound took is the one it says, and
// one the program puts in its place from then on is refused. Standard error that does not take the text
// (a pipe no one reads any more, a full pipe no one reads, a terminal whose output is stopped
// with ^S) neither holds the program nor changes the signal it ends with.
namespace {
// The moment the bound has taken its text, held until the program thread has tried to replace it.
std::atomic<bool> BoundTookText{false}, ReplaceTried{false};
void HoldTheTakenText() {
    BoundTookText.store(true);
    for (int ms = 0; ms < 5000 && !ReplaceTried.load(); ++ms) Sleep(1);
}
}  // namespace

TEST(QuitSignals, AFurtherSignalEndsAStuckProgramWithinTheBound) {
    enum Text { None, Left, TakenBack, ReplacedAsSaid };
    enum Stderr { Ours, ClosedPipe, FullPipe, StoppedTerminal };
    struct Case { const char* name; int first, second; bool late, inSave, deaf; int third; Text text; Stderr err; };
    const Case cases[] = {
        {"a late signal, stuck in a save", SIGTERM, SIGINT, true, true, false, 0, Left, Ours},
        {"an early repeat, stuck in a save", SIGINT, SIGHUP, false, true, false, 0, None, Ours},
        {"an early repeat, stuck outside a save", SIGHUP, SIGTERM, false, false, false, 0, TakenBack, Ours},
        {"a late signal, stuck in a save where no signal wakes it", SIGTERM, SIGTERM, true, true, true, 0, Left, Ours},
        {"an early repeat, stuck in a save where no signal wakes it", SIGINT, SIGTERM, false, true, true, 0, None, Ours},
        {"an early repeat then a late third signal, stuck in a save", SIGTERM, SIGINT, false, true, false, SIGHUP, None,
         Ours},
        {"an early repeat, stuck, standard error a closed pipe", SIGHUP, SIGINT, false, false, false, 0, Left, ClosedPipe},
        {"a late signal, stuck in a save, standard error a full pipe", SIGTERM, SIGINT, true, true, false, 0, Left,
         FullPipe},
        {"an early repeat, stuck where no signal wakes it, standard error a full pipe", SIGINT, SIGTERM, false, true,
         true, 0, Left, FullPipe},
        {"an early repeat, stuck, standard error a stopped terminal", SIGHUP, SIGTERM, false, false, false, 0, Left,
         StoppedTerminal},
        {"a late signal, stuck in a save, the text replaced as the bound takes it", SIGTERM, SIGINT, true, true, false,
         0, ReplacedAsSaid, Ours},
    };
    const char* const unsaved = "unsaved show\n";
    const long long boundMs = quit::ExitBoundSeconds * 1000LL;
    const long long lateMs = quit::RepeatIgnoredMs + 300;
    const std::vector<Ending> endings = RunEachInAChild(cases, [&](const Case& c, int out) {
        if (c.err == Ours) ::dup2(out, STDERR_FILENO);
        if (c.err == ClosedPipe || c.err == FullPipe) {
            int ends[2];
            if (::pipe(ends) != 0) ::_exit(9);
            if (c.err == ClosedPipe) ::close(ends[0]);
            if (c.err == FullPipe) {
                // Filled up to the last byte, then back to waiting writes, as a standard error is.
                const int flags = ::fcntl(ends[1], F_GETFL);
                ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
                while (::write(ends[1], "x", 1) == 1) {
                }
                ::fcntl(ends[1], F_SETFL, flags);
            }
            ::dup2(ends[1], STDERR_FILENO);
        }
        if (c.err == StoppedTerminal) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(9);
            const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            if (terminal < 0 || ::tcflow(terminal, TCOOFF) != 0) ::_exit(9);
            ::dup2(terminal, STDERR_FILENO);
        }
        if (c.text != None) quit::SayAtBound(unsaved);
        if (c.text == TakenBack) quit::SayAtBound(nullptr);
        if (c.text == ReplacedAsSaid) quit::SetBeforeSaying(HoldTheTakenText);
        if (c.inSave) quit::HoldWriting();
        quit::SendAndWait(c.first);
        Sleep(c.late ? lateMs : 10);
        quit::SendAndWait(c.second);
        if (c.third) {
            Sleep(lateMs);
            quit::SendAndWait(c.third);
        }
        Say(out, "stuck ");
        if (c.text == ReplacedAsSaid) {
            for (int ms = 0; ms < 20000 && !BoundTookText.load(); ++ms) Sleep(1);
            Say(out, quit::SayAtBound("replaced\n") ? "replaced " : "refused ");
            ReplaceTried.store(true);
        }
        if (c.deaf) {
            sigset_t every;
            sigfillset(&every);
            pthread_sigmask(SIG_BLOCK, &every, nullptr);
        }
        for (;;) ::pause();
    }, lateMs + boundMs + 5000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const long long secondAt = c.late ? lateMs : 10;
        const Ending& ending = endings[i];
        const bool said = (c.text == Left || c.text == ReplacedAsSaid) && c.err == Ours;
        const std::string tried = c.text == ReplacedAsSaid ? "refused " : "";
        EXPECT_EQ(ending.said, "stuck " + tried + (said ? unsaved : "")) << c.name;
        EXPECT_EQ(ending.signal, c.second) << c.name << " (SIGKILL: the bound never ended it)";
        // Not before the bound: the signal alone did not end it, the bound did.
        EXPECT_GE(ending.ms, secondAt + boundMs - 500) << c.name;
        if (c.third) {
            EXPECT_LT(ending.ms, secondAt + boundMs + lateMs - 500) << c.name << ": the third signal restarted the bound";
        }
    }
}

// SIGHUP and SIGINT ignored when the program starts (nohup, a background job) stay ignored;
// SIGTERM is caught all the same, and so is every signal the parent left blocked. A signal that
// asked for the quit would make a second one 2.3 s later end the program; one that stays ignored
// leaves the second to ask for the quit.
TEST(QuitSignals, SignalsIgnoredAtStartStayIgnoredButTermAndBlockedOnesAreCaught) {
    enum Start { Ignored, IgnoredAndBlocked, Blocked };
    const char* const starts[] = {" ignored", " ignored and blocked", " blocked"};
    struct Case { int signal; Start start; int endedBy; };
    const Case cases[] = {
        {SIGHUP, Ignored, 0}, {SIGINT, Ignored, 0}, {SIGTERM, Ignored, SIGTERM},
        {SIGHUP, IgnoredAndBlocked, 0}, {SIGINT, IgnoredAndBlocked, 0}, {SIGTERM, IgnoredAndBlocked, SIGTERM},
        {SIGHUP, Blocked, SIGTERM}, {SIGINT, Blocked, SIGTERM}, {SIGTERM, Blocked, SIGTERM},
    };
    // The children have caught the signals already; each case sets its own start and catches them
    // again, as the program's first call does.
    const std::vector<Ending> endings = RunEachInAChild(cases, [](const Case& c, int out) {
        if (c.start != Blocked) std::signal(c.signal, SIG_IGN);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, c.signal);
        pthread_sigmask(c.start == Ignored ? SIG_UNBLOCK : SIG_BLOCK, &set, nullptr);
        quit::CatchSignals();
        ::kill(::getpid(), c.signal);
        Sleep(quit::RepeatIgnoredMs + 300);
        quit::SendAndWait(SIGTERM);
        Say(out, quit::Requested() ? "asked " : "not asked ");
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string name = std::string(strsignal(c.signal)) + starts[c.start];
        EXPECT_EQ(endings[i].signal, c.endedBy) << name;
        if (c.endedBy == 0) {
            EXPECT_EQ(endings[i].said, "asked ") << name;
            EXPECT_EQ(endings[i].status, 0) << name;
        }
    }
}

// Caught again after a call that found it ignored (the tests run as a background job, then set
// SIGINT to its default), a signal is taken by the waiting thread, which the first call started
// with it unblocked, and does not end the process through that thread.
TEST(QuitSignals, ASignalIgnoredAtOneCallAndCaughtAtTheNextIsTaken) {
    EXPECT_EXIT(
        {
            quit::Reset();
            std::signal(SIGINT, SIG_IGN);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            quit::CatchSignals();
            std::signal(SIGINT, SIG_DFL);
            quit::CatchSignals();
            quit::SendAndWait(SIGINT);
            std::exit(quit::Requested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The README states the bound as ten seconds, and a service manager's 90 s before SIGKILL leaves
// room for it: a change of the constant must change the text too.
TEST(QuitSignals, TheBoundIsTheTenSecondsTheReadmeStates) { EXPECT_EQ(quit::ExitBoundSeconds, 10u); }
