// Which signals end, stop or continue the process, the wait's handlers for
// them, and their default action. The terminal is never touched here.

#include "wait_signals_posix.h"

#include <stddef.h>
#include <string.h>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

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

sigset_t handled_set;
sigset_t handled_set_but_ttou;
sigset_t handled_set_but_cont_and_ttou;
sigset_t mask_at_start;                   // the signal mask before the handlers came
struct sigaction previous_actions[NSIG];  // by signal number, for those in handled_set
void (*stop_handler)(int) = nullptr;
void (*continue_handler)(int) = nullptr;
volatile sig_atomic_t continue_count = 0;

// SIGCONT's handler: counts, then hands on to the wait's.
void on_continue(int signal_number)
{
    continue_count = continue_count + 1;
    continue_handler(signal_number);
}

#ifdef __linux__
// The C library's sigprocmask() unblocks the signals it keeps for its threads
// in every mask it sets; the system call sets the mask exactly as given. Its
// sets are the kernel's, whose bits the C library's sigset_t begins with.
constexpr size_t kernel_set_size = (NSIG - 1) / 8;

int set_mask(int how, const sigset_t *signals, sigset_t *before)
{
    if (before != nullptr) {
        sigemptyset(before);  // the kernel fills in only its own part
    }
    return static_cast<int>(syscall(SYS_rt_sigprocmask, how, signals, before, kernel_set_size));
}

// The kernel's real-time signals below the C library's first one are the
// library's own: sigaction() and sigaddset() refuse them, and by default
// they end the process.
sigset_t library_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    constexpr size_t word_bits = 8 * sizeof(unsigned long);
    unsigned long words[sizeof signals / sizeof(unsigned long)];
    memcpy(words, &signals, sizeof words);
    for (int signal_number = 32; signal_number < SIGRTMIN; ++signal_number) {
        words[(signal_number - 1) / word_bits] |= 1UL << ((signal_number - 1) % word_bits);
    }
    memcpy(&signals, words, sizeof words);
    return signals;
}
#else
int set_mask(int how, const sigset_t *signals, sigset_t *before)
{
    return sigprocmask(how, signals, before);
}

sigset_t library_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    return signals;
}
#endif

sigset_t just(int signal_number)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, signal_number);
    return signals;
}

void set_action(int signal_number, void (*on_signal)(int))
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    // No SA_RESTART: an interrupted poll() or tcsetattr() returns. SIGCONT
    // stays open, so that a continue is counted before anything goes on.
    action.sa_mask = handled_set;
    sigdelset(&action.sa_mask, SIGCONT);
    sigaction(signal_number, &action, nullptr);
}

// Lets the default action of the signal take place now.
void take_default_action(int signal_number)
{
    set_action(signal_number, SIG_DFL);
    const sigset_t signals = just(signal_number);
    set_mask(SIG_UNBLOCK, &signals, nullptr);
    raise(signal_number);
}

}  // namespace

void install_wait_handlers(const wait_handlers &handlers)
{
    const sigset_t held = library_signals();
    set_mask(SIG_BLOCK, &held, &mask_at_start);
    sigemptyset(&handled_set);
    for (int signal_number = 1; signal_number <= SIGRTMAX && signal_number < NSIG; ++signal_number) {
        const signal_role role = role_of(signal_number);
        if (role != signal_role::left_alone &&
            sigaction(signal_number, nullptr, &previous_actions[signal_number]) == 0 &&
            (previous_actions[signal_number].sa_handler != SIG_IGN || role == signal_role::continues)) {
            sigaddset(&handled_set, signal_number);
        }
    }
    handled_set_but_ttou = handled_set;
    sigdelset(&handled_set_but_ttou, SIGTTOU);
    handled_set_but_cont_and_ttou = handled_set_but_ttou;
    sigdelset(&handled_set_but_cont_and_ttou, SIGCONT);
    stop_handler = handlers.stops;
    continue_handler = handlers.continues;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) != 1) {
            continue;
        }
        switch (role_of(signal_number)) {
        case signal_role::ends:
            set_action(signal_number, handlers.ends);
            break;
        case signal_role::stops:
            set_action(signal_number, handlers.stops);
            break;
        case signal_role::continues:
            set_action(signal_number, on_continue);
            break;
        case signal_role::left_alone:
            break;
        }
    }
    // musl unblocks its own signals when a program sets its first handler:
    // held again, after the handlers.
    set_mask(SIG_BLOCK, &held, nullptr);
    const sigset_t continues = just(SIGCONT);
    set_mask(SIG_UNBLOCK, &continues, nullptr);
}

void remove_wait_handlers()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) == 1) {
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
        }
    }
    set_mask(SIG_SETMASK, &mask_at_start, nullptr);
}

const sigset_t &handled_signals()
{
    return handled_set;
}

const sigset_t &handled_but_stop_on_output()
{
    return handled_set_but_ttou;
}

const sigset_t &handled_but_continue_and_stop_on_output()
{
    return handled_set_but_cont_and_ttou;
}

void block(const sigset_t &signals, sigset_t *before)
{
    set_mask(SIG_BLOCK, &signals, before);
}

void unblock(const sigset_t &before)
{
    set_mask(SIG_SETMASK, &before, nullptr);
}

bool continue_pending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1;
}

long continues_seen()
{
    return continue_count;
}

bool stop_as_a_background_read()
{
    if (sigismember(&handled_set, SIGTTIN) != 1) {
        return false;  // ignored from the start: whoever started it wants no such stop
    }
    // SIGCONT open meanwhile: its handler counts the continue before raise()
    // returns, whatever stop follows it.
    sigset_t before;
    const sigset_t continues = just(SIGCONT);
    set_mask(SIG_UNBLOCK, &continues, &before);
    const long seen = continue_count;
    take_default_action(SIGTTIN);  // stopped here until SIGCONT, unless orphaned
    set_action(SIGTTIN, stop_handler);
    const bool stopped = continue_count != seen;
    set_mask(SIG_SETMASK, &before, nullptr);
    return stopped;
}

void end_by_default(int signal_number)
{
    take_default_action(signal_number);
}

void stop_by_default(int signal_number)
{
    take_default_action(signal_number);  // stopped here until SIGCONT
    set_action(signal_number, stop_handler);
}
