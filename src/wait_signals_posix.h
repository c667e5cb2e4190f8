// The signals of the POSIX key wait: which of them end, stop or continue the
// process, handlers of the wait's own for them while it runs, and their
// default action. Nothing here touches the terminal: the handlers given are
// the key wait's, and only they do.
#pragma once

#include <signal.h>

struct wait_handlers {
    void (*ends)(int);       // a signal whose default action ends the process
    void (*stops)(int);      // SIGTSTP, SIGTTIN, SIGTTOU
    void (*continues)(int);  // SIGCONT
};

// Gives every signal that ends, stops or continues the process the matching
// handler, each run with all of them blocked but SIGCONT and without
// SA_RESTART, so that an interrupted call returns. A signal ignored at
// start-up is left as it is, but SIGCONT, which is taken over and unblocked
// whatever was inherited: the wait must know of every continue; and
// SIGALRM, the read guard's, which is taken over as well, one from
// elsewhere still ignored, held or ending the process as before. The signals that the C library keeps for
// its threads take no handler; they are blocked until the handlers go, and a
// pending one then ends the process with the terminal given back.
void install_wait_handlers(const wait_handlers &handlers);

// Puts back what each replaced signal had before, and the signal mask.
void remove_wait_handlers();

// The signals that have a handler of the wait's own; with or without SIGTTOU,
// which stops a background process that tries to change its terminal; and
// without SIGTTOU or SIGCONT, whose handler then runs as soon as the process
// is continued, before it goes on.
const sigset_t &handled_signals();
const sigset_t &handled_but_stop_on_output();
const sigset_t &handled_but_continue_and_stop_on_output();

// Blocks the given signals, keeping the mask from before, and puts it back.
void block(const sigset_t &signals, sigset_t *before);
void unblock(const sigset_t &before);

// Around a read that may block after all, with the handled signals held: a
// timer of the wait's own interrupts it every few milliseconds (EINTR, or
// the bytes it had), so that a signal held meanwhile is taken by the next
// step, whenever it came. guard_a_read() keeps the signal mask from before,
// end_read_guard() puts it back. The timer is the process's interval timer
// (SIGALRM); with one running from before the wait, the read runs with the
// handled signals open instead.
void guard_a_read(sigset_t *before);
void end_read_guard(const sigset_t &before);

// Whether a SIGCONT has come whose handler has not run yet: a continue counts
// from the moment it is sent. Safe in a signal handler. A stop signal sent
// after it discards it, so this says nothing of the continues before.
bool continue_pending();

// How many times SIGCONT's handler has run: compared across a step with
// SIGCONT not blocked, a change means the process was stopped and continued
// during it, whatever stop signals followed the continue. Safe in a signal
// handler.
long continues_seen();

// Stops the process as the kernel stops one that reads its terminal from the
// background, by SIGTTIN's default action, for when SIGTTOU cannot stop it.
// Returns whether it was stopped and has been continued since: not when
// SIGTTIN was ignored at start-up, nor in an orphaned process group, whose
// stop the kernel drops since nobody could continue it.
bool stop_as_a_background_read();

// From the handler of a signal that ends the process: ends it by that
// signal's default action, so that the parent sees the signal as the cause.
void end_by_default(int signal_number);

// From the handler of a signal that stops the process: stops it by the
// signal's default action, returning once it has been continued, with the
// wait's handler in place again.
void stop_by_default(int signal_number);
