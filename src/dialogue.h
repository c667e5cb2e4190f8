// The console dialogue: banner, two prompts, the sum on a line of its own.
#pragma once

#include <stdio.h>

// Runs one dialogue on the given streams and returns the exit status: 0 when
// the sum was written, 1 when a number was too long, the input could not be
// read or the output could not be written (each said in one line on err, with
// no sum). A number holding characters other than digits is said on err too,
// but its sum is still written and the status stays 0.
int run_dialogue(FILE *in, FILE *out, FILE *err);
