/*
 * Counts the calls of operator new during one dialogue on fixed arrays, by replacing the global
 * operators for the whole test program.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <streambuf>

#include "dialogue.h"

namespace {

int allocations = 0;

// Reads from and writes to fixed arrays, so that the streams themselves allocate nothing.
class array_buffer : public std::streambuf {
public:
    array_buffer(char *begin, char *end, bool input)
    {
        if (input) {
            setg(begin, begin, end);
        } else {
            setp(begin, end);
        }
    }
};

TEST(NoAllocation, TheWholeDialogueAllocatesNothing)
{
    char typed[] = "123456789012345678901234567890 98765432109876543210\n";
    char shown[512];
    char message[128];
    // Leaves out the array's terminator, which would reach the dialogue as a typed NUL.
    array_buffer input(typed, typed + sizeof typed - 1, true);
    array_buffer output(shown, shown + sizeof shown, false);
    array_buffer errors(message, message + sizeof message, false);
    std::istream in(&input);
    std::ostream out(&output);
    std::ostream err(&errors);

    // Only the difference counts, since the test framework may have allocated before this point.
    const int before = allocations;
    const int status = run_dialogue(in, out, err);
    EXPECT_EQ(allocations - before, 0);
    EXPECT_EQ(status, 0);
}

}  // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would pass for a failure, so at least one byte is asked
    // for.
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

// Goes with the operator new above: memory from malloc must be given back with free.
void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
