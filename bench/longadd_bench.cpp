// Times the addition alone and the whole dialogue in-process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogue.h"
#include "long_add.h"
#include "number_text.h"

namespace {

void add_two(benchmark::State &state, const std::string &x, const std::string &y)
{
    number_buffer a;
    number_buffer b;
    set_number(a, x);
    set_number(b, y);
    for (auto _ : state) {
        // Marking both operands as changed each round keeps the compiler from working out the sum
        // once and moving it out of the loop; their conversion from text stays outside the timing.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        long_sum sum = add_long(a, b);
        benchmark::DoNotOptimize(sum);
    }
}

void add_long_99_digits(benchmark::State &state)
{
    // The longest carry: every column carries, so 99 nines twice give a 100-digit sum.
    add_two(state, std::string(99, '9'), std::string(99, '9'));
}
BENCHMARK(add_long_99_digits);

void add_long_short(benchmark::State &state)
{
    add_two(state, "123", "456");
}
BENCHMARK(add_long_short);

void whole_dialogue_99_digits(benchmark::State &state)
{
    std::string input = std::string(99, '9') + "\n" + std::string(99, '9') + "\n";
    char shown[512];
    char *errors = nullptr;
    std::size_t errors_size = 0;
    std::FILE *err = open_memstream(&errors, &errors_size);
    for (auto _ : state) {
        // Each round reads its input to the end, so both streams are opened anew, and that cost is
        // timed too.
        std::FILE *in = fmemopen(&input[0], input.size(), "r");
        std::FILE *out = fmemopen(shown, sizeof shown, "w");
        benchmark::DoNotOptimize(run_dialogue(in, out, err));
        std::fclose(in);
        std::fclose(out);
    }
    // Closed before the free, since the open stream may still move the buffer.
    std::fclose(err);
    std::free(errors);
}
BENCHMARK(whole_dialogue_99_digits);

}  // namespace
