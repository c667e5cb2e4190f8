#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "c_stream.h"

namespace {

int allocations = 0;

TEST(NoAllocation, TheWholeDialogueAllocatesNothing)
{
    dialogue_streams streams(stream_holding("123456789012345678901234567890 98765432109876543210\n"));
    ASSERT_TRUE(streams.opened());
    // The streams' own buffers are fixed arrays, so that the C library has
    // nothing to allocate for them either.
    static char buffers[3][BUFSIZ];
    std::setvbuf(streams.in, buffers[0], _IOFBF, BUFSIZ);
    std::setvbuf(streams.out, buffers[1], _IOFBF, BUFSIZ);
    std::setvbuf(streams.err, buffers[2], _IOFBF, BUFSIZ);

    const int before = allocations;
    const int status = streams.run();
    EXPECT_EQ(allocations - before, 0);
    EXPECT_EQ(status, 0);
}

}  // namespace

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

#ifdef LONGADD_WRAPPED_MALLOC
// The linker wraps these (see CMakeLists.txt), so every call of malloc,
// calloc and realloc made by the program's own code counts too.
extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *memory, std::size_t size);

void *__wrap_malloc(std::size_t size)
{
    ++allocations;
    return __real_malloc(size);
}

void *__wrap_calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __real_calloc(count, size);
}

void *__wrap_realloc(void *memory, std::size_t size)
{
    ++allocations;
    return __real_realloc(memory, size);
}
}
#endif
