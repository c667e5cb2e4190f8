// The key wait on a POSIX terminal: one key read from /dev/tty in raw mode.
//
// The terminal is given back as it was on every way out: the key, a signal
// that ends the process, and a stop (Ctrl+Z, or a read or mode change from
// the background). After a stop the mode the shell left is taken afresh as
// the one to give back. In the background the terminal is never changed.

#include "key_wait.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "key_bytes.h"

namespace {

int tty_fd = -1;
struct termios saved_mode;  // what to give back
struct termios raw_mode;    // what the wait set
// Whether raw mode is set and must be given back; handlers read it.
volatile std::sig_atomic_t holds_terminal = 0;
// Handlers write a byte here after a stop, so that the wait takes the
// terminal again without a race against poll().
int wake_pipe[2] = {-1, -1};

// Signals whose default action ends the process: the terminal is given
// back, then the same signal ends it.
const int ending_signals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGABRT, SIGBUS,
                              SIGFPE,    SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
// Signals that stop the process: the terminal is given back, then it stops.
const int stop_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

constexpr std::size_t ending_count = sizeof ending_signals / sizeof ending_signals[0];
constexpr std::size_t stop_count = sizeof stop_signals / sizeof stop_signals[0];
constexpr std::size_t handled_count = ending_count + stop_count + 1;  // and SIGCONT

struct sigaction previous_actions[handled_count];
bool replaced[handled_count];
sigset_t handled_set;

// How long the rest of a key's bytes may take to follow its first byte, and
// how long a pause ends what is discarded after the key.
constexpr int sequence_timeout_ms = 50;
constexpr int quiet_ms = 30;
// The longest time spent discarding input that does not pause.
constexpr long discard_limit_ms = 1000;

int handled_signal(std::size_t i)
{
    if (i < ending_count) {
        return ending_signals[i];
    }
    if (i < ending_count + stop_count) {
        return stop_signals[i - ending_count];
    }
    return SIGCONT;
}

bool in_foreground()
{
    return tcgetpgrp(tty_fd) == getpgrp();
}

// Safe in a signal handler. From the background it changes nothing: the
// shell has the terminal then, in the mode it wants.
void give_back(int when)
{
    if (holds_terminal && in_foreground()) {
        tcsetattr(tty_fd, when, &saved_mode);
    }
    holds_terminal = 0;
}

void wake()
{
    const char byte = 0;
    const ssize_t ignored = write(wake_pipe[1], &byte, 1);  // a full pipe wakes the wait as well
    (void)ignored;
}

void set_action(int signal_number, void (*on_signal)(int))
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    action.sa_mask = handled_set;  // no SA_RESTART: an interrupted poll() or tcsetattr() returns
    sigaction(signal_number, &action, nullptr);
}

// Lets the default action of the signal that is being handled take place now.
void take_default_action(int signal_number)
{
    set_action(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal_number);
}

void end_by_signal(int signal_number)
{
    give_back(TCSANOW);
    take_default_action(signal_number);
}

void stop_by_signal(int signal_number)
{
    const int saved_errno = errno;
    give_back(TCSANOW);
    take_default_action(signal_number);  // stopped here until SIGCONT
    set_action(signal_number, stop_by_signal);
    wake();
    errno = saved_errno;
}

void on_continue(int)
{
    const int saved_errno = errno;
    wake();
    errno = saved_errno;
}

using handler = void (*)(int);

handler handler_for(std::size_t i)
{
    if (i < ending_count) {
        return end_by_signal;
    }
    return i < ending_count + stop_count ? stop_by_signal : on_continue;
}

// A signal that was ignored when the program started stays ignored.
void install_handlers()
{
    sigemptyset(&handled_set);
    for (std::size_t i = 0; i < handled_count; ++i) {
        sigaddset(&handled_set, handled_signal(i));
    }
    for (std::size_t i = 0; i < handled_count; ++i) {
        const int signal_number = handled_signal(i);
        sigaction(signal_number, nullptr, &previous_actions[i]);
        replaced[i] = previous_actions[i].sa_handler != SIG_IGN;
        if (replaced[i]) {
            set_action(signal_number, handler_for(i));
        }
    }
}

void remove_handlers()
{
    for (std::size_t i = 0; i < handled_count; ++i) {
        if (replaced[i]) {
            sigaction(handled_signal(i), &previous_actions[i], nullptr);
        }
    }
}

