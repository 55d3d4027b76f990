#include "platform/quit/quit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace quit = platform::quit;

namespace {

// A run of the quit signals in a child process, since a signal that ends the program ends it:
// what the child wrote to its pipe before it ended, and how it ended.
struct Ending {
    std::string said;
    int signal = 0;  // the signal that ended it, 0 when it exited
    int status = -1;
};

template <class Body>
pid_t StartChild(Body body, int* readEnd) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        quit::Reset();
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(signal, SIG_DFL);
            quit::CatchSignal(signal);
        }
        body(pipeEnds[1]);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    *readEnd = pipeEnds[0];
    return child;
}

Ending Finish(pid_t child, int readEnd) {
    Ending ending;
    char chunk[64];
    for (ssize_t got; (got = ::read(readEnd, chunk, sizeof chunk)) > 0;) ending.said.append(chunk, size_t(got));
    ::close(readEnd);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    if (WIFEXITED(status)) ending.status = WEXITSTATUS(status);
    return ending;
}

void Say(int fd, const char* text) {
    if (::write(fd, text, std::char_traits<char>::length(text)) < 0) ::_exit(9);
}

void Sleep(long long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// "^C^C" or a session manager's SIGTERM then SIGHUP: the signals after the first, of any kind,
// are ignored while the program saves and ends. Past that time a further one ends a program that
// did not stop, with that signal, but never in the middle of a save: then it waits for its end.
TEST(QuitSignals, RepeatsAreIgnoredAtFirstAndLaterEndTheProgramOutsideASave) {
    struct Case { const char* name; int first, second; bool late, saving; int endedBy; const char* said; };
    const Case cases[] = {
        {"the same signal at once", SIGINT, SIGINT, false, false, 0, "flag ran on "},
        {"another signal at once", SIGTERM, SIGHUP, false, false, 0, "flag ran on "},
        {"at once during a save", SIGHUP, SIGTERM, false, true, 0, "flag saved ran on "},
        {"later", SIGTERM, SIGINT, true, false, SIGINT, "flag "},
        {"later during a save", SIGINT, SIGHUP, true, true, SIGHUP, "flag saved "},
    };
    pid_t children[std::size(cases)];
    int pipes[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        children[i] = StartChild(
            [&c](int out) {
                std::raise(c.first);
                if (quit::Requested()) Say(out, "flag ");
                Sleep(c.late ? quit::RepeatIgnoredMs + 300 : 10);
                if (c.saving) quit::BeginSave();
                std::raise(c.second);
                if (c.saving) {
                    Say(out, "saved ");
                    quit::EndSave();
                }
                Say(out, "ran on ");
            },
            &pipes[i]);
        ASSERT_GT(children[i], 0);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Ending ending = Finish(children[i], pipes[i]);
        EXPECT_EQ(ending.said, cases[i].said) << cases[i].name;
        EXPECT_EQ(ending.signal, cases[i].endedBy) << cases[i].name;
        if (cases[i].endedBy == 0) {
            EXPECT_EQ(ending.status, 0) << cases[i].name;
        }
    }
}

// SIGHUP and SIGINT ignored when the program starts (nohup, a background job) stay ignored;
// SIGTERM is caught all the same.
TEST(QuitSignals, SignalsIgnoredAtStartStayIgnoredButTerm) {
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
        quit::Reset();
        std::signal(signal, SIG_IGN);
        quit::CatchSignal(signal);
        std::raise(signal);
        EXPECT_EQ(quit::Requested(), signal == SIGTERM) << signal;
        std::signal(signal, SIG_DFL);
    }
    quit::Reset();
}
