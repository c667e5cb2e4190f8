// The key wait on a POSIX terminal: one key read from /dev/tty in raw mode
// (or, with no descriptor left to open it, from a standard descriptor that is
// the same terminal).
//
// This file owns the terminal: only take_terminal() sets its mode, only
// give_back() puts it back, and only read_held() reads it. Which signals end,
// stop or continue the process, and their handlers' plumbing, are in
// wait_signals_posix.cpp.
//
// The terminal is given back as it was on every way out: the key, a signal
// that ends the process, and a stop (SIGTSTP, or a read or mode change from
// the background; Ctrl+Z during the wait is a key). Whether the wait holds
// the terminal is known from what happened, not from comparing modes: it
// holds it from the moment its mode change succeeds until it gives it back.
// Only after a stop and a continue is the mode found taken as the one to give
// back, and then only when it is not still the wait's own raw mode.
//
// A continue is known by a count that SIGCONT's handler keeps, with SIGCONT
// left unblocked while the terminal is taken: its handler runs as soon as
// the process is continued, before the wait goes on, so no stop that follows
// can hide it (a stop signal discards a pending SIGCONT). The raw mode read
// back after it is set is kept only when no continue came in between.
//
// In the background the terminal is not changed. One window stays, as
// SIGSTOP cannot be blocked: stopped between the foreground check and the
// mode change, then moved to the background with SIGTTOU ignored (which lets
// the change through), the wait finds itself in the background just after
// setting raw mode, and at once puts back the mode it found before; for the
// microseconds in between the shell's terminal is raw, and a mode the shell
// set while the wait was stopped is replaced by the one found before it.

#include "key_wait.h"

#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <time.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "key_bytes.h"
#include "wait_signals_posix.h"

