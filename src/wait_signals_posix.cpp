// Which signals end, stop or continue the process, the wait's handlers for
// them, and their default action. The terminal is never touched here.

#include "wait_signals_posix.h"

#include <stddef.h>
#include <string.h>
#include <sys/time.h>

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
void (*end_handler)(int) = nullptr;
void (*stop_handler)(int) = nullptr;
void (*continue_handler)(int) = nullptr;
volatile sig_atomic_t continue_count = 0;

// The read guard: the process's interval timer (ITIMER_REAL), whose SIGALRM
// the kernel sends, which tells it from one that another process sends. Not
// when such a timer runs from before the wait: it stays the process's own.
constexpr long guard_tick_us = 20 * 1000;
bool guard_usable = false;
// How SIGALRM stood at start-up, for one from elsewhere.
bool alarm_ignored_at_start = false;
bool alarm_blocked_at_start = false;
volatile sig_atomic_t alarm_held_back = 0;  // one let through by the guard while it was to stay held

// SIGCONT's handler: counts, then hands on to the wait's.
void on_continue(int signal_number)
{
    continue_count = continue_count + 1;
    continue_handler(signal_number);
}

// SIGALRM's handler: the guard's tick only interrupts the read; one from
// elsewhere does what it would have done without the wait.
void on_alarm(int signal_number, siginfo_t *info, void *)
{
#ifdef SI_KERNEL
    const bool from_the_timer = info->si_code == SI_KERNEL;
#else
    const bool from_the_timer = info->si_code != SI_USER && info->si_code != SI_QUEUE;
#endif
    if (guard_usable && from_the_timer) {
        return;
    }
    if (alarm_ignored_at_start) {
        return;
    }
    if (alarm_blocked_at_start) {
        alarm_held_back = 1;  // raised again once the mask from before is back
        return;
    }
    end_handler(signal_number);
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

// No SA_RESTART: an interrupted poll(), read() or tcsetattr() returns.
// SIGCONT stays open, so that a continue is counted before anything goes on.
struct sigaction wait_action()
{
    struct sigaction action = {};
    action.sa_mask = handled_set;
    sigdelset(&action.sa_mask, SIGCONT);
    return action;
}

void set_action(int signal_number, void (*on_signal)(int))
{
    struct sigaction action = wait_action();
    action.sa_handler = on_signal;
    sigaction(signal_number, &action, nullptr);
}

void set_alarm_action()
{
    struct sigaction action = wait_action();
    action.sa_sigaction = on_alarm;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGALRM, &action, nullptr);
}

// Whether the interval timer is free for the guard: stopped, as it is unless
// whoever started the program left one running.
bool interval_timer_free()
{
    struct itimerval running;
    return getitimer(ITIMER_REAL, &running) == 0 && running.it_value.tv_sec == 0 && running.it_value.tv_usec == 0;
}

void set_guard_timer(long interval_us)
{
    struct itimerval every = {};
    every.it_interval.tv_usec = interval_us;
    every.it_value.tv_usec = interval_us;
    setitimer(ITIMER_REAL, &every, nullptr);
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
        const bool taken_over = role == signal_role::continues || signal_number == SIGALRM;
        if (role != signal_role::left_alone &&
            sigaction(signal_number, nullptr, &previous_actions[signal_number]) == 0 &&
            (previous_actions[signal_number].sa_handler != SIG_IGN || taken_over)) {
            sigaddset(&handled_set, signal_number);
        }
    }
    alarm_ignored_at_start = previous_actions[SIGALRM].sa_handler == SIG_IGN;
    alarm_blocked_at_start = sigismember(&mask_at_start, SIGALRM) == 1;
    alarm_held_back = 0;
    handled_set_but_ttou = handled_set;
    sigdelset(&handled_set_but_ttou, SIGTTOU);
    handled_set_but_cont_and_ttou = handled_set_but_ttou;
    sigdelset(&handled_set_but_cont_and_ttou, SIGCONT);
    end_handler = handlers.ends;
    stop_handler = handlers.stops;
    continue_handler = handlers.continues;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) != 1) {
            continue;
        }
        switch (role_of(signal_number)) {
        case signal_role::ends:
            if (signal_number == SIGALRM) {
                set_alarm_action();
            } else {
                set_action(signal_number, handlers.ends);
            }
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
    guard_usable = interval_timer_free();
    // musl unblocks its own signals when a program sets its first handler:
    // held again, after the handlers.
    set_mask(SIG_BLOCK, &held, nullptr);
    const sigset_t continues = just(SIGCONT);
    set_mask(SIG_UNBLOCK, &continues, nullptr);
}

void remove_wait_handlers()
{
    if (guard_usable) {
        // A tick still pending is taken now, by the handler, which drops it.
        const sigset_t alarm = just(SIGALRM);
        set_mask(SIG_UNBLOCK, &alarm, nullptr);
        guard_usable = false;
    }
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) == 1) {
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
        }
    }
    set_mask(SIG_SETMASK, &mask_at_start, nullptr);
    if (alarm_held_back) {
        raise(SIGALRM);  // pending again, held as it was
    }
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

void guard_a_read(sigset_t *before)
{
    if (guard_usable) {
        set_guard_timer(guard_tick_us);
    }
    const sigset_t opened = guard_usable ? just(SIGALRM) : handled_set;
    set_mask(SIG_UNBLOCK, &opened, before);
}

void end_read_guard(const sigset_t &before)
{
    set_mask(SIG_SETMASK, &before, nullptr);
    if (guard_usable) {
        set_guard_timer(0);
    }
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
