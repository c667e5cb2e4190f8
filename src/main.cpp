#include <iostream>

#include "dialogue.h"
#include "key_wait.h"

int main()
{
    // The dialogue flushes standard output before it returns, so the sum is
    // on the screen during the wait.
    const int status = run_dialogue(std::cin, std::cout, std::cerr);
    wait_for_key();
    return status;
}
