// libFuzzer entry: arbitrary bytes as the dialogue's standard input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogue_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string fault = check_dialogue(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "dialogue fault: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
