// The key wait on a POSIX terminal: one key read from /dev/tty in raw mode.
//
// The terminal is given back as it was on every way out: the key, a signal
// that ends the process, and a stop (SIGTSTP, or a read or mode change from
// the background; Ctrl+Z during the wait is a key). After a stop the mode the shell left is taken afresh as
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

// What the wait does with each signal, by the signal's default action.
enum class signal_role { left_alone, ends, stops, continues };

signal_role role_of(int signal_number)
{
    switch (signal_number) {
    case SIGKILL:
    case SIGSTOP:  // cannot be caught
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:  // ignored by default
#ifdef SIGINFO
    case SIGINFO:
#endif
        return signal_role::left_alone;
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
        return signal_role::stops;
    case SIGCONT:
        return signal_role::continues;
    default:
        return signal_role::ends;  // every other one, real-time signals included
    }
}

// The signals given handlers of the wait's own, and what they had before, by
// signal number. A signal that was ignored at start-up, or that the C library
// keeps for itself (sigaction refuses it), is not replaced.
sigset_t handled_set;
struct sigaction previous_actions[NSIG];
sigset_t handled_but_stop_on_output;  // the same less SIGTTOU

// How long the rest of a key's bytes may take to follow its first byte, and
// how long a pause ends what is discarded after the key.
constexpr int sequence_timeout_ms = 50;
constexpr int quiet_ms = 30;
// The longest time spent discarding input that does not pause.
constexpr long discard_limit_ms = 1000;

bool in_foreground()
{
    return tcgetpgrp(tty_fd) == getpgrp();
}

// Safe in a signal handler. TCSAFLUSH drops what was typed for the wait and
// is still queued, so that none of it reaches the shell. From the background
// it changes nothing: the shell has the terminal then, in the mode it wants.
void give_back()
{
    if (holds_terminal && in_foreground()) {
        tcsetattr(tty_fd, TCSAFLUSH, &saved_mode);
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
    give_back();
    take_default_action(signal_number);
}

void stop_by_signal(int signal_number)
{
    const int saved_errno = errno;
    give_back();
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

void block(const sigset_t &signals, sigset_t *before)
{
    sigprocmask(SIG_BLOCK, &signals, before);
}

void unblock(const sigset_t &before)
{
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void install_handlers()
{
    sigemptyset(&handled_set);
    for (int signal_number = 1; signal_number <= SIGRTMAX && signal_number < NSIG; ++signal_number) {
        if (role_of(signal_number) != signal_role::left_alone &&
            sigaction(signal_number, nullptr, &previous_actions[signal_number]) == 0 &&
            previous_actions[signal_number].sa_handler != SIG_IGN) {
            sigaddset(&handled_set, signal_number);
        }
    }
    handled_but_stop_on_output = handled_set;
    sigdelset(&handled_but_stop_on_output, SIGTTOU);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) != 1) {
            continue;
        }
        switch (role_of(signal_number)) {
        case signal_role::ends:
            set_action(signal_number, end_by_signal);
            break;
        case signal_role::stops:
            set_action(signal_number, stop_by_signal);
            break;
        case signal_role::continues:
            set_action(signal_number, on_continue);
            break;
        case signal_role::left_alone:
            break;
        }
    }
}

void remove_handlers()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) == 1) {
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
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

// A stop, bg, fg or continue can land between any two calls, so each step
// that touches the terminal runs with the handled signals blocked, and is
// only taken after checking, inside that block, that the terminal is ours:
// - raw mode is set with everything blocked but SIGTTOU. Moved to the
//   background before it, the process is stopped by the kernel (SIGTTOU)
//   instead of changing the shell's terminal; a Ctrl+Z waits until raw mode
//   and holds_terminal agree, and its handler then gives the mode back.
// - each read() first checks that the terminal is still held, in the
//   foreground and raw; the descriptor does not block, so a read never
//   waits in a mode the wait did not set.
// SIGSTOP alone cannot be blocked or caught: while stopped by it the terminal
// stays raw, until continued or until the shell puts its own mode back.

// Sets raw mode while in the foreground; returns false when the wait is to
// end because no terminal can be had. In the background it lets the kernel
// stop the process, as it stops any program that needs its terminal, by
// tcdrain(), which changes nothing; it returns once the process is in the
// foreground again.
bool take_terminal()
{
    for (;;) {
        sigset_t before;
        block(handled_but_stop_on_output, &before);
        struct termios current;
        if (tcgetattr(tty_fd, &current) != 0) {
            unblock(before);
            return false;
        }
        if (!in_foreground()) {
            holds_terminal = 0;
            unblock(before);
            if (tcdrain(tty_fd) != 0) {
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
        if (same_mode(current, raw_mode) && holds_terminal) {
            unblock(before);
            return true;
        }
        // The mode the shell left is the one to give back; the handlers see
        // the new mode only together with holds_terminal. The terminal still
        // raw from this wait (after SIGSTOP) keeps the mode from before.
        if (!same_mode(current, raw_mode)) {
            saved_mode = current;
            raw_mode = raw_from(current);
        }
        // TCSANOW keeps keys typed ahead of the wait.
        const bool set = tcsetattr(tty_fd, TCSANOW, &raw_mode) == 0;
        const int set_errno = errno;
        holds_terminal = set;
        unblock(before);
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

// What read_held() found.
constexpr ssize_t not_now = -1;  // nothing to read, or the terminal is not held raw
constexpr ssize_t at_end = 0;    // hung up or in error: the wait ends

// Reads what is there, only while the terminal is held, in the foreground
// and raw; never waits.
ssize_t read_held(unsigned char *bytes, std::size_t size)
{
    sigset_t before;
    block(handled_set, &before);
    ssize_t result = not_now;
    struct termios current;
    if (holds_terminal && in_foreground() && tcgetattr(tty_fd, &current) == 0 && same_mode(current, raw_mode)) {
        result = read(tty_fd, bytes, size);
        if (result < 0) {
            result = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? not_now : at_end;
        }
    }
    unblock(before);
    return result;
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
        const ssize_t read_count = read_held(&key[count], 1);
        if (read_count == at_end) {
            return;
        }
        if (read_count == not_now) {
            continue;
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
// that goes when the mode is given back. A stop in between has given the
// terminal back already, and ends the discarding.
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
        if (result <= 0 || (ready.revents & POLLIN) == 0) {
            return;
        }
        const ssize_t read_count = read_held(sink, sizeof sink);
        if (read_count == at_end || (read_count == not_now && (!holds_terminal || !in_foreground()))) {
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
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (tty_fd < 0) {
        return;
    }
    if (isatty(tty_fd) && open_wake_pipe()) {
        install_handlers();
        read_key();
        if (holds_terminal) {
            discard_what_follows();
        }
        // SIGTTOU stays open: moved to the background (after SIGSTOP), the
        // process is stopped rather than change the shell's terminal.
        sigset_t before;
        block(handled_but_stop_on_output, &before);
        give_back();
        unblock(before);
        remove_handlers();
        close(wake_pipe[0]);
        close(wake_pipe[1]);
    }
    close(tty_fd);
    tty_fd = -1;
}