bool same_mode(const struct termios &x, const struct termios &y)
{
    if (x.c_iflag != y.c_iflag || x.c_oflag != y.c_oflag || x.c_cflag != y.c_cflag || x.c_lflag != y.c_lflag) {
        return false;
    }
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (x.c_cc[i] != y.c_cc[i]) {
            return false;
        }
    }
    return true;
}

// No echo, no line input, no signal keys, no flow control, no input
// translation: every key arrives as it was sent. Output is left alone.
struct termios raw_from(const struct termios &mode)
{
    struct termios raw = mode;
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// Sets raw mode while in the foreground; returns false when the wait is to
// end because no terminal can be had. In the background it lets the kernel
// stop the process, as it stops any program that needs its terminal, by
// setting the mode the terminal already has; it returns once the process is
// in the foreground again.
bool take_terminal()
{
    for (;;) {
        struct termios current;
        if (tcgetattr(tty_fd, &current) != 0) {
            return false;
        }
        if (!in_foreground()) {
            holds_terminal = 0;
            if (tcsetattr(tty_fd, TCSANOW, &current) != 0) {
                if (errno == EINTR) {
                    continue;  // stopped, then continued
                }
                return false;  // an orphaned background: never given the terminal
            }
            if (!in_foreground()) {
                return false;  // SIGTTOU ignored: never stopped, never given the terminal
            }
            continue;
        }
        if (holds_terminal && same_mode(current, raw_mode)) {
            return true;
        }
        // The mode the shell left is the one to give back; the handlers see
        // the new mode only together with holds_terminal.
        sigset_t before;
        sigprocmask(SIG_BLOCK, &handled_set, &before);
        saved_mode = current;
        raw_mode = raw_from(current);
        // TCSANOW keeps keys typed ahead of the wait.
        const bool set = tcsetattr(tty_fd, TCSANOW, &raw_mode) == 0;
        const int set_errno = errno;
        holds_terminal = set;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (set) {
            return true;
        }
        if (set_errno != EINTR) {
            return false;
        }
    }
}

void empty_wake_pipe()
{
    char bytes[64];
    while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

// Reads the bytes of one key. Returns when the key is whole, when its bytes
// stop coming, or when the terminal cannot be read.
void read_key()
{
    unsigned char key[16];
    int count = 0;
    for (;;) {
        if (!take_terminal()) {
            return;
        }
        struct pollfd ready[2] = {{tty_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int result = poll(ready, 2, count == 0 ? -1 : sequence_timeout_ms);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (result == 0) {
            return;  // a pause: the key ends with the bytes it has
        }
        if (ready[1].revents != 0) {
            empty_wake_pipe();
            continue;
        }
        if ((ready[0].revents & POLLIN) == 0) {
            return;  // hung up or in error
        }
        const ssize_t read_count = read(tty_fd, &key[count], 1);
        if (read_count < 0 && errno == EINTR) {
            continue;
        }
        if (read_count != 1) {
            return;
        }
        ++count;
        if (is_whole_key(key, count) || count == static_cast<int>(sizeof key)) {
            return;
        }
    }
}

long milliseconds_now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Drops whatever else is coming in without a pause after the key: the rest
// of a paste, a combining mark, keys pressed together. What is left after
// that goes when the mode is given back.
void discard_what_follows()
{
    const long deadline = milliseconds_now() + discard_limit_ms;
    unsigned char sink[256];
    while (milliseconds_now() < deadline) {
        struct pollfd ready = {tty_fd, POLLIN, 0};
        const int result = poll(&ready, 1, quiet_ms);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0 || (ready.revents & POLLIN) == 0 || read(tty_fd, sink, sizeof sink) <= 0) {
            return;
        }
    }
}

bool open_wake_pipe()
{
    if (pipe(wake_pipe) != 0) {
        return false;
    }
    for (const int end : wake_pipe) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, O_NONBLOCK);
    }
    return true;
}

}  // namespace

void wait_for_key()
{
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0) {
        return;
    }
    if (isatty(tty_fd) && open_wake_pipe()) {
        install_handlers();
        read_key();
        if (holds_terminal) {
            discard_what_follows();
        }
        sigset_t before;
        sigprocmask(SIG_BLOCK, &handled_set, &before);
        give_back(TCSAFLUSH);  // TCSAFLUSH drops what is still queued
        sigprocmask(SIG_SETMASK, &before, nullptr);
        remove_handlers();
        close(wake_pipe[0]);
        close(wake_pipe[1]);
    }
    close(tty_fd);
    tty_fd = -1;
}
