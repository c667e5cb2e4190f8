// The key wait on a POSIX terminal: one key read from /dev/tty in raw mode.

#include "key_wait.h"

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The one terminal state to put back, and the terminal it belongs to.
int tty_fd = -1;
struct termios saved_mode;

// Signals that end the process during the wait; each restores the mode first.
const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];
struct sigaction previous_actions[ending_signal_count];

// How long the rest of a key's byte sequence may take to follow its first byte.
constexpr int sequence_timeout_ms = 50;

void restore_mode()
{
    tcsetattr(tty_fd, TCSANOW, &saved_mode);
}

void restore_and_end(int signal_number)
{
    restore_mode();
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);  // delivered as soon as this handler returns
}

void install_handlers()
{
    struct sigaction action = {};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < ending_signal_count; ++i) {
        sigaction(ending_signals[i], &action, &previous_actions[i]);
    }
}

void remove_handlers()
{
    for (std::size_t i = 0; i < ending_signal_count; ++i) {
        sigaction(ending_signals[i], &previous_actions[i], nullptr);
    }
}

// No echo, no line input, no signal keys, no flow control, no input
// translation: every key arrives as it was sent. Output is left alone.
// TCSANOW keeps keys typed ahead of the wait.
bool enable_raw_mode()
{
    struct termios raw = saved_mode;
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(tty_fd, TCSANOW, &raw) == 0;
}

// Reads one byte; waits at most timeout_ms, or for ever when it is negative.
bool read_byte(unsigned char &byte, int timeout_ms)
{
    for (;;) {
        if (timeout_ms >= 0) {
            struct pollfd ready = {tty_fd, POLLIN, 0};
            const int result = poll(&ready, 1, timeout_ms);
            if (result == 0) {
                return false;
            }
            if (result < 0) {
                continue;  // interrupted: poll again
            }
        }
        const ssize_t count = read(tty_fd, &byte, 1);
        if (count == 1) {
            return true;
        }
        if (count == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Reads the rest of an escape sequence after its ESC, so that no byte of an
// arrow or function key is left for the shell. ESC alone is the Esc key.
void read_escape_rest()
{
    unsigned char byte = 0;
    if (!read_byte(byte, sequence_timeout_ms)) {
        return;
    }
    if (byte != '[' && byte != 'O') {
        return;  // Alt with a key
    }
    const bool control_sequence = byte == '[';
    if (!read_byte(byte, sequence_timeout_ms)) {
        return;
    }
    if (!control_sequence) {
        return;  // ESC O and one final byte
    }
    if (byte == '[') {
        read_byte(byte, sequence_timeout_ms);  // the Linux console's F1 to F5: ESC [ [ letter
        return;
    }
    // Parameter and intermediate bytes up to the final byte (0x40 to 0x7E).
    while (byte < 0x40 || byte > 0x7e) {
        if (!read_byte(byte, sequence_timeout_ms)) {
            return;
        }
    }
}

// Reads the continuation bytes of a UTF-8 character whose lead byte is given.
void read_utf8_rest(unsigned char lead)
{
    int more = 0;
    if ((lead & 0xe0) == 0xc0) {
        more = 1;
    } else if ((lead & 0xf0) == 0xe0) {
        more = 2;
    } else if ((lead & 0xf8) == 0xf0) {
        more = 3;
    }
    unsigned char byte = 0;
    while (more-- > 0 && read_byte(byte, sequence_timeout_ms)) {
    }
}

// Consumes exactly one key: its first byte and whatever byte sequence it starts.
void read_key()
{
    unsigned char first = 0;
    if (!read_byte(first, -1)) {
        return;
    }
    if (first == 0x1b) {
        read_escape_rest();
    } else {
        read_utf8_rest(first);
    }
}

}  // namespace

void wait_for_key()
{
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0) {
        return;
    }
    if (tcgetattr(tty_fd, &saved_mode) == 0) {
        install_handlers();
        if (enable_raw_mode()) {
            read_key();
            restore_mode();
        }
        remove_handlers();
    }
    close(tty_fd);
    tty_fd = -1;
}
