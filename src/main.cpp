#include <stdio.h>

#include "dialogue.h"
#include "key_wait.h"

int main()
{
    // The dialogue flushes standard output before it returns, so the sum is
    // on the screen during the wait.
    const int status = run_dialogue(stdin, stdout, stderr);
    wait_for_key();
    return status;
}
