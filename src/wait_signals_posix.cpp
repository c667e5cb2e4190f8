// Which signals end, stop or continue the process, the wait's handlers for
// them, and their default action. The terminal is never touched here.

#include "wait_signals_posix.h"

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
struct sigaction previous_actions[NSIG];  // by signal number, for those in handled_set
void (*stop_handler)(int) = nullptr;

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

}  // namespace

void install_wait_handlers(const wait_handlers &handlers)
{
    sigemptyset(&handled_set);
    for (int signal_number = 1; signal_number <= SIGRTMAX && signal_number < NSIG; ++signal_number) {
        if (role_of(signal_number) != signal_role::left_alone &&
            sigaction(signal_number, nullptr, &previous_actions[signal_number]) == 0 &&
            previous_actions[signal_number].sa_handler != SIG_IGN) {
            sigaddset(&handled_set, signal_number);
        }
    }
    handled_set_but_ttou = handled_set;
    sigdelset(&handled_set_but_ttou, SIGTTOU);
    stop_handler = handlers.stops;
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
            set_action(signal_number, handlers.continues);
            break;
        case signal_role::left_alone:
            break;
        }
    }
}

void remove_wait_handlers()
{
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (sigismember(&handled_set, signal_number) == 1) {
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
        }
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

void block(const sigset_t &signals, sigset_t *before)
{
    sigprocmask(SIG_BLOCK, &signals, before);
}

void unblock(const sigset_t &before)
{
    sigprocmask(SIG_SETMASK, &before, nullptr);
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