namespace {

int tty_fd = -1;
// A standard descriptor is shared with the shell, so it is read as it is,
// blocking, and raw mode's VMIN of 0 keeps each read from waiting instead.
bool reads_standard_descriptor = false;
struct termios saved_mode;  // what to give back
struct termios raw_mode;    // what the terminal took when the wait set raw mode
// Where the wait stands with the terminal. Raw mode is owed from the moment
// the wait's mode change succeeds until it is given back (from the
// background nothing is given back, so it stays owed); handlers read and
// change it.
enum terminal_state : sig_atomic_t {
    untouched,             // not taken yet: no mode saved
    given_back,            // taken, and given back or left as the shell's own: nothing owed
    held,                  // raw mode set by the wait and owed, no continue since: the wait may read
    held_past_a_continue,  // still owed, but continued since it was taken: the shell
                           // may have had the terminal, which is looked at again first
};
volatile sig_atomic_t terminal = untouched;

bool owed()
{
    return terminal == held || terminal == held_past_a_continue;
}

// A continue: the shell may have had a terminal the wait holds.
void mark_continued()
{
    if (terminal == held) {
        terminal = held_past_a_continue;
    }
}

// Held from now on, looked at again first if a continue has been counted
// since seen. Held is set before the count is read, so that a continue after
// that marks it itself.
void hold_since(long seen)
{
    terminal = held;
    if (continues_seen() != seen) {
        terminal = held_past_a_continue;
    }
}

// Handlers write a byte here after a stop, so that the wait takes the
// terminal again without a race against poll(). Without it (no descriptors
// left for a pipe) the wait looks again every unwoken_poll_ms.
int wake_pipe[2] = {-1, -1};
constexpr int unwoken_poll_ms = 100;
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

// Whether giving the mode back harms nobody: in the foreground, or in a
// session that has lost its controlling terminal (its shell was killed, say),
// where nobody's foreground is at stake and the descriptor still works.
bool may_give_back()
{
    const pid_t foreground = tcgetpgrp(tty_fd);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// The bits raw mode clears. Raw mode is these and VMIN/VTIME; the bits the
// wait leaves alone, and those a driver keeps as they are, do not count.
constexpr tcflag_t raw_cleared_lflag = ECHO       // the key is not shown
                                       | ICANON   // each byte comes as typed, not a line at a time
                                       | ISIG     // Ctrl+C, Ctrl+Z and Ctrl+\ are keys, not signals
                                       | IEXTEN;  // nor Ctrl+V or Ctrl+O, which the driver would take
constexpr tcflag_t raw_cleared_iflag = IXON       // Ctrl+S and Ctrl+Q are keys, not flow control
                                       | ICRNL    // Enter comes as the CR it sends,
                                       | INLCR    // a line feed as itself,
                                       | IGNCR    // and no CR is dropped
                                       | BRKINT   // a break flushes nothing and sends no SIGINT
                                       | ISTRIP;  // all eight bits of each byte

// No echo, no line input, no signal keys, no flow control, no input
// translation: every key arrives as it was sent. Output is left alone.
struct termios raw_from(const struct termios &mode)
{
    struct termios raw = mode;
    raw.c_lflag &= ~raw_cleared_lflag;
    raw.c_iflag &= ~raw_cleared_iflag;
    // A read returns at the first byte; from a standard descriptor, which is
    // read blocking, at once even with none.
    raw.c_cc[VMIN] = reads_standard_descriptor ? 0 : 1;
    raw.c_cc[VTIME] = 0;  // no timer between bytes: poll() times the key
    return raw;
}

// Whether mode is still the raw mode the terminal took from the wait, in
// the bits the wait set.
bool is_wait_raw(const struct termios &mode)
{
    return (mode.c_lflag & raw_cleared_lflag) == (raw_mode.c_lflag & raw_cleared_lflag) &&
           (mode.c_iflag & raw_cleared_iflag) == (raw_mode.c_iflag & raw_cleared_iflag) &&
           mode.c_cc[VMIN] == raw_mode.c_cc[VMIN] && mode.c_cc[VTIME] == raw_mode.c_cc[VTIME];
}

// Whether the terminal, read now, still has the wait's raw mode; not when it
// cannot be read. Safe in a signal handler.
bool terminal_in_wait_raw()
{
    struct termios current;
    return tcgetattr(tty_fd, &current) == 0 && is_wait_raw(current);
}

// Safe in a signal handler. TCSAFLUSH drops what was typed for the wait and
// is still queued, so that none of it reaches the shell. From the background
// it changes nothing: the shell has the terminal then. After a continue,
// before the wait has taken the terminal again, the shell may have put a
// mode of its own back; that one stays. Returns whether nothing is owed any
// more: a give-back that did not happen (from the background, or cut short
// by a stop) leaves the terminal held and owed.
bool give_back()
{
    const int saved_errno = errno;
    if (owed() && may_give_back()) {
        const bool shell_may_have_had_it = terminal == held_past_a_continue || continue_pending();
        if (!shell_may_have_had_it || terminal_in_wait_raw()) {
            if (tcsetattr(tty_fd, TCSAFLUSH, &saved_mode) == 0) {
                terminal = given_back;
            }
        } else {
            terminal = given_back;  // the shell's own mode is there: its to keep
        }
    }
    const bool given = !owed();
    errno = saved_errno;
    return given;
}

void wake()
{
    if (wake_pipe[1] >= 0) {
        const char byte = 0;
        const ssize_t ignored = write(wake_pipe[1], &byte, 1);  // a full pipe wakes the wait as well
        (void)ignored;
    }
}

void end_by_signal(int signal_number)
{
    give_back();
    end_by_default(signal_number);
}

// Set while the end's give-back runs, whose mode change the kernel refuses
// from the background by SIGTTOU.
volatile sig_atomic_t giving_back_at_the_end = 0;

// Whether a SIGTTOU is the end's mode change refused in the background
// where the shell has put its own mode back: nothing is owed then, and
// there is nothing to stop for.
bool refused_with_nothing_owed(int signal_number)
{
    struct termios current;
    return signal_number == SIGTTOU && giving_back_at_the_end && !in_foreground() && tcgetattr(tty_fd, &current) == 0 &&
           !is_wait_raw(current);
}

void stop_by_signal(int signal_number)
{
    const int saved_errno = errno;
    if (refused_with_nothing_owed(signal_number)) {
        terminal = given_back;  // the shell's own mode is there: its to keep
        errno = saved_errno;
        return;
    }
    give_back();
    stop_by_default(signal_number);  // stopped here until SIGCONT
    mark_continued();
    wake();
    errno = saved_errno;
}

void on_continue(int)
{
    const int saved_errno = errno;
    mark_continued();
    wake();
    errno = saved_errno;
}

// A stop, bg, fg or continue can land between any two calls, so each step
// that touches the terminal runs with the handled signals blocked, and is
// only taken after checking, inside that block, that the terminal is ours:
// - raw mode is set with everything blocked but SIGTTOU. Moved to the
//   background before it, the process is stopped by the kernel (SIGTTOU)
//   instead of changing the shell's terminal; a Ctrl+Z waits until raw mode
//   and the terminal's state agree, and its handler then gives the mode back.
// - each read() first checks that the terminal is still held, in the
//   foreground, with no continue since it was taken; the descriptor does not
//   block (a standard descriptor, which may not be changed, is read with raw
//   mode's VMIN of 0, and only what is queued). Should its read wait after
//   all (a SIGSTOP after the check and the shell's mode set meanwhile, or
//   another reader taking the byte first), the read guard's tick cuts it
//   short within milliseconds, so that a signal held meanwhile is taken and
//   the terminal taken again (read_shared): it never waits for long in a
//   mode the wait did not set, nor with SIGTERM held.
// SIGSTOP alone cannot be blocked or caught: while stopped by it the terminal
// stays raw, until continued or until the shell puts its own mode back. Stopped
// by it while discarding and then moved to the background with the terminal
// still raw, the wait waits for the foreground to give the mode back.

// What a step of taking the terminal found.
enum class taking {
    taken,        // held raw, in the foreground
    no_terminal,  // the wait is to end: no terminal can be had
    again,        // stopped, continued or moved: look again
};

// In the background: lets the kernel stop the process, as it stops any
// program that needs its terminal, by tcdrain(), which changes nothing;
// with SIGTTOU ignored that stops nothing, and the process stops as a
// background read would. Called with the signals blocked as before shows
// them open again, it returns again once the process may be in the
// foreground.
taking wait_for_the_foreground(const sigset_t &before)
{
    unblock(before);
    if (tcdrain(tty_fd) != 0) {
        // Stopped, then continued; or an orphaned background, never given the terminal.
        return errno == EINTR ? taking::again : taking::no_terminal;
    }
    if (in_foreground()) {
        return taking::again;
    }
    // SIGTTOU ignored. The terminal lost, SIGTTIN ignored too, or an orphaned
    // background: never given the terminal.
    if (tcgetpgrp(tty_fd) <= 0 || !stop_as_a_background_read()) {
        return taking::no_terminal;
    }
    return taking::again;
}

// In the foreground, with the handled signals blocked (before: as they
// were), and seen the continues counted when they were blocked: holds the
// terminal raw, taking the mode to give back where it is another's. Opens
// the signals again before it returns.
taking set_raw_mode(const sigset_t &before, long seen)
{
    if (terminal == held) {
        unblock(before);
        return taking::taken;
    }
    struct termios current;
    if (tcgetattr(tty_fd, &current) != 0) {
        unblock(before);
        return taking::no_terminal;
    }
    if (owed() && is_wait_raw(current)) {
        // Continued with the terminal as the wait left it: nothing to
        // take, and nothing written that a stop now could make stale. Stopped
        // again since the mode was read, it is looked at again.
        hold_since(seen);
        unblock(before);
        return taking::taken;
    }
    // The handlers give nothing back while the modes change.
    const bool taken_before = terminal != untouched;
    if (taken_before) {
        terminal = given_back;
    }
    // The first time, and after a continue that finds another mode, the
    // mode found is the one to give back. Still raw from the wait (after
    // SIGSTOP, with a shell that leaves the mode alone), it is not.
    if (!taken_before || !is_wait_raw(current)) {
        saved_mode = current;
    }
    raw_mode = raw_from(saved_mode);
    // TCSANOW keeps keys typed ahead of the wait.
    const bool set = tcsetattr(tty_fd, TCSANOW, &raw_mode) == 0;
    const int set_errno = errno;
    if (set && !in_foreground()) {
        // Stopped between the check and the change, and now in the
        // background (SIGTTOU ignored lets the change through): the mode
        // found goes back at once, and the background is waited out.
        // Stopped after the change instead, the kernel refuses that from
        // the background (it stops the process by SIGTTOU, and the call
        // fails): the raw mode stays on the terminal, held and owed, as
        // after any stop while held.
        if (tcsetattr(tty_fd, TCSANOW, &current) != 0) {
            terminal = held_past_a_continue;
        }
        unblock(before);
        return taking::again;
    }
    if (set) {
        // What the terminal took, which a driver may have kept bits of;
        // not when a stop came since the mode was set, as the shell may
        // have set its own: the one set stands then.
        struct termios taken;
        if (tcgetattr(tty_fd, &taken) == 0 && continues_seen() == seen) {
            raw_mode = taken;
        }
        hold_since(seen);  // after a stop meanwhile, the next read takes the terminal again first
    }
    unblock(before);
    if (set) {
        return taking::taken;
    }
    return set_errno == EINTR ? taking::again : taking::no_terminal;
}

// Holds the terminal raw while in the foreground; returns false when the
// wait is to end because no terminal can be had. In the background it waits
// to be in the foreground again.
bool take_terminal()
{
    for (;;) {
        // SIGCONT stays open: a continue is counted at once, and one counted
        // since this attempt began means the shell may have had the terminal.
        sigset_t before;
        block(handled_but_continue_and_stop_on_output(), &before);
        const long seen = continues_seen();
        const taking step = in_foreground() ? set_raw_mode(before, seen) : wait_for_the_foreground(before);
        if (step != taking::again) {
            return step == taking::taken;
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
constexpr ssize_t not_now = -1;  // nothing to read, or the terminal is to be taken again first
constexpr ssize_t at_end = 0;    // hung up or in error: the wait ends

// One read of a standard descriptor, which blocks, under the read guard:
// -1 with EINTR when its tick (or a signal) came before any byte. Nothing
// read is lost to a signal, and no signal waits for a byte.
ssize_t read_shared(unsigned char *bytes, size_t size)
{
    sigset_t guarded;
    guard_a_read(&guarded);
    const ssize_t result = read(tty_fd, bytes, size);
    const int read_errno = errno;
    end_read_guard(guarded);
    errno = read_errno;
    return result;
}

// Reads what is there, only while the terminal is held, in the foreground
// and not continued since it was taken; never waits but in a standard
// descriptor's read, and then only for a tick of the read guard.
ssize_t read_held(unsigned char *bytes, size_t size)
{
    sigset_t before;
    block(handled_signals(), &before);
    ssize_t result = not_now;
    int queued = 1;
    // A standard descriptor blocks: read only what is queued, so that a
    // reader elsewhere taking it first cannot leave this read waiting.
    if (reads_standard_descriptor && ioctl(tty_fd, FIONREAD, &queued) != 0) {
        queued = -1;
    }
    if (queued < 0) {
        result = at_end;
    } else if (queued > 0 && terminal == held && !continue_pending() && in_foreground()) {
        result = reads_standard_descriptor ? read_shared(bytes, size) : read(tty_fd, bytes, size);
        if (result < 0) {
            // EIO from the background, moved there by a stop after the check
            // (SIGTTIN held): the terminal is to be taken again, not lost.
            const int read_errno = errno;
            const bool moved_away = read_errno == EIO && !in_foreground();
            result = read_errno == EAGAIN || read_errno == EWOULDBLOCK || read_errno == EINTR || moved_away ? not_now
                                                                                                            : at_end;
        } else if (result == 0 && reads_standard_descriptor) {
            result = not_now;  // VMIN 0: nothing there; a hang-up shows in poll()
        }
    }
    unblock(before);
    return result;
}

// Reads the bytes of one key; returns whether a key was read. Returns when
// the key is whole, when its bytes stop coming, or when the terminal cannot
// be read.
bool read_key()
{
    unsigned char key[16];
    int count = 0;
    for (;;) {
        if (!take_terminal()) {
            return false;
        }
        // Without the wake pipe its descriptor is -1, which poll() passes over.
        struct pollfd ready[2] = {{tty_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        const int waiting = wake_pipe[0] >= 0 ? -1 : unwoken_poll_ms;
        const int result = poll(ready, 2, count == 0 ? waiting : sequence_timeout_ms);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (result == 0) {
            if (count == 0) {
                continue;  // no wake pipe: look for a continue
            }
            return true;  // a pause: the key ends with the bytes it has
        }
        if (ready[1].revents != 0) {
            empty_wake_pipe();
            continue;
        }
        if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || (ready[0].revents & POLLIN) == 0) {
            return false;  // hung up or in error
        }
        const ssize_t read_count = read_held(&key[count], 1);
        if (read_count == at_end) {
            return false;
        }
        if (read_count == not_now) {
            continue;
        }
        ++count;
        if (is_whole_key(key, count) || count == static_cast<int>(sizeof key)) {
            return true;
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
// terminal back already, and ends the discarding; a continue with no stop
// before it (the terminal still held) does not.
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
        if (read_count == at_end) {
            return;
        }
        // Refused for a continue: still held, the terminal is taken again
        // (as the wait left it, nothing changes) and the dropping goes on.
        if (read_count == not_now && !(owed() && take_terminal())) {
            return;
        }
    }
}

// The end of the wait, by any way, is a give-back that has happened. In the
// background with the terminal still raw (stopped and moved there, the shell
// such as dash leaving the mode alone), or with the give-back cut short by a
// stop, the wait stops for the terminal as a background job must, and gives
// the mode back once in the foreground. A mode of the shell's own found
// there is the shell's to keep, also when a stop came between the
// give-back's foreground check and its mode change: the kernel's SIGTTOU
// for that change then stops nothing (refused_with_nothing_owed()). Only a
// terminal that cannot be had ends it with the mode owed.
void give_back_at_the_end()
{
    for (;;) {
        // SIGTTOU stays open: from the background the process is stopped
        // rather than change the shell's terminal.
        sigset_t before;
        block(handled_but_stop_on_output(), &before);
        const long seen = continues_seen();
        giving_back_at_the_end = 1;
        const bool given = give_back();
        giving_back_at_the_end = 0;
        unblock(before);
        if (given) {
            return;
        }
        const bool foreground = may_give_back();
        if (foreground && continues_seen() == seen) {
            return;  // refused in the foreground, and not by a stop: the terminal will not take it
        }
        if (!foreground) {
            if (!terminal_in_wait_raw()) {
                terminal = given_back;  // the shell's own mode, or no terminal: nothing to give back
                return;
            }
            block(handled_but_continue_and_stop_on_output(), &before);
            if (wait_for_the_foreground(before) == taking::no_terminal) {
                return;
            }
        }
    }
}

void open_wake_pipe()
{
    if (pipe(wake_pipe) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
        return;
    }
    for (const int end : wake_pipe) {
        fcntl(end, F_SETFD, FD_CLOEXEC);
        fcntl(end, F_SETFL, O_NONBLOCK);
    }
}

void close_wake_pipe()
{
    for (int &end : wake_pipe) {
        if (end >= 0) {
            close(end);
            end = -1;
        }
    }
}

// The controlling terminal: /dev/tty, opened without blocking. When that
// cannot be opened (no descriptor left, as under ulimit -n 3, or no such
// node), a readable standard descriptor that is this session's controlling
// terminal; -1 when there is none, as without a controlling terminal.
int open_terminal()
{
    const int opened = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    reads_standard_descriptor = false;
    if (opened >= 0) {
        return opened;
    }
    constexpr int standard_descriptors[] = {STDIN_FILENO, STDERR_FILENO, STDOUT_FILENO};
    for (const int standard : standard_descriptors) {
        const int status = fcntl(standard, F_GETFL);
        // tcgetpgrp() answers only for the caller's controlling terminal.
        if (status >= 0 && (status & O_ACCMODE) != O_WRONLY && isatty(standard) && tcgetpgrp(standard) != -1) {
            reads_standard_descriptor = true;
            return standard;
        }
    }
    return -1;
}

}  // namespace

void wait_for_key()
{
    tty_fd = open_terminal();
    if (tty_fd < 0) {
        return;
    }
    if (isatty(tty_fd)) {
        open_wake_pipe();
        install_wait_handlers({end_by_signal, stop_by_signal, on_continue});
        if (read_key()) {
            discard_what_follows();
        }
        give_back_at_the_end();
        remove_wait_handlers();
        close_wake_pipe();
    }
    if (!reads_standard_descriptor) {
        close(tty_fd);
    }
    tty_fd = -1;
}
