/* Starts a program and sends it SIGTERM a given number of milliseconds after its exec, as a
 * session manager or a script may at any moment:
 *
 *   e2e_killearly MS PROGRAM [ARGUMENT...]
 *
 * The program starts with SIGTERM, SIGINT and SIGHUP at their default actions and unblocked, as
 * from a terminal. The exec is seen as it happens (a pipe closed on exec). A program whose start
 * has not yet blocked SIGTERM MS after its exec (a machine too busy to run it at once) gets the
 * signal as soon as it has, which this says on standard error; one that never blocks it within
 * 2 s gets it then. Ends as the program does: its exit status, or 128 + the signal that ended it;
 * 124 when it still runs 40 s after the signal (it is killed then). For tests/e2e/wayout.sh. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/* Whether the process has SIGTERM blocked in its main thread. */
static int term_blocked(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "r");
    int blocked = 0;
    while (status && fgets(line, sizeof line, status))
        if (strncmp(line, "SigBlk:", 7) == 0) blocked = (strtoull(line + 7, NULL, 16) >> (SIGTERM - 1)) & 1;
    if (status) fclose(status);
    return blocked;
}

/* Whether the process has not ended yet; it stays a zombie to be reaped later. */
static int running(pid_t pid) {
    siginfo_t info;
    memset(&info, 0, sizeof info);
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s MS PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const double after = atof(argv[1]);
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) return 2;
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, NULL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        execv(argv[2], argv + 2);
        fprintf(stderr, "cannot start %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }
    close(execed[1]);
    char byte;
    while (read(execed[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const double start = now_ms();
    while (now_ms() - start < after) usleep(100);
    if (!term_blocked(child)) {
        while (!term_blocked(child) && now_ms() - start < after + 2000 && running(child)) usleep(100);
        fprintf(stderr, "e2e_killearly: SIGTERM not blocked %g ms after exec; sent at %.1f ms\n", after,
                now_ms() - start);
    }
    kill(child, SIGTERM);
    const double sent = now_ms();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (now_ms() - sent > 40000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 124;
        }
        usleep(10000);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
