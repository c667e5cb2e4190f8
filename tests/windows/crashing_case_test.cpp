// A GoogleTest case that page-faults. Under wine such a process often
// exits 0; registered with the same properties as the real cases, its test
// must still fail, which proves they do not trust the exit status alone.
#include <gtest/gtest.h>

namespace {

int read_through(volatile int* pointer) { return *pointer; }

TEST(CrashUnderWine, NullDereferenceIsAFailure) {
  volatile int* nowhere = nullptr;
  EXPECT_EQ(read_through(nowhere), 0);
}

}  // namespace
